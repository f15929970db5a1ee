// Sending pending records (UpdateBatch) and reading records again (Resync).

#include "platform/db/Recordset.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbLog.h"
#include "platform/db/RowStore.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <QHash>
#include <QStringList>
#include <optional>

namespace db {

using store::Cell;
using store::Row;
using store::RowData;
using store::Stored;

namespace {

// Prepared statements of one send, reused for rows of the same shape. The key names the
// shape (the operation and its columns); the text is built only for a new shape.
class StatementCache {
 public:
  explicit StatementCache(DbConnection& conn) : m_conn(conn) {}
  // The cache is a local of each send or resync, so every prepared statement is finalized when it
  // goes out of scope, on an exception too.
  ~StatementCache() {
    for (sqlite3_stmt* st : std::as_const(m_stmts)) sqlite3_finalize(st);
  }
  template <typename BuildSql>
  sqlite3_stmt* get(const QByteArray& key, BuildSql buildSql) {
    auto it = m_stmts.find(key);
    if (it != m_stmts.end()) {
      // A reused statement is reset and its bindings cleared, so no value bound for an earlier row
      // carries over.
      sqlite3_reset(*it);
      sqlite3_clear_bindings(*it);
      return *it;
    }
    // Our own statement text with ? parameters, bound by the caller.
    const QByteArray text = buildSql().toUtf8();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(m_conn.handle(), text.constData(), static_cast<int>(text.size()), &st, nullptr);
    // Prepare failures are reported through raiseSqlite with the extended result code.
    if (rc != SQLITE_OK) m_conn.raiseSqlite(sqlite3_extended_errcode(m_conn.handle()));
    m_stmts.insert(key, st);
    return st;
  }

 private:
  DbConnection& m_conn;
  QHash<QByteArray, sqlite3_stmt*> m_stmts;
};

}  // namespace

void Recordset::UpdateBatch(int affectRecords) {
  requireOpen();
  requireWritable();
  // The open edit is committed first, so the record being edited is among the pending rows sent.
  commitEdit();
  sendRows(affectRecords);
}

namespace {

// Reads a row of the written table by its key into a copy of base; false when it is gone.
bool rereadRow(sqlite3* db, RowSet& s, StatementCache& cache, DbConnection& conn, const RowData& key,
               const RowData& base, RowData& out) {
  // idx lists the sendable fields in field order; result column i of the SELECT belongs to field
  // idx[i].
  std::vector<int> idx;
  for (int c = 0; c < static_cast<int>(s.fields.size()); ++c)
    if (s.fields[c].sendable) idx.push_back(c);
  // The SELECT text depends only on the rowset, so one key serves every reread. Send shapes begin
  // with 'I', 'U' or 'D', so "S" never collides with them.
  sqlite3_stmt* st = cache.get(QByteArrayLiteral("S"), [&] {
    QStringList cols, where;
    for (int c : idx) cols << QuoteIdentifier(s.fields[c].baseColumn);
    for (int k : s.keyFields) where << QuoteIdentifier(s.fields[k].baseColumn) + QStringLiteral(" = ?");
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(cols.join(QLatin1String(", ")), QuoteIdentifier(s.table), where.join(QLatin1String(" AND ")));
  });
  int p = 1;
  for (int k : s.keyFields) key.bind(st, p++, k);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) conn.raiseSqlite(sqlite3_extended_errcode(db));
  // Fields that are not sendable keep base's values; only sendable ones take the database's.
  // Example: fields [id, name, calc] with calc not sendable — result columns 0 and 1 fill id and
  // name, and calc is copied from base.
  std::vector<Stored> values(base.count());
  for (int c = 0; c < base.count(); ++c) values[c] = base.at(c);
  for (size_t i = 0; i < idx.size(); ++i) values[idx[i]] = store::columnValue(st, static_cast<int>(i));
  out = RowData::fromStored(values.data(), static_cast<int>(values.size()));
  // Resetting invalidates the text and blob pointers from columnValue, which is why fromStored has
  // already copied them into out.
  sqlite3_reset(st);
  return true;
}

}  // namespace

void Recordset::sendRows(int affectRecords) {
  RowSet& s = *m_set;
  std::vector<int> order;
  // Only the current record is sent, and only if it is pending.
  if (affectRecords == adAffectCurrent) {
    const int row = currentIndex();
    if (s.rows[row].pending()) order.push_back(row);
  } else {
    const int n = static_cast<int>(s.rows.size());
    // Three passes put deletions first (kind 0), then updates (1), then inserts (2), each in row
    // order. Example: rows [new, modified, deleted] give the order [2, 1, 0].
    for (int pass = 0; pass < 3; ++pass) {
      for (int i = 0; i < n; ++i) {
        const Row& r = s.rows[i];
        if (!r.pending()) continue;
        const int kind = (r.status & adRecDeleted) ? 0 : (r.status & adRecNew) ? 2 : 1;
        if (kind == pass) order.push_back(i);
      }
    }
  }
  if (order.empty()) return;
  if (s.table.isEmpty())
    raise(errNotUpdatable, QStringLiteral("Záznamy nelze uložit: výsledek dotazu neobsahuje tabulku s celým klíčem."));
  const int nf = static_cast<int>(s.fields.size());
  // A changed field outside the written table cannot be stored. The whole send is refused before
  // any SQL runs.
  for (int i : order) {
    const Row& r = s.rows[i];
    if (r.status & adRecDeleted) continue;
    for (int c = 0; c < nf; ++c)
      if (!s.fields[c].sendable && !r.values.same(c, r.originalData(), c))
        raise(errDbFailed, QStringLiteral("Změnu položky '%1' nelze uložit: položka nepatří do ukládané tabulky.")
                               .arg(s.fields[c].name));
  }

  DbConnection& conn = *m_conn;
  sqlite3* db = conn.handle();
  // Errors are cleared so that afterwards they describe this send alone.
  conn.clearErrors();
  // Outside a transaction the send has its own: all of it is written or none of it.
  std::optional<TransactionGuard> own;
  if (conn.transactionLevel() == 0) own.emplace(m_conn);
  // Ends the send's own transaction after a failure, keeping the failure's errors to be read;
  // the records sent in it get their pending state back.
  auto rollBackKeepingErrors = [&conn, &own] {
    // The errors are copied before the rollback and restored after it, so what the caller reads is
    // the failure's errors.
    const DbErrors errors = conn.Errors();
    own->rollback();
    if (!errors.isEmpty()) conn.setErrors(errors);
  };
  bool refused = false;
  try {
    StatementCache cache(conn);
    const QString table = QuoteIdentifier(s.table);
    std::vector<int> cols;  // reused from record to record
    QByteArray shape;
    for (int i : order) {
      Row& r = s.rows[i];
      // Conflict flags from an earlier refused send are cleared before this attempt.
      r.status &= ~(adRecConcurrencyViolation | adRecDBDeleted);
      const int statusBefore = r.status;
      const RowData& orig = r.originalData();
      const char op = (r.status & adRecDeleted) ? 'D' : (r.status & adRecNew) ? 'I' : 'U';
      // The columns written (INSERT) or compared with their originals (UPDATE, DELETE).
      cols.clear();
      for (int c = 0; c < nf; ++c) {
        if (!s.fields[c].sendable) continue;
        // An INSERT leaves out Null columns so the table's defaults apply. An UPDATE writes only
        // columns that differ from the original. A DELETE keeps every sendable column, for
        // comparison.
        if (op == 'I' && r.values.isNull(c)) continue;
        if (op == 'U' && r.values.same(c, orig, c)) continue;
        cols.push_back(c);
      }
      // An update with no real change is marked sent without running SQL.
      if (op == 'U' && cols.empty()) {  // nothing really changed
        s.markSent(i, statusBefore, conn.transactionLevel(), -1);
        continue;
      }
      // The shape is the operation character followed by the raw bytes of each column index. Rows
      // writing the same columns with the same operation therefore share one prepared statement.
      shape.resize(0);  // keeps its capacity
      shape.append(op);
      for (int c : cols) shape.append(reinterpret_cast<const char*>(&c), sizeof c);
      sqlite3_stmt* st = cache.get(shape, [&] {
        QStringList names, where;
        for (int c : cols) names << QuoteIdentifier(s.fields[c].baseColumn);
        for (int k : s.keyFields) where << QuoteIdentifier(s.fields[k].baseColumn) + QStringLiteral(" = ?");
        // The key is matched with = and each listed column with IS against its original value, so
        // Null originals match too. The row is written only if those columns still hold what was
        // read.
        for (const QString& n : std::as_const(names)) where << n + QStringLiteral(" IS ?");
        if (op == 'I') {
          // An insert whose values are all Null uses DEFAULT VALUES, since the column list would
          // be empty.
          if (names.isEmpty()) return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
          return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(table, names.join(QLatin1String(", ")),
                   QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(QLatin1String(", ")));
        }
        if (op == 'D') return QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.join(QLatin1String(" AND ")));
        for (QString& n : names) n += QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(table, names.join(QLatin1String(", ")), where.join(QLatin1String(" AND ")));
      });
      // Parameters follow the text's order: new values for INSERT/SET, then the original key, then
      // the original value of each listed column.
      int p = 1;
      if (op != 'D')
        for (int c : cols) r.values.bind(st, p++, c);
      if (op != 'I') {
        for (int k : s.keyFields) orig.bind(st, p++, k);
        for (int c : cols) orig.bind(st, p++, c);
      }
      const int rc = sqlite3_step(st);
      if (rc != SQLITE_DONE) conn.raiseSqlite(sqlite3_extended_errcode(db));
      sqlite3_reset(st);
      // Zero changes for an UPDATE or DELETE means no row matched. Rereading tells a row changed
      // by someone else apart from one deleted.
      if (op != 'I' && sqlite3_changes(db) == 0) {
        RowData fresh;
        if (rereadRow(db, s, cache, conn, orig, orig, fresh)) {
          r.underlying = std::make_unique<RowData>(std::move(fresh));
          r.status |= adRecConcurrencyViolation;
        } else {
          r.status |= adRecDBDeleted;
        }
        if (!r.original) r.original = std::make_unique<RowData>(r.values.copy());
        // A refused row is not marked sent. The loop goes on, so every conflicting row in the
        // batch gets its flag.
        refused = true;
        continue;
      }
      int generatedKey = -1;
      if (op == 'I' && s.keyFields.size() == 1) {
        // An INTEGER PRIMARY KEY left empty got its number from the database.
        const int k = s.keyFields.front();
        const FieldInfo& kf = s.fields[k];
        if (r.values.isNull(k) && kf.declared && kf.jet.type == JetType::Long) {
          // The rowid becomes the key's value, so later updates and deletes of this row find it. A
          // rollback resets it to Null through giveBack.
          r.values = r.values.with({{k, Cell::integer(sqlite3_last_insert_rowid(db))}});
          generatedKey = k;
        }
      }
      s.markSent(i, statusBefore, conn.transactionLevel(), generatedKey);
    }
  } catch (...) {
    // Rolling back the send's own transaction gives the records sent so far their pending state
    // back.
    if (own) rollBackKeepingErrors();
    throw;
  }
  if (own) {
    // In a batch, one refused record undoes the whole own transaction. When only the current
    // record was sent, nothing else is in it, and it is committed.
    if (refused && affectRecords != adAffectCurrent) {
      own->rollback();
    } else {
      try {
        own->commit();
      } catch (...) {
        // A commit that could not get the file (busy) leaves the transaction open: end it,
        // so that the records get their pending state back and nobody stays locked out.
        rollBackKeepingErrors();
        throw;
      }
    }
  }
  // A refusal of a single current record raises nothing; its status flags show the conflict.
  if (refused && affectRecords != adAffectCurrent)
    raise(errRowConflict, QStringLiteral("Záznam nelze uložit: jiný uživatel jej mezitím změnil nebo odstranil."));
}

void Recordset::Resync(int affectRecords, int resyncValues) {
  requireOpen();
  RowSet& s = *m_set;
  if (s.table.isEmpty())
    raise(errNotUpdatable,
          QStringLiteral("Záznamy nelze znovu načíst: výsledek dotazu neobsahuje tabulku s celým klíčem."));
  std::vector<int> rows;
  if (affectRecords == adAffectCurrent) {
    rows.push_back(currentIndex());
  } else {
    for (int i = 0; i < static_cast<int>(s.rows.size()); ++i) rows.push_back(i);
  }
  // Any value other than adResyncUnderlyingValues replaces the records' values. With underlying
  // values only, pending changes are kept and only the underlying copy is refreshed.
  const bool all = resyncValues != adResyncUnderlyingValues;
  StatementCache cache(*m_conn);
  for (int i : rows) {
    Row& r = s.rows[i];
    // Removed rows and unsent new rows have no database row to read.
    if (r.removed || (r.status & adRecNew)) continue;
    // A full resync of a record drops its open edit, since the edited values are replaced.
    if (all && m_edit && m_edit->row == i) m_edit.reset();
    RowData fresh;
    // The key is taken from the original data, so a record whose key field was edited is still
    // found.
    if (!rereadRow(m_conn->handle(), s, cache, *m_conn, r.originalData(), r.originalData(), fresh)) {
      Row next = r.copy();
      if (all) {
        // When the row is gone from the database, a pending deletion of it needs nothing more and
        // the row leaves the rowset.
        next.removed = (r.status & adRecDeleted) != 0;  // a pending deletion is done already
        next.status = adRecDBDeleted;
      } else {
        next.status |= adRecDBDeleted;
      }
      s.setRow(i, std::move(next));
      continue;
    }
    if (all) {
      Row next;
      next.values = std::move(fresh);
      next.status = adRecUnmodified;
      s.setRow(i, std::move(next));
    } else {
      r.underlying = std::make_unique<RowData>(std::move(fresh));
    }
  }
}

}  // namespace db
