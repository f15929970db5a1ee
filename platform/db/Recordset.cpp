#include "platform/db/Recordset.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbLog.h"
#include "platform/db/RowStore.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace db {

using store::Kind;
using store::Row;
using store::RowData;
using store::Stored;

namespace {

// Error source for every raise in this file, computed once when the file's statics are
// initialised.
const QString kSource = recordsetErrorSource();

// Finalises a prepared statement when a raise unwinds past it; code that finalises early sets st
// to null so the destructor does not finalise it a second time.
struct StmtGuard {
  sqlite3_stmt* st = nullptr;
  ~StmtGuard() {
    if (st) sqlite3_finalize(st);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The connection's recordset factories.

std::shared_ptr<Recordset> DbConnection::PrepareRecordset(const QString& source, CursorType cursorType,
                                                          LockType lockType, CursorLocation cursorLocation,
                                                          long options) {
  // shared_from_this requires the connection to be owned by a shared_ptr; the recordset keeps that
  // pointer, so the connection lives at least as long as the recordset.
  return std::make_shared<Recordset>(shared_from_this(), source, cursorType, lockType, cursorLocation, options);
}

// The limit is set before Open because openInto reads m_maxRecords while stepping; setting it
// after Open does not change the rows already read.
std::shared_ptr<Recordset> DbConnection::OpenRecordset(const QString& source, CursorType cursorType, LockType lockType,
                                                       CursorLocation cursorLocation, long maxRecords, long options) {
  auto rs = PrepareRecordset(source, cursorType, lockType, cursorLocation, options);
  rs->setMaxRecords(maxRecords);
  rs->Open();
  return rs;
}

// Parameters are stored before Open so that prepareOne binds them; Requery binds the same list
// again.
std::shared_ptr<Recordset> DbConnection::OpenRecordset(const QString& source, const QList<vb::Variant>& params,
                                                       CursorType cursorType, LockType lockType,
                                                       CursorLocation cursorLocation, long maxRecords, long options) {
  auto rs = PrepareRecordset(source, cursorType, lockType, cursorLocation, options);
  rs->setParameters(params);
  rs->setMaxRecords(maxRecords);
  rs->Open();
  return rs;
}

namespace {

// ADO's numbers as the named options; 0 is the default.
LockType lockTypeOf(int adoLockType) {
  // Zero or negative gives ReadOnly, e.g. 0 → ReadOnly; positive numbers are cast as they stand,
  // so 4 gives whatever LockType has the value 4.
  return adoLockType <= 0 ? LockType::ReadOnly : static_cast<LockType>(adoLockType);
}
CursorLocation cursorLocationOf(int adoLocation) {
  // Zero or negative gives Server; other numbers are cast as they stand.
  return adoLocation <= 0 ? CursorLocation::Server : static_cast<CursorLocation>(adoLocation);
}

}  // namespace

std::shared_ptr<Recordset> DbConnection::PrepareRecordset(const QString& source, int cursorType, int lockType,
                                                          int cursorLocation, long options) {
  // The cursor type is cast directly with no default mapping; only the lock type and location go
  // through the helpers above.
  return PrepareRecordset(source, static_cast<CursorType>(cursorType), lockTypeOf(lockType),
                          cursorLocationOf(cursorLocation), options);
}

std::shared_ptr<Recordset> DbConnection::OpenRecordset(const QString& source, int cursorType, int lockType,
                                                       int cursorLocation, long maxRecords, long options) {
  return OpenRecordset(source, static_cast<CursorType>(cursorType), lockTypeOf(lockType),
                       cursorLocationOf(cursorLocation), maxRecords, options);
}

std::shared_ptr<Recordset> DbConnection::OpenRecordset(const QString& source, const QList<vb::Variant>& params,
                                                       int cursorType, int lockType, int cursorLocation,
                                                       long maxRecords, long options) {
  return OpenRecordset(source, params, static_cast<CursorType>(cursorType), lockTypeOf(lockType),
                       cursorLocationOf(cursorLocation), maxRecords, options);
}

// ---------------------------------------------------------------------------------------
// Fields

int Fields::Count() const { return m_rs->fieldCount(); }

int Fields::indexOf(const QString& name) const { return m_rs->fieldIndex(name); }

Field Fields::Item(int index) const {
  // Valid positions run from 0 to Count()-1, so with 3 fields Item(3) raises; fieldCount raises
  // errClosed first when the recordset is closed.
  if (index < 0 || index >= m_rs->fieldCount())
    vb::raise(errItemNotFound, kSource, QStringLiteral("Položka číslo %1 v sadě záznamů neexistuje.").arg(index));
  return Field(m_rs, index);
}

Field Fields::Item(const QString& name) const {
  // Goes through fieldIndex, so the lookup ignores case and, for duplicate names, finds the first
  // position only.
  const int i = indexOf(name);
  if (i < 0) vb::raise(errItemNotFound, kSource, QStringLiteral("Položka '%1' v sadě záznamů neexistuje.").arg(name));
  return Field(m_rs, i);
}

Field Fields::Item(const vb::Variant& index) const {
  // A string Variant selects by name; any other Variant is taken as a position through toLong.
  if (index.isString()) return Item(index.stringRef());
  return Item(static_cast<int>(index.toLong()));
}

// ---------------------------------------------------------------------------------------
// Recordset

Recordset::Recordset(std::shared_ptr<DbConnection> connection, const QString& source, db::CursorType cursorType,
                     db::LockType lockType, db::CursorLocation cursorLocation, long options)
    : m_conn(std::move(connection)),
      m_source(source),
      m_cursorType(cursorType),
      m_lockType(lockType),
      m_cursorLocation(cursorLocation),
      m_options(options) {}

Recordset::~Recordset() {
  // Close can raise through releaseTable; the destructor logs the failure so that no exception
  // leaves it.
  try {
    Close();
  } catch (const std::exception& e) {
    qCWarning(lcDb) << "closing a recordset of" << m_source << "failed:" << vb::describe(e);
  }
}

void Recordset::raise(long number, const QString& description) const {
  // The connection records the error in its Errors first; the vb::raise afterwards guarantees the
  // call never returns, as the [[noreturn]] declaration requires.
  if (m_conn) m_conn->raiseError(number, description);
  vb::raise(number, kSource, description);
}

void Recordset::requireOpen() const {
  // Open means a rowset is present; Close and a failed Open both leave m_set null.
  if (!m_set) vb::raise(errClosed, kSource, QStringLiteral("Operace není povolena, když je sada záznamů zavřená."));
}

void Recordset::requireWritable() const {
  if (m_lockType == db::LockType::ReadOnly)
    raise(errNotUpdatable, QStringLiteral("Sadu záznamů nelze upravovat (je otevřena jen pro čtení)."));
}

int Recordset::State() const { return m_set ? adStateOpen : adStateClosed; }

// Builds the new rowset in a local and assigns out only at the very end, so a raise at any step
// leaves the caller's rowset untouched; Requery depends on this to keep its old rows.
void Recordset::openInto(std::shared_ptr<RowSet>& out) {
  if (!m_conn || !m_conn->isOpen()) vb::raise(errClosed, kSource, QStringLiteral("Spojení s databází není otevřené."));
  // Cleared first so that, after a failure, the connection's Errors hold only this open's errors.
  m_conn->clearErrors();
  auto set = std::make_shared<RowSet>();
  set->conn = m_conn;
  StmtGuard guard;
  guard.st = m_conn->prepareOne(m_source, m_parameters);
  sqlite3_stmt* st = guard.st;
  const int n = sqlite3_column_count(st);
  // A statement with no result columns, such as an INSERT, is refused; the guard finalises it
  // while the raise unwinds.
  if (n == 0) raise(errDbFailed, QStringLiteral("Příkaz nevrací žádné záznamy."));

  set->fields.resize(n);
  for (int c = 0; c < n; ++c) {
    FieldInfo& f = set->fields[c];
    f.name = QString::fromUtf8(sqlite3_column_name(st, c));
    // Only the first field with a given case-folded name enters the map, so a second 'ID' from a
    // join can be reached only by position.
    if (!set->fieldByName.contains(f.name.toCaseFolded())) set->fieldByName.insert(f.name.toCaseFolded(), c);
    const char* table = sqlite3_column_table_name(st, c);
    const char* origin = sqlite3_column_origin_name(st, c);
    // Expressions and computed columns have no origin table, so they keep an empty baseTable and
    // are never written back.
    if (table && origin) {
      f.baseTable = QString::fromUtf8(table);
      f.baseColumn = QString::fromUtf8(origin);
    }
    const char* decl = sqlite3_column_decltype(st, c);
    // A declared type that parses fixes the ADO type and size now; otherwise the field is typed
    // from its data once all rows are read.
    if (decl && parseDeclaredType(QString::fromUtf8(decl), f.jet)) {
      f.declared = true;
      f.type = adoTypeCode(f.jet.type);
      f.definedSize = adoDefinedSize(f.jet);
    }
  }

  std::vector<Stored> scratch;
  for (;;) {
    // The limit is checked before each step, so MaxRecords 10 reads exactly 10 rows and the
    // statement is finalised without ever reaching SQLITE_DONE.
    if (m_maxRecords > 0 && static_cast<long>(set->rows.size()) >= m_maxRecords) break;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    // Any result other than ROW or DONE goes to raiseSqlite with the extended code, and the guard
    // finalises the statement during unwinding.
    if (rc != SQLITE_ROW) m_conn->raiseSqlite(sqlite3_extended_errcode(m_conn->handle()));
    Row row;
    row.values = RowData::fromStatement(st, n, scratch);
    set->rows.push_back(std::move(row));
  }
  sqlite3_finalize(guard.st);
  guard.st = nullptr;
  // Starts as the count of all rows read; AddNew, Delete and CancelUpdate adjust it afterwards.
  set->visibleCount = static_cast<long>(set->rows.size());

  // Columns without a declared type: the storage class of their first value.
  for (int c = 0; c < n; ++c) {
    FieldInfo& f = set->fields[c];
    if (f.declared) continue;
    f.type = adVarChar;
    f.definedSize = 255;
    // The first non-Null value decides the type: values Null, 7, 'x' give adInteger of size 4. A
    // text first value keeps the adVarChar default, and so does a column that is Null in every
    // row.
    for (const Row& r : set->rows) {
      const Kind k = r.values.kind(c);
      if (k == store::kNull) continue;
      if (k == store::kInt) f.type = adInteger, f.definedSize = 4;
      if (k == store::kReal) f.type = adDouble, f.definedSize = 8;
      if (k == store::kBlob) f.type = adLongVarBinary, f.definedSize = 0;
      break;
    }
  }

  // Base tables: nullability and keys; the first table whose whole key is in the result
  // is the one that UpdateBatch writes.
  struct ColumnMeta {
    bool notNull = false;
    // The column's 1-based position within the primary key as table_info reports it; 0 when it is
    // not a key column.
    int pk = 0;
    bool integer = false;  // declared exactly INTEGER
  };
  // Each base table is queried once; tableOrder keeps the order in which tables first appear among
  // the fields, and that order decides which table becomes the update target.
  QHash<QString, QHash<QString, ColumnMeta>> tables;  // by case-folded names
  QStringList tableOrder;
  for (const FieldInfo& f : set->fields) {
    if (f.baseTable.isEmpty()) continue;
    const QString key = f.baseTable.toCaseFolded();
    if (tables.contains(key)) continue;
    QHash<QString, ColumnMeta> cols;
    StmtGuard info;
    // In table_info's result, column 1 is the name, 2 the declared type, 3 notnull and 5 the key
    // position; the table name is quoted as an identifier before it is placed in the text.
    info.st = m_conn->prepareOne(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(f.baseTable)));
    while (sqlite3_step(info.st) == SQLITE_ROW) {
      ColumnMeta m;
      m.notNull = sqlite3_column_int(info.st, 3) != 0;
      m.pk = sqlite3_column_int(info.st, 5);
      // Only a type written exactly INTEGER, in any case, counts; INT or BIGINT do not, which
      // matches SQLite's rule for a rowid alias.
      m.integer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.st, 2)))
                      .compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
      cols.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.st, 1))).toCaseFolded(), m);
    }
    tables.insert(key, cols);
    tableOrder.append(f.baseTable);
  }
  const bool writable = m_lockType != db::LockType::ReadOnly;
  // The first table, in tableOrder, whose whole primary key appears among the fields becomes
  // set->table; a table with no primary key is skipped.
  for (const QString& table : std::as_const(tableOrder)) {
    const auto& cols = tables[table.toCaseFolded()];
    std::vector<std::pair<int, QString>> pk;
    for (auto it = cols.begin(); it != cols.end(); ++it)
      if (it->pk > 0) pk.emplace_back(it->pk, it.key());
    if (pk.empty()) continue;
    // Sorting by key position makes keyFields follow the key's declared order; col is already
    // case-folded, which is why the comparison folds baseColumn.
    std::sort(pk.begin(), pk.end());
    std::vector<int> keyFields;
    for (const auto& [order, col] : pk) {
      for (int c = 0; c < n; ++c) {
        const FieldInfo& f = set->fields[c];
        // Only the first field for each key column is taken, so a key column selected twice maps
        // to its first appearance.
        if (f.baseTable.compare(table, Qt::CaseInsensitive) == 0 && f.baseColumn.toCaseFolded() == col) {
          keyFields.push_back(c);
          break;
        }
      }
    }
    // A key column missing from the result disqualifies the table, e.g. a two-column key of which
    // only one column was selected.
    if (keyFields.size() != pk.size()) continue;
    set->table = table;
    set->keyFields = keyFields;
    break;
  }
  // An updatable set needs both a writable lock type and a target table, so a read-only recordset
  // over a keyed table stays not updatable.
  set->updatable = writable && !set->table.isEmpty();
  QSet<QString> sentColumns;
  for (FieldInfo& f : set->fields) {
    if (f.baseTable.isEmpty()) continue;
    const ColumnMeta m = tables[f.baseTable.toCaseFolded()].value(f.baseColumn.toCaseFolded());
    f.keyColumn = m.pk > 0;
    // The one key column declared INTEGER is the table's row number: the database numbers it.
    if (m.pk == 1 && m.integer) {
      // Counts every key column of the table, so an INTEGER column that is only part of a
      // composite key is never marked autonumber.
      int keyColumns = 0;
      for (const ColumnMeta& other : tables[f.baseTable.toCaseFolded()]) keyColumns += other.pk > 0;
      f.autoNumber = keyColumns == 1;
    }
    // Only fields of the target table are sent; fields of other joined tables are reported as
    // adFldUnknownUpdatable.
    const bool ofTable = !set->table.isEmpty() && f.baseTable.compare(set->table, Qt::CaseInsensitive) == 0;
    // A column that appears twice is written through its first appearance.
    f.sendable = ofTable && !sentColumns.contains(f.baseColumn.toCaseFolded());
    if (f.sendable) sentColumns.insert(f.baseColumn.toCaseFolded());
    // Updatable only for target-table fields of an updatable set; nullable unless the column is
    // declared NOT NULL.
    f.attributes = (ofTable && set->updatable ? long(adFldUpdatable) : long(adFldUnknownUpdatable)) |
                   (m.notNull ? 0L : long(adFldIsNullable));
  }
  out = std::move(set);
}

void Recordset::Open() {
  // A second Open on an open recordset raises. The rows reach m_set only after openInto and the
  // table hold both succeed, so a failure leaves the recordset closed.
  if (m_set) vb::raise(errDbFailed, kSource, QStringLiteral("Sada záznamů je již otevřená."));
  std::shared_ptr<RowSet> set;
  openInto(set);
  // Pessimistic holds the first base table found among the fields, which need not be the update
  // target.
  if (m_lockType == db::LockType::Pessimistic) {
    for (const FieldInfo& f : set->fields) {
      if (f.baseTable.isEmpty()) continue;
      m_conn->holdTable(f.baseTable);
      m_heldTable = f.baseTable;
      break;
    }
  }
  m_set = std::move(set);
  m_edit.reset();
  // Lands on the first visible row, or on EOF when no row is visible.
  moveTo(nextVisible(0, 1));
}

void Recordset::Close() {
  // A second call finds m_set null and m_heldTable empty and changes nothing further.
  m_edit.reset();
  m_set.reset();
  m_bof = m_eof = true;
  if (!m_heldTable.isEmpty()) {
    // The name is copied and cleared before releasing, so if releaseTable raises, the destructor's
    // later Close does not release the table again.
    const QString table = m_heldTable;
    m_heldTable.clear();
    if (m_conn && m_conn->isOpen()) m_conn->releaseTable(table);
  }
}

vb::Variant Recordset::Properties(const QString& name) const {
  if (name.compare(QLatin1String("Use Bookmarks"), Qt::CaseInsensitive) == 0) return vb::Variant(true);
  vb::raise(errItemNotFound, kSource, QStringLiteral("Vlastnost '%1' sady záznamů neexistuje.").arg(name));
}

bool Recordset::Supports(long options) const {
  // Every requested bit must be present: on a read-only set Supports(adAddNew | adFind) is false,
  // because the bits of adAddNew are absent from have.
  long have = adHoldRecords | adMovePrevious | adBookmark | adApproxPosition | adFind;
  if (m_set && m_set->updatable) have |= adAddNew | adDelete | adUpdate | adUpdateBatch | adResync;
  return (options & have) == options;
}

std::shared_ptr<Recordset> Recordset::Clone() {
  requireOpen();
  // The clone shares the RowSet pointer, so edits, deletions and bookmarks are shared; it gets its
  // own position and no edit buffer, and it holds no pessimistic table.
  auto c = std::make_shared<Recordset>(m_conn, m_source, m_cursorType, m_lockType, m_cursorLocation, m_options);
  c->m_maxRecords = m_maxRecords;
  c->m_parameters = m_parameters;
  c->m_set = m_set;
  c->moveTo(c->nextVisible(0, 1));
  return c;
}

void Recordset::Requery(long) {
  // The options argument is ignored. The edit is dropped only after the new rows are read, so a
  // failed requery keeps both the old rows and the edit.
  requireOpen();
  std::shared_ptr<RowSet> set;
  openInto(set);  // on failure the old rows stay
  m_edit.reset();
  m_set = std::move(set);
  moveTo(nextVisible(0, 1));
}

int Recordset::fieldCount() const {
  requireOpen();
  return static_cast<int>(m_set->fields.size());
}

int Recordset::fieldIndex(const QString& name) const {
  // Raises errClosed on a closed recordset instead of returning -1; Fields::Item and indexOf both
  // come through here.
  requireOpen();
  return m_set->fieldByName.value(name.toCaseFolded(), -1);
}

const FieldInfo& Recordset::fieldInfo(int index) const {
  requireOpen();
  return m_set->fields.at(index);
}

}  // namespace db
