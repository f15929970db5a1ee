#include "platform/db/Recordset.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbValue.h"
#include "platform/vbrt/RuntimeError.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace db {

namespace {

const QString kSource = QStringLiteral("iZorv.Recordset");

// ---------------------------------------------------------------------------------------
// Stored values. A row keeps its values exactly as the database stores them, in one block:
//   uint32 n | uint32 entry[0..n] | payload
// entry[i] = kind << 29 | offset of value i in the payload; entry[n] = end of the payload.
// Integers and reals take 8 bytes, texts (UTF-8) and blobs their length, Null nothing.

enum Kind : uint32_t { kNull = 0, kInt = 1, kReal = 2, kText = 3, kBlob = 4 };
constexpr uint32_t kOffsetMask = (1u << 29) - 1;

struct Cell {
  Kind kind = kNull;
  int64_t i = 0;
  double r = 0;
  QByteArray bytes;

  static Cell null() { return {}; }
  static Cell integer(int64_t v) { Cell c; c.kind = kInt; c.i = v; return c; }
  static Cell real(double v) { Cell c; c.kind = kReal; c.r = v; return c; }
  static Cell text(const QString& s) { Cell c; c.kind = kText; c.bytes = s.toUtf8(); return c; }
  static Cell blob(QByteArray b) { Cell c; c.kind = kBlob; c.bytes = std::move(b); return c; }
};

class RowData {
 public:
  RowData() = default;
  ~RowData() { std::free(m_p); }
  RowData(RowData&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  RowData& operator=(RowData&& o) noexcept {
    if (this != &o) {
      std::free(m_p);
      m_p = o.m_p;
      o.m_p = nullptr;
    }
    return *this;
  }
  RowData(const RowData&) = delete;
  RowData& operator=(const RowData&) = delete;

  // Reads the current row of a statement. scratch is reused between rows.
  struct Scratch {
    Kind kind;
    uint32_t length;
    const void* data;
    int64_t number;  // an integer, or a real's bits
  };
  static RowData fromStatement(sqlite3_stmt* st, int n, std::vector<Scratch>& scratch) {
    scratch.resize(n);
    uint32_t total = 0;
    for (int c = 0; c < n; ++c) {
      Scratch& x = scratch[c];
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
          x = {kInt, 8, nullptr, sqlite3_column_int64(st, c)};
          break;
        case SQLITE_FLOAT: {
          const double v = sqlite3_column_double(st, c);
          x = {kReal, 8, nullptr, 0};
          std::memcpy(&x.number, &v, 8);
          break;
        }
        case SQLITE_TEXT: {
          const void* p = sqlite3_column_text(st, c);
          x = {kText, static_cast<uint32_t>(sqlite3_column_bytes(st, c)), p, 0};
          break;
        }
        case SQLITE_BLOB: {
          const void* p = sqlite3_column_blob(st, c);
          x = {kBlob, static_cast<uint32_t>(sqlite3_column_bytes(st, c)), p, 0};
          break;
        }
        default:
          x = {kNull, 0, nullptr, 0};
          break;
      }
      total += x.length;
    }
    RowData r;
    r.allocate(n, total);
    char* payload = r.payload();
    uint32_t off = 0;
    for (int c = 0; c < n; ++c) {
      const Scratch& x = scratch[c];
      r.m_p[1 + c] = (static_cast<uint32_t>(x.kind) << 29) | off;
      if (x.kind == kInt || x.kind == kReal) std::memcpy(payload + off, &x.number, 8);
      else if (x.length) std::memcpy(payload + off, x.data, x.length);
      off += x.length;
    }
    r.m_p[1 + n] = total;
    return r;
  }

  static RowData fromCells(const std::vector<Cell>& cells) {
    const int n = static_cast<int>(cells.size());
    uint32_t total = 0;
    for (const Cell& c : cells) total += cellSize(c);
    RowData r;
    r.allocate(n, total);
    uint32_t off = 0;
    char* payload = r.payload();
    for (int i = 0; i < n; ++i) {
      const Cell& c = cells[i];
      r.m_p[1 + i] = (static_cast<uint32_t>(c.kind) << 29) | off;
      if (c.kind == kInt) std::memcpy(payload + off, &c.i, 8);
      if (c.kind == kReal) std::memcpy(payload + off, &c.r, 8);
      if (c.kind == kText || c.kind == kBlob) std::memcpy(payload + off, c.bytes.constData(), c.bytes.size());
      off += cellSize(c);
    }
    r.m_p[1 + n] = total;
    return r;
  }

  static RowData nulls(int n) { return fromCells(std::vector<Cell>(n)); }

  RowData copy() const {
    RowData r;
    const size_t bytes = byteSize();
    r.m_p = static_cast<uint32_t*>(std::malloc(bytes));
    if (!r.m_p) throw std::bad_alloc();
    std::memcpy(r.m_p, m_p, bytes);
    return r;
  }

  int count() const { return m_p ? static_cast<int>(m_p[0]) : 0; }
  size_t byteSize() const { return sizeof(uint32_t) * (2 + count()) + m_p[1 + count()]; }
  Kind kind(int i) const { return static_cast<Kind>(m_p[1 + i] >> 29); }
  uint32_t length(int i) const { return (m_p[2 + i] & kOffsetMask) - (m_p[1 + i] & kOffsetMask); }
  const char* data(int i) const { return payload() + (m_p[1 + i] & kOffsetMask); }
  int64_t intAt(int i) const { int64_t v; std::memcpy(&v, data(i), 8); return v; }
  double realAt(int i) const { double v; std::memcpy(&v, data(i), 8); return v; }
  double numberAt(int i) const { return kind(i) == kInt ? static_cast<double>(intAt(i)) : realAt(i); }
  QString textAt(int i) const { return QString::fromUtf8(data(i), length(i)); }
  bool isNull(int i) const { return kind(i) == kNull; }

  Cell cell(int i) const {
    switch (kind(i)) {
      case kInt: return Cell::integer(intAt(i));
      case kReal: return Cell::real(realAt(i));
      case kText: { Cell c; c.kind = kText; c.bytes = QByteArray(data(i), length(i)); return c; }
      case kBlob: return Cell::blob(QByteArray(data(i), length(i)));
      default: return Cell::null();
    }
  }
  std::vector<Cell> cells() const {
    std::vector<Cell> out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i) out.push_back(cell(i));
    return out;
  }

  // The same stored value (type and content).
  bool same(int i, const RowData& o, int j) const {
    if (kind(i) != o.kind(j) || length(i) != o.length(j)) return false;
    return std::memcmp(data(i), o.data(j), length(i)) == 0;
  }

  int bind(sqlite3_stmt* st, int param, int i) const {
    switch (kind(i)) {
      case kInt: return sqlite3_bind_int64(st, param, intAt(i));
      case kReal: return sqlite3_bind_double(st, param, realAt(i));
      case kText: return sqlite3_bind_text(st, param, data(i), static_cast<int>(length(i)), SQLITE_TRANSIENT);
      case kBlob: return sqlite3_bind_blob(st, param, data(i), static_cast<int>(length(i)), SQLITE_TRANSIENT);
      default: return sqlite3_bind_null(st, param);
    }
  }

 private:
  static uint32_t cellSize(const Cell& c) {
    switch (c.kind) {
      case kInt:
      case kReal: return 8;
      case kText:
      case kBlob: return static_cast<uint32_t>(c.bytes.size());
      default: return 0;
    }
  }
  void allocate(int n, uint32_t payloadBytes) {
    if (payloadBytes > kOffsetMask) throw std::bad_alloc();
    m_p = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (2 + n) + payloadBytes));
    if (!m_p) throw std::bad_alloc();
    m_p[0] = static_cast<uint32_t>(n);
  }
  char* payload() const { return reinterpret_cast<char*>(m_p + 2 + m_p[0]); }

  uint32_t* m_p = nullptr;
};

RowData withCell(const RowData& row, int index, Cell cell) {
  std::vector<Cell> cells = row.cells();
  cells[index] = std::move(cell);
  return RowData::fromCells(cells);
}

QString quoteIdent(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The rows that a recordset and its clones share.

struct Row {
  RowData values;
  std::unique_ptr<RowData> original;    // null: the same as values
  std::unique_ptr<RowData> underlying;  // null: the same as the original
  int status = adRecUnmodified;
  bool removed = false;                 // left the rowset (sent deletion, dropped new record)

  const RowData& originalData() const { return original ? *original : values; }
  const RowData& underlyingData() const { return underlying ? *underlying : originalData(); }
  bool visible() const { return !removed && !(status & adRecDeleted); }
  bool pending() const { return !removed && (status & (adRecNew | adRecModified | adRecDeleted)); }

  Row copy() const {
    Row r;
    r.values = values.copy();
    if (original) r.original = std::make_unique<RowData>(original->copy());
    if (underlying) r.underlying = std::make_unique<RowData>(underlying->copy());
    r.status = status;
    r.removed = removed;
    return r;
  }
};

struct RowSet {
  std::vector<FieldInfo> fields;
  QHash<QString, int> fieldByName;  // case-folded name -> first field of that name
  std::vector<Row> rows;  // bookmark = index + 1
  long visibleCount = 0;

  // The table that UpdateBatch writes: its name and the fields holding its key.
  QString table;
  std::vector<int> keyFields;
  bool updatable = false;

  // Rows sent inside an open transaction, by the level of the transaction that wrote
  // them: what a rollback of that level gives back (the row's pending status, its
  // original and underlying values, a key number the database gave it).
  struct SentRow {
    int index = -1;
    int status = 0;
    std::unique_ptr<RowData> original;
    std::unique_ptr<RowData> underlying;
    int generatedKey = -1;  // field that got its number from the database
  };
  std::shared_ptr<DbConnection> conn;
  int listenerId = 0;
  std::map<int, std::vector<SentRow>> provisional;

  ~RowSet() {
    if (listenerId && conn) conn->removeTransactionListener(listenerId);
  }

  void setRow(int index, Row&& row) {
    const bool before = rows[index].visible();
    rows[index] = std::move(row);
    visibleCount += (rows[index].visible() ? 1 : 0) - (before ? 1 : 0);
  }

  // Marks a row sent: it keeps its values; its status becomes "unmodified" (or it leaves
  // the rowset, for a deletion) until the transaction it was written in ends.
  void markSent(int index, int statusBefore, int level, int generatedKey) {
    Row& r = rows[index];
    SentRow sent;
    sent.index = index;
    sent.status = statusBefore;
    sent.original = std::move(r.original);
    sent.underlying = std::move(r.underlying);
    sent.generatedKey = generatedKey;
    if (statusBefore & adRecDeleted) r.removed = true;
    else r.status = adRecUnmodified;
    if (level <= 0) return;
    if (!listenerId) {
      listenerId = conn->addTransactionListener(
          [this](TransactionEnd end, int lvl) { transactionEnded(end, lvl); });
    }
    provisional[level].push_back(std::move(sent));
  }

  void giveBack(SentRow&& sent) {
    Row& r = rows[sent.index];
    const bool before = r.visible();
    // A record changed again after its send keeps that change on top of its pending state.
    const bool changedSince = !r.removed && (r.status & adRecModified);
    if (sent.original) r.original = std::move(sent.original);
    r.underlying = std::move(sent.underlying);
    r.removed = false;
    r.status = sent.status;
    if (changedSince && !(sent.status & (adRecNew | adRecDeleted))) r.status |= adRecModified;
    if (sent.generatedKey >= 0) r.values = withCell(r.values, sent.generatedKey, Cell::null());
    visibleCount += (r.visible() ? 1 : 0) - (before ? 1 : 0);
  }

  void transactionEnded(TransactionEnd end, int level) {
    if (end == TransactionEnd::Commit) {
      auto it = provisional.find(level);
      if (it == provisional.end()) return;
      std::vector<SentRow> done = std::move(it->second);
      provisional.erase(it);
      if (level > 1) {
        // The work now belongs to the enclosing level; a record sent there earlier keeps
        // its older state, given back after this one.
        auto& outer = provisional[level - 1];
        for (auto& sent : done) outer.push_back(std::move(sent));
      }
      return;
    }
    // Rollback: newest first, so that each row ends in its oldest remembered state.
    for (auto it = provisional.rbegin(); it != provisional.rend() && it->first >= level; ++it) {
      for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) giveBack(std::move(*e));
    }
    provisional.erase(provisional.lower_bound(level), provisional.end());
  }
};

struct Recordset::EditBuffer {
  int row = -1;
  bool adding = false;
  int previousPos = -1;  // the record current before AddNew
  RowData values;
};

namespace {

// ---------------------------------------------------------------------------------------
// Values: stored form <-> runtime values.

vb::Variant numberVariant(const RowData& d, int i) {
  if (d.kind(i) == kInt) {
    const int64_t v = d.intAt(i);
    if (v >= INT32_MIN && v <= INT32_MAX) return vb::Variant(static_cast<int32_t>(v));
    return vb::Variant(static_cast<double>(v));
  }
  return vb::Variant(d.realAt(i));
}

vb::Variant blobVariant(const RowData& d, int i) {
  vb::VariantArray items;
  items.reserve(d.length(i));
  const auto* p = reinterpret_cast<const uint8_t*>(d.data(i));
  for (uint32_t k = 0; k < d.length(i); ++k) items.push_back(vb::Variant::Byte(p[k]));
  return vb::Variant::Array(items, vb::vbByte);
}

// A value as its storage class gives it (columns without a declared type).
vb::Variant storedVariant(const RowData& d, int i) {
  switch (d.kind(i)) {
    case kInt:
    case kReal: return numberVariant(d, i);
    case kText: return vb::Variant(d.textAt(i));
    case kBlob: return blobVariant(d, i);
    default: return vb::Variant::Null();
  }
}

vb::Variant decode(const FieldInfo& f, const RowData& d, int i) {
  const Kind k = d.kind(i);
  if (k == kNull) return vb::Variant::Null();
  if (!f.declared) return storedVariant(d, i);
  const bool number = k == kInt || k == kReal;
  switch (f.jet.type) {
    case JetType::Text:
    case JetType::Memo:
      if (k == kText || k == kBlob) return vb::Variant(d.textAt(i));
      return vb::Variant(k == kInt ? QString::number(d.intAt(i)) : QString::number(d.realAt(i), 'g', 15));
    case JetType::Long:
      return number ? numberVariant(d, i) : storedVariant(d, i);
    case JetType::Short:
      if (k == kInt && d.intAt(i) >= INT16_MIN && d.intAt(i) <= INT16_MAX)
        return vb::Variant(static_cast<int16_t>(d.intAt(i)));
      return number ? numberVariant(d, i) : storedVariant(d, i);
    case JetType::Byte:
      if (k == kInt && d.intAt(i) >= 0 && d.intAt(i) <= 255) return vb::Variant::Byte(static_cast<uint8_t>(d.intAt(i)));
      return number ? numberVariant(d, i) : storedVariant(d, i);
    case JetType::Single:
      return number ? vb::Variant(static_cast<float>(d.numberAt(i))) : storedVariant(d, i);
    case JetType::Double:
      return number ? vb::Variant(d.numberAt(i)) : storedVariant(d, i);
    case JetType::Currency:
      return number ? vb::Variant::Currency(d.numberAt(i)) : storedVariant(d, i);
    case JetType::Decimal:
      return number ? vb::Variant::Decimal(d.numberAt(i)) : storedVariant(d, i);
    case JetType::DateTime: {
      if (number) return vb::Variant::Date(d.numberAt(i));
      const QString text = d.textAt(i);
      double serial = 0;
      if (parseIsoDate(text, serial)) return vb::Variant::Date(serial);
      return vb::Variant(text);
    }
    case JetType::Bit:
      return number ? vb::Variant(d.numberAt(i) != 0) : storedVariant(d, i);
    case JetType::Binary:
      return k == kBlob || k == kText ? blobVariant(d, i) : storedVariant(d, i);
  }
  return storedVariant(d, i);
}

QByteArray bytesOf(const vb::Variant& v) {
  QByteArray out;
  for (const auto& item : v.arrayItems()) {
    const int32_t b = item.toLong();
    if (b < 0 || b > 255) vb::raise(vb::errOverflow);
    out.append(static_cast<char>(b));
  }
  return out;
}

// A value in its stored form for a column without a declared type.
Cell storedCell(const vb::Variant& v) {
  if (v.isArray()) return Cell::blob(bytesOf(v));
  switch (v.varType()) {
    case vb::vbBoolean: return Cell::integer(v.toBool() ? 1 : 0);
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte: return Cell::integer(v.toLong());
    case vb::vbSingle:
    case vb::vbDouble:
    case vb::vbDecimal: return Cell::real(v.toDouble());
    case vb::vbCurrency: return Cell::real(static_cast<double>(v.toCurrencyScaled()) / 10000.0);
    case vb::vbDate: return Cell::text(isoDateText(v.toDate()));
    case vb::vbString: return Cell::text(v.stringRef());
    default: vb::raise(vb::errTypeMismatch);
  }
}

enum class Refusal { None, Conversion, Width };

// Converts a value to a column's stored form. Empty and Null become NULL.
Refusal encode(const FieldInfo& f, const vb::Variant& v, Cell& out) {
  if (v.isEmpty() || v.isNull()) {
    out = Cell::null();
    return Refusal::None;
  }
  try {
    if (v.isObject()) return Refusal::Conversion;
    if (!f.declared) {
      out = storedCell(v);
      return Refusal::None;
    }
    switch (f.jet.type) {
      case JetType::Text:
      case JetType::Memo: {
        if (v.isArray()) return Refusal::Conversion;
        const QString s = v.toString();
        if (f.jet.type == JetType::Text && s.size() > f.jet.size) return Refusal::Width;
        out = Cell::text(s);
        return Refusal::None;
      }
      case JetType::Long: out = Cell::integer(v.toLong()); return Refusal::None;
      case JetType::Short: out = Cell::integer(v.toInteger()); return Refusal::None;
      case JetType::Byte: {
        const int32_t b = v.toLong();
        if (b < 0 || b > 255) return Refusal::Conversion;
        out = Cell::integer(b);
        return Refusal::None;
      }
      case JetType::Single: {
        const double d = v.toDouble();
        if (std::fabs(d) > FLT_MAX) return Refusal::Conversion;
        out = Cell::real(static_cast<float>(d));
        return Refusal::None;
      }
      case JetType::Double:
      case JetType::Decimal: out = Cell::real(v.toDouble()); return Refusal::None;
      case JetType::Currency: out = Cell::real(static_cast<double>(v.toCurrencyScaled()) / 10000.0); return Refusal::None;
      case JetType::DateTime: out = Cell::text(isoDateText(v.toDate())); return Refusal::None;
      case JetType::Bit: out = Cell::integer(v.toBool() ? 1 : 0); return Refusal::None;
      case JetType::Binary:
        if (v.isArray()) out = Cell::blob(bytesOf(v));
        else if (v.isString()) out = Cell::blob(v.stringRef().toUtf8());
        else return Refusal::Conversion;
        return Refusal::None;
    }
  } catch (const vb::RuntimeError&) {
    return Refusal::Conversion;
  }
  return Refusal::Conversion;
}

// Equality for Find: numbers by value, texts without regard to case.
bool cellMatches(const RowData& d, int i, const Cell& c) {
  const Kind k = d.kind(i);
  if (k == kNull || c.kind == kNull) return false;
  const bool n1 = k == kInt || k == kReal;
  const bool n2 = c.kind == kInt || c.kind == kReal;
  if (n1 && n2) return d.numberAt(i) == (c.kind == kInt ? static_cast<double>(c.i) : c.r);
  if (k == kText && c.kind == kText)
    return d.textAt(i).compare(QString::fromUtf8(c.bytes), Qt::CaseInsensitive) == 0;
  if (k == kBlob && c.kind == kBlob) return QByteArray(d.data(i), d.length(i)) == c.bytes;
  return false;
}

// Prepared statements of one send, reused for rows of the same shape. The key names the
// shape (the operation and its columns); the text is built only for a new shape.
class StatementCache {
 public:
  explicit StatementCache(DbConnection& conn) : m_conn(conn) {}
  ~StatementCache() {
    for (sqlite3_stmt* st : std::as_const(m_stmts)) sqlite3_finalize(st);
  }
  template <typename BuildSql>
  sqlite3_stmt* get(const QByteArray& key, BuildSql buildSql) {
    auto it = m_stmts.find(key);
    if (it != m_stmts.end()) {
      sqlite3_reset(*it);
      sqlite3_clear_bindings(*it);
      return *it;
    }
    // Our own statement text with ? parameters, bound by the caller.
    const QByteArray text = buildSql().toUtf8();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(m_conn.handle(), text.constData(), static_cast<int>(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) m_conn.raiseSqlite(sqlite3_extended_errcode(m_conn.handle()));
    m_stmts.insert(key, st);
    return st;
  }

 private:
  DbConnection& m_conn;
  QHash<QByteArray, sqlite3_stmt*> m_stmts;
};

struct StmtGuard {
  sqlite3_stmt* st = nullptr;
  ~StmtGuard() { if (st) sqlite3_finalize(st); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The connection's recordset factories.

std::shared_ptr<Recordset> DbConnection::PrepareRecordset(const QString& source, int cursorType, int lockType,
                                                          int cursorLocation, long options) {
  return std::make_shared<Recordset>(shared_from_this(), source, cursorType, lockType, cursorLocation, options);
}

std::shared_ptr<Recordset> DbConnection::OpenRecordset(const QString& source, int cursorType, int lockType,
                                                       int cursorLocation, long maxRecords, long options) {
  auto rs = PrepareRecordset(source, cursorType, lockType, cursorLocation, options);
  rs->setMaxRecords(maxRecords);
  rs->Open();
  return rs;
}

std::shared_ptr<Recordset> DbConnection::OpenRecordset(const QString& source, const QList<vb::Variant>& params,
                                                       int cursorType, int lockType, int cursorLocation,
                                                       long maxRecords, long options) {
  auto rs = PrepareRecordset(source, cursorType, lockType, cursorLocation, options);
  rs->setParameters(params);
  rs->setMaxRecords(maxRecords);
  rs->Open();
  return rs;
}

// ---------------------------------------------------------------------------------------
// Fields

int Fields::Count() const { return m_rs->fieldCount(); }

int Fields::indexOf(const QString& name) const { return m_rs->fieldIndex(name); }

Field Fields::Item(int index) const {
  if (index < 0 || index >= m_rs->fieldCount())
    vb::raise(errItemNotFound, kSource, QStringLiteral("Položka číslo %1 v sadě záznamů neexistuje.").arg(index));
  return Field(m_rs, index);
}

Field Fields::Item(const QString& name) const {
  const int i = indexOf(name);
  if (i < 0) vb::raise(errItemNotFound, kSource, QStringLiteral("Položka '%1' v sadě záznamů neexistuje.").arg(name));
  return Field(m_rs, i);
}

Field Fields::Item(const vb::Variant& index) const {
  if (index.isString()) return Item(index.stringRef());
  return Item(static_cast<int>(index.toLong()));
}

// ---------------------------------------------------------------------------------------
// Recordset

Recordset::Recordset(std::shared_ptr<DbConnection> connection, const QString& source, int cursorType, int lockType,
                     int cursorLocation, long options)
    : m_conn(std::move(connection)),
      m_source(source),
      m_cursorType(cursorType),
      m_lockType(lockType <= 0 ? adLockReadOnly : lockType),
      m_cursorLocation(cursorLocation),
      m_options(options) {}

Recordset::~Recordset() {
  try {
    Close();
  } catch (...) {
  }
}

void Recordset::raise(long number, const QString& description) const {
  if (m_conn) m_conn->raiseError(number, description);
  vb::raise(number, kSource, description);
}

void Recordset::requireOpen() const {
  if (!m_set) vb::raise(errClosed, kSource, QStringLiteral("Operace není povolena, když je sada záznamů zavřená."));
}

int Recordset::State() const { return m_set ? adStateOpen : adStateClosed; }

void Recordset::openInto(std::shared_ptr<RowSet>& out) {
  if (!m_conn || !m_conn->isOpen())
    vb::raise(errClosed, kSource, QStringLiteral("Spojení s databází není otevřené."));
  m_conn->clearErrors();
  auto set = std::make_shared<RowSet>();
  set->conn = m_conn;
  StmtGuard guard;
  guard.st = m_conn->prepareOne(m_source, m_parameters);
  sqlite3_stmt* st = guard.st;
  const int n = sqlite3_column_count(st);
  if (n == 0) raise(errDbFailed, QStringLiteral("Příkaz nevrací žádné záznamy."));

  set->fields.resize(n);
  for (int c = 0; c < n; ++c) {
    FieldInfo& f = set->fields[c];
    f.name = QString::fromUtf8(sqlite3_column_name(st, c));
    if (!set->fieldByName.contains(f.name.toCaseFolded())) set->fieldByName.insert(f.name.toCaseFolded(), c);
    const char* table = sqlite3_column_table_name(st, c);
    const char* origin = sqlite3_column_origin_name(st, c);
    if (table && origin) {
      f.baseTable = QString::fromUtf8(table);
      f.baseColumn = QString::fromUtf8(origin);
    }
    const char* decl = sqlite3_column_decltype(st, c);
    if (decl && parseDeclaredType(QString::fromUtf8(decl), f.jet)) {
      f.declared = true;
      f.type = adoTypeCode(f.jet.type);
      f.definedSize = adoDefinedSize(f.jet);
    }
  }

  std::vector<RowData::Scratch> scratch;
  for (;;) {
    if (m_maxRecords > 0 && static_cast<long>(set->rows.size()) >= m_maxRecords) break;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) m_conn->raiseSqlite(sqlite3_extended_errcode(m_conn->handle()));
    Row row;
    row.values = RowData::fromStatement(st, n, scratch);
    set->rows.push_back(std::move(row));
  }
  sqlite3_finalize(guard.st);
  guard.st = nullptr;
  set->visibleCount = static_cast<long>(set->rows.size());

  // Columns without a declared type: the storage class of their first value.
  for (int c = 0; c < n; ++c) {
    FieldInfo& f = set->fields[c];
    if (f.declared) continue;
    f.type = adVarChar;
    f.definedSize = 255;
    for (const Row& r : set->rows) {
      const Kind k = r.values.kind(c);
      if (k == kNull) continue;
      if (k == kInt) f.type = adInteger, f.definedSize = 4;
      if (k == kReal) f.type = adDouble, f.definedSize = 8;
      if (k == kBlob) f.type = adLongVarBinary, f.definedSize = 0;
      break;
    }
  }

  // Base tables: nullability and keys; the first table whose whole key is in the result
  // is the one that UpdateBatch writes.
  struct ColumnMeta { bool notNull = false; int pk = 0; };
  QHash<QString, QHash<QString, ColumnMeta>> tables;  // by case-folded names
  QStringList tableOrder;
  for (const FieldInfo& f : set->fields) {
    if (f.baseTable.isEmpty()) continue;
    const QString key = f.baseTable.toCaseFolded();
    if (tables.contains(key)) continue;
    QHash<QString, ColumnMeta> cols;
    StmtGuard info;
    info.st = m_conn->prepareOne(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(f.baseTable)));
    while (sqlite3_step(info.st) == SQLITE_ROW) {
      ColumnMeta m;
      m.notNull = sqlite3_column_int(info.st, 3) != 0;
      m.pk = sqlite3_column_int(info.st, 5);
      cols.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.st, 1))).toCaseFolded(), m);
    }
    tables.insert(key, cols);
    tableOrder.append(f.baseTable);
  }
  const bool writable = m_lockType != adLockReadOnly;
  for (const QString& table : std::as_const(tableOrder)) {
    const auto& cols = tables[table.toCaseFolded()];
    std::vector<std::pair<int, QString>> pk;
    for (auto it = cols.begin(); it != cols.end(); ++it)
      if (it->pk > 0) pk.emplace_back(it->pk, it.key());
    if (pk.empty()) continue;
    std::sort(pk.begin(), pk.end());
    std::vector<int> keyFields;
    for (const auto& [order, col] : pk) {
      for (int c = 0; c < n; ++c) {
        const FieldInfo& f = set->fields[c];
        if (f.baseTable.compare(table, Qt::CaseInsensitive) == 0 && f.baseColumn.toCaseFolded() == col) {
          keyFields.push_back(c);
          break;
        }
      }
    }
    if (keyFields.size() != pk.size()) continue;
    set->table = table;
    set->keyFields = keyFields;
    break;
  }
  set->updatable = writable && !set->table.isEmpty();
  QSet<QString> sentColumns;
  for (FieldInfo& f : set->fields) {
    if (f.baseTable.isEmpty()) continue;
    const ColumnMeta m = tables[f.baseTable.toCaseFolded()].value(f.baseColumn.toCaseFolded());
    f.keyColumn = m.pk > 0;
    const bool ofTable = !set->table.isEmpty() && f.baseTable.compare(set->table, Qt::CaseInsensitive) == 0;
    // A column that appears twice is written through its first appearance.
    f.sendable = ofTable && !sentColumns.contains(f.baseColumn.toCaseFolded());
    if (f.sendable) sentColumns.insert(f.baseColumn.toCaseFolded());
    f.attributes = (ofTable && set->updatable ? long(adFldUpdatable) : long(adFldUnknownUpdatable)) | (m.notNull ? 0L : long(adFldIsNullable));
  }
  out = std::move(set);
}

void Recordset::Open() {
  if (m_set) vb::raise(errDbFailed, kSource, QStringLiteral("Sada záznamů je již otevřená."));
  std::shared_ptr<RowSet> set;
  openInto(set);
  if (m_lockType == adLockPessimistic) {
    for (const FieldInfo& f : set->fields) {
      if (f.baseTable.isEmpty()) continue;
      m_conn->holdTable(f.baseTable);
      m_heldTable = f.baseTable;
      break;
    }
  }
  m_set = std::move(set);
  m_edit.reset();
  moveTo(nextVisible(0, 1));
}

void Recordset::Close() {
  m_edit.reset();
  m_set.reset();
  m_bof = m_eof = true;
  if (!m_heldTable.isEmpty()) {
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
  long have = adHoldRecords | adMovePrevious | adBookmark | adApproxPosition | adFind;
  if (m_set && m_set->updatable) have |= adAddNew | adDelete | adUpdate | adUpdateBatch | adResync;
  return (options & have) == options;
}

// --- position --------------------------------------------------------------------------

int Recordset::nextVisible(int from, int step) const {
  if (!m_set) return -1;
  const int n = static_cast<int>(m_set->rows.size());
  for (int i = from; i >= 0 && i < n; i += step)
    if (m_set->rows[i].visible()) return i;
  return step > 0 ? n : -1;
}

void Recordset::moveTo(int index) {
  const int n = m_set ? static_cast<int>(m_set->rows.size()) : 0;
  const bool empty = !m_set || m_set->visibleCount == 0;
  m_pos = index;
  m_bof = index < 0 || empty;
  m_eof = index >= n || empty;
}

bool Recordset::isBOF() const { return !m_set || m_bof; }
bool Recordset::isEOF() const { return !m_set || m_eof; }

int Recordset::currentIndex() const {
  requireOpen();
  if (m_bof || m_eof || m_pos < 0 || m_pos >= static_cast<int>(m_set->rows.size()))
    vb::raise(errNoCurrentRecord, kSource,
              QStringLiteral("Není aktuální záznam: sada záznamů je na začátku nebo na konci."));
  return m_pos;
}

void Recordset::finishEdit() {
  if (!m_edit) return;
  commitEdit();
  if (m_lockType != adLockBatchOptimistic) sendRows(adAffectCurrent);
}

void Recordset::MoveFirst() {
  requireOpen();
  finishEdit();
  moveTo(nextVisible(0, 1));
}

void Recordset::MoveLast() {
  requireOpen();
  finishEdit();
  moveTo(nextVisible(static_cast<int>(m_set->rows.size()) - 1, -1));
}

void Recordset::MoveNext() {
  requireOpen();
  if (isEOF()) vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Sada záznamů je již na konci."));
  finishEdit();
  moveTo(nextVisible(m_bof ? 0 : m_pos + 1, 1));
}

void Recordset::MovePrevious() {
  requireOpen();
  if (isBOF()) vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Sada záznamů je již na začátku."));
  finishEdit();
  moveTo(nextVisible(m_eof ? static_cast<int>(m_set->rows.size()) - 1 : m_pos - 1, -1));
}

double Recordset::Bookmark() const { return currentIndex() + 1; }

void Recordset::setBookmark(double bookmark) {
  requireOpen();
  const double whole = std::floor(bookmark);
  const int index = static_cast<int>(whole) - 1;
  if (whole != bookmark || index < 0 || index >= static_cast<int>(m_set->rows.size()) || m_set->rows[index].removed)
    vb::raise(errBadBookmark, kSource, QStringLiteral("Záložka neoznačuje žádný záznam."));
  if (m_edit && m_edit->row != index) finishEdit();
  m_pos = index;
  m_bof = m_eof = false;
}

void Recordset::setBookmark(const vb::Variant& bookmark) {
  double b = 0;
  try {
    b = bookmark.toDouble();
  } catch (const vb::RuntimeError&) {
    vb::raise(errBadBookmark, kSource, QStringLiteral("Záložka neoznačuje žádný záznam."));
  }
  setBookmark(b);
}

long Recordset::RecordCount() const {
  requireOpen();
  return m_set->visibleCount;
}

void Recordset::Find(const QString& fieldName, const vb::Variant& value) {
  requireOpen();
  const int col = fields().Item(fieldName).index();
  finishEdit();
  if (isEOF() && !isBOF()) return;
  Cell wanted;
  const bool usable = encode(m_set->fields[col], value, wanted) == Refusal::None;
  const int n = static_cast<int>(m_set->rows.size());
  for (int i = m_bof ? 0 : m_pos; usable && i < n; ++i) {
    const Row& r = m_set->rows[i];
    if (r.visible() && cellMatches(r.values, col, wanted)) {
      moveTo(i);
      return;
    }
  }
  moveTo(n);
}

std::shared_ptr<Recordset> Recordset::Clone() {
  requireOpen();
  auto c = std::make_shared<Recordset>(m_conn, m_source, m_cursorType, m_lockType, m_cursorLocation, m_options);
  c->m_maxRecords = m_maxRecords;
  c->m_parameters = m_parameters;
  c->m_set = m_set;
  c->moveTo(c->nextVisible(0, 1));
  return c;
}

void Recordset::Requery(long) {
  requireOpen();
  std::shared_ptr<RowSet> set;
  openInto(set);  // on failure the old rows stay
  m_edit.reset();
  m_set = std::move(set);
  moveTo(nextVisible(0, 1));
}

// --- fields and the edit buffer --------------------------------------------------------

int Recordset::fieldCount() const {
  requireOpen();
  return static_cast<int>(m_set->fields.size());
}

int Recordset::fieldIndex(const QString& name) const {
  requireOpen();
  return m_set->fieldByName.value(name.toCaseFolded(), -1);
}

const FieldInfo& Recordset::fieldInfo(int index) const {
  requireOpen();
  return m_set->fields.at(index);
}

vb::Variant Recordset::fieldValue(int index, ValueSource source) const {
  const int row = currentIndex();
  const Row& r = m_set->rows[row];
  if (r.removed) vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Aktuální záznam byl odstraněn."));
  const FieldInfo& f = m_set->fields.at(index);
  switch (source) {
    case ValueSource::Current:
      return decode(f, m_edit && m_edit->row == row ? m_edit->values : r.values, index);
    case ValueSource::Original: return decode(f, r.originalData(), index);
    case ValueSource::Underlying: return decode(f, r.underlyingData(), index);
  }
  return vb::Variant::Null();
}

void Recordset::setFieldValue(int index, const vb::Variant& value) {
  const int row = currentIndex();
  if (m_lockType == adLockReadOnly)
    raise(errNotUpdatable, QStringLiteral("Sadu záznamů nelze upravovat (je otevřena jen pro čtení)."));
  Row& r = m_set->rows[row];
  if (r.removed || (r.status & adRecDeleted))
    vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Aktuální záznam byl odstraněn."));
  const FieldInfo& f = m_set->fields.at(index);
  Cell cell;
  switch (encode(f, value, cell)) {
    case Refusal::None: break;
    case Refusal::Conversion:
      raise(errDbFailed, QStringLiteral("Hodnotu nelze převést na typ položky '%1'.").arg(f.name));
    case Refusal::Width:
      raise(errDbFailed,
            QStringLiteral("Text je delší, než dovoluje položka '%1' (nejvýše %2 znaků).").arg(f.name).arg(f.jet.size));
  }
  if (m_edit && m_edit->row != row) finishEdit();
  if (!m_edit) {
    m_edit = std::make_unique<EditBuffer>();
    m_edit->row = row;
    m_edit->values = r.values.copy();
  }
  m_edit->values = withCell(m_edit->values, index, std::move(cell));
}

int Recordset::EditMode() const {
  requireOpen();
  if (!m_edit) return adEditNone;
  return m_edit->adding ? adEditAdd : adEditInProgress;
}

int Recordset::Status() const {
  const int row = currentIndex();
  const Row& r = m_set->rows[row];
  if (r.removed) return adRecDeleted;
  if (m_edit && m_edit->row == row && !(r.status & adRecNew)) return (r.status & ~adRecUnmodified) | adRecModified;
  return r.status;
}

void Recordset::commitEdit() {
  if (!m_edit) return;
  std::unique_ptr<EditBuffer> edit = std::move(m_edit);
  Row& r = m_set->rows[edit->row];
  if (!(r.status & adRecNew)) {
    if (!r.original) r.original = std::make_unique<RowData>(std::move(r.values));
    r.status = (r.status & ~adRecUnmodified) | adRecModified;
  }
  r.values = std::move(edit->values);
}

void Recordset::AddNew() {
  requireOpen();
  if (m_lockType == adLockReadOnly)
    raise(errNotUpdatable, QStringLiteral("Sadu záznamů nelze upravovat (je otevřena jen pro čtení)."));
  finishEdit();
  const int n = static_cast<int>(m_set->fields.size());
  Row row;
  row.values = RowData::nulls(n);
  row.original = std::make_unique<RowData>(RowData::nulls(n));
  row.status = adRecNew;
  m_set->rows.push_back(std::move(row));
  m_set->visibleCount += 1;
  auto edit = std::make_unique<EditBuffer>();
  edit->row = static_cast<int>(m_set->rows.size()) - 1;
  edit->adding = true;
  edit->previousPos = (m_bof || m_eof) ? -1 : m_pos;
  edit->values = RowData::nulls(n);
  m_pos = edit->row;
  m_bof = m_eof = false;
  m_edit = std::move(edit);
}

void Recordset::Update() {
  requireOpen();
  finishEdit();
}

void Recordset::CancelUpdate() {
  requireOpen();
  if (!m_edit) return;
  std::unique_ptr<EditBuffer> edit = std::move(m_edit);
  if (!edit->adding) return;
  Row& r = m_set->rows[edit->row];
  r.removed = true;
  m_set->visibleCount -= 1;
  if (edit->previousPos >= 0 && m_set->rows[edit->previousPos].visible()) moveTo(edit->previousPos);
  else moveTo(nextVisible(0, 1));
}

void Recordset::Delete(int affectRecords) {
  if (affectRecords != adAffectCurrent)
    vb::raise(vb::errInvalidProcedureCall, kSource, QStringLiteral("Mazat lze jen aktuální záznam."));
  const int row = currentIndex();
  if (m_lockType == adLockReadOnly)
    raise(errNotUpdatable, QStringLiteral("Sadu záznamů nelze upravovat (je otevřena jen pro čtení)."));
  if (m_edit && m_edit->row == row) m_edit.reset();
  else finishEdit();
  Row& r = m_set->rows[row];
  if (r.removed || (r.status & adRecDeleted)) return;
  if (r.status & adRecNew) {
    r.removed = true;  // never sent: nothing to tell the database
    m_set->visibleCount -= 1;
    return;
  }
  r.status = adRecDeleted;
  m_set->visibleCount -= 1;
  if (m_lockType != adLockBatchOptimistic) sendRows(adAffectCurrent);
}

// --- sending ---------------------------------------------------------------------------

void Recordset::UpdateBatch(int affectRecords) {
  requireOpen();
  if (m_lockType == adLockReadOnly)
    raise(errNotUpdatable, QStringLiteral("Sadu záznamů nelze upravovat (je otevřena jen pro čtení)."));
  commitEdit();
  sendRows(affectRecords);
}

namespace {

// Reads a row of the written table by its key into a copy of base; false when it is gone.
bool rereadRow(sqlite3* db, RowSet& s, StatementCache& cache, DbConnection& conn, const RowData& key,
               const RowData& base, RowData& out) {
  std::vector<int> idx;
  for (int c = 0; c < static_cast<int>(s.fields.size()); ++c)
    if (s.fields[c].sendable) idx.push_back(c);
  sqlite3_stmt* st = cache.get(QByteArrayLiteral("S"), [&] {
    QStringList cols, where;
    for (int c : idx) cols << quoteIdent(s.fields[c].baseColumn);
    for (int k : s.keyFields) where << quoteIdent(s.fields[k].baseColumn) + QStringLiteral(" = ?");
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(cols.join(QLatin1String(", ")), quoteIdent(s.table), where.join(QLatin1String(" AND ")));
  });
  int p = 1;
  for (int k : s.keyFields) key.bind(st, p++, k);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) conn.raiseSqlite(sqlite3_extended_errcode(db));
  std::vector<Cell> cells = base.cells();
  std::vector<RowData::Scratch> scratch;
  RowData fetched = RowData::fromStatement(st, static_cast<int>(idx.size()), scratch);
  for (size_t i = 0; i < idx.size(); ++i) cells[idx[i]] = fetched.cell(static_cast<int>(i));
  out = RowData::fromCells(cells);
  sqlite3_reset(st);
  return true;
}

}  // namespace

void Recordset::sendRows(int affectRecords) {
  RowSet& s = *m_set;
  std::vector<int> order;
  if (affectRecords == adAffectCurrent) {
    const int row = currentIndex();
    if (s.rows[row].pending()) order.push_back(row);
  } else {
    const int n = static_cast<int>(s.rows.size());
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
  conn.clearErrors();
  const bool own = conn.transactionLevel() == 0;
  if (own) conn.BeginTrans();
  // Ends the send's own transaction after a failure, keeping the failure's errors to be read.
  auto rollBackKeepingErrors = [&conn] {
    if (conn.transactionLevel() == 0) return;
    const DbErrors errors = conn.Errors();
    try {
      conn.RollbackTrans();
    } catch (...) {
    }
    if (conn.Errors().isEmpty() && !errors.isEmpty()) {
      try {
        conn.raiseError(errors.first().number, errors.first().description);
      } catch (...) {
      }
    }
  };
  bool refused = false;
  try {
    StatementCache cache(conn);
    const QString table = quoteIdent(s.table);
    for (int i : order) {
      Row& r = s.rows[i];
      r.status &= ~(adRecConcurrencyViolation | adRecDBDeleted);
      const int statusBefore = r.status;
      const RowData& orig = r.originalData();
      const char op = (r.status & adRecDeleted) ? 'D' : (r.status & adRecNew) ? 'I' : 'U';
      // The columns written (INSERT) or compared with their originals (UPDATE, DELETE).
      std::vector<int> cols;
      for (int c = 0; c < nf; ++c) {
        if (!s.fields[c].sendable) continue;
        if (op == 'I' && r.values.isNull(c)) continue;
        if (op == 'U' && r.values.same(c, orig, c)) continue;
        cols.push_back(c);
      }
      if (op == 'U' && cols.empty()) {  // nothing really changed
        s.markSent(i, statusBefore, conn.transactionLevel(), -1);
        continue;
      }
      QByteArray shape(1, op);
      for (int c : cols) shape.append(reinterpret_cast<const char*>(&c), sizeof c);
      sqlite3_stmt* st = cache.get(shape, [&] {
        QStringList names, where;
        for (int c : cols) names << quoteIdent(s.fields[c].baseColumn);
        for (int k : s.keyFields) where << quoteIdent(s.fields[k].baseColumn) + QStringLiteral(" = ?");
        for (const QString& n : std::as_const(names)) where << n + QStringLiteral(" IS ?");
        if (op == 'I') {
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
      if (op != 'I' && sqlite3_changes(db) == 0) {
        RowData fresh;
        if (rereadRow(db, s, cache, conn, orig, orig, fresh)) {
          r.underlying = std::make_unique<RowData>(std::move(fresh));
          r.status |= adRecConcurrencyViolation;
        } else {
          r.status |= adRecDBDeleted;
        }
        if (!r.original) r.original = std::make_unique<RowData>(r.values.copy());
        refused = true;
        continue;
      }
      int generatedKey = -1;
      if (op == 'I' && s.keyFields.size() == 1) {
        // An INTEGER PRIMARY KEY left empty got its number from the database.
        const int k = s.keyFields.front();
        const FieldInfo& kf = s.fields[k];
        if (r.values.isNull(k) && kf.declared && kf.jet.type == JetType::Long) {
          r.values = withCell(r.values, k, Cell::integer(sqlite3_last_insert_rowid(db)));
          generatedKey = k;
        }
      }
      s.markSent(i, statusBefore, conn.transactionLevel(), generatedKey);
    }
  } catch (...) {
    if (own) rollBackKeepingErrors();
    throw;
  }
  if (own) {
    if (refused && affectRecords != adAffectCurrent) {
      conn.RollbackTrans();
    } else {
      try {
        conn.CommitTrans();
      } catch (...) {
        // A commit that could not get the file (busy) leaves the transaction open: end it,
        // so that the records get their pending state back and nobody stays locked out.
        rollBackKeepingErrors();
        throw;
      }
    }
  }
  if (refused && affectRecords != adAffectCurrent)
    raise(errRowConflict, QStringLiteral("Záznam nelze uložit: jiný uživatel jej mezitím změnil nebo odstranil."));
}

void Recordset::Resync(int affectRecords, int resyncValues) {
  requireOpen();
  RowSet& s = *m_set;
  if (s.table.isEmpty())
    raise(errNotUpdatable, QStringLiteral("Záznamy nelze znovu načíst: výsledek dotazu neobsahuje tabulku s celým klíčem."));
  std::vector<int> rows;
  if (affectRecords == adAffectCurrent) {
    rows.push_back(currentIndex());
  } else {
    for (int i = 0; i < static_cast<int>(s.rows.size()); ++i) rows.push_back(i);
  }
  const bool all = resyncValues != adResyncUnderlyingValues;
  StatementCache cache(*m_conn);
  for (int i : rows) {
    Row& r = s.rows[i];
    if (r.removed || (r.status & adRecNew)) continue;
    if (all && m_edit && m_edit->row == i) m_edit.reset();
    RowData fresh;
    if (!rereadRow(m_conn->handle(), s, cache, *m_conn, r.originalData(), r.originalData(), fresh)) {
      Row next = r.copy();
      if (all) {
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
