#pragma once
// Inside the recordset (not for other callers): the rows a recordset and its clones share,
// each kept compactly in the form the database stores it, and the conversions between
// that stored form and the runtime's values.

#include "platform/db/DbConnection.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace db {

// The source named in the recordset's own errors.
inline QString recordsetErrorSource() { return QStringLiteral("iZorv.Recordset"); }

namespace store {

enum Kind : uint32_t { kNull = 0, kInt = 1, kReal = 2, kText = 3, kBlob = 4 };

// One stored value, seen where it lies (a row, a statement's column, a cell): numbers
// inline, texts (UTF-8) and blobs by pointer.
struct Stored {
  Kind kind = kNull;
  uint32_t length = 0;          // bytes of a text or blob
  const char* bytes = nullptr;  // a text's or blob's bytes
  int64_t bits = 0;             // an integer, or a real's bits

  static Stored integer(int64_t v) { return {kInt, 0, nullptr, v}; }
  static Stored real(double v) {
    Stored s{kReal, 0, nullptr, 0};
    std::memcpy(&s.bits, &v, 8);
    return s;
  }
  bool isNumber() const { return kind == kInt || kind == kReal; }
  int64_t intValue() const { return bits; }
  double realValue() const {
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  double number() const { return kind == kInt ? static_cast<double>(bits) : realValue(); }
  QString text() const { return QString::fromUtf8(bytes, length); }
  // Bytes it takes in a row.
  uint32_t size() const { return isNumber() ? 8 : (kind == kNull ? 0 : length); }
  bool sameAs(const Stored& o) const {
    if (kind != o.kind) return false;
    if (isNumber()) return bits == o.bits;
    return length == o.length && (length == 0 || std::memcmp(bytes, o.bytes, length) == 0);
  }
  int bind(sqlite3_stmt* st, int param) const;
};

// A column of a statement's current row (valid until the statement moves on).
Stored columnValue(sqlite3_stmt* st, int column);

// A value that owns its bytes (a value being written).
struct Cell {
  Kind kind = kNull;
  int64_t bits = 0;
  QByteArray bytes;

  static Cell null() { return {}; }
  static Cell integer(int64_t v) { return {kInt, v, {}}; }
  static Cell real(double v) {
    Cell c{kReal, 0, {}};
    std::memcpy(&c.bits, &v, 8);
    return c;
  }
  static Cell text(const QString& s) { return {kText, 0, s.toUtf8()}; }
  static Cell blob(QByteArray b) { return {kBlob, 0, std::move(b)}; }
  Stored stored() const {
    if (kind == kText || kind == kBlob) return {kind, static_cast<uint32_t>(bytes.size()), bytes.constData(), 0};
    return {kind, 0, nullptr, bits};
  }
};

// A row's values in one block:
//   uint32 n | uint32 entry[0..n] | payload
// entry[i] = kind << 29 | offset of value i in the payload; entry[n] = end of the payload.
// Integers and reals take 8 bytes, texts and blobs their length, Null nothing.
class RowData {
 public:
  RowData() = default;
  ~RowData() { std::free(m_p); }
  RowData(RowData&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  RowData& operator=(RowData&& o) noexcept {
    if (this != &o) {
      std::free(m_p);
      m_p = std::exchange(o.m_p, nullptr);
    }
    return *this;
  }
  RowData(const RowData&) = delete;
  RowData& operator=(const RowData&) = delete;

  // A row of these values.
  static RowData fromStored(const Stored* values, int n);
  // The current row of a statement's first n columns; scratch is reused between rows.
  static RowData fromStatement(sqlite3_stmt* st, int n, std::vector<Stored>& scratch);
  static RowData nulls(int n);
  // This row with some of its values replaced (field index, new value), in one pass.
  RowData with(const std::vector<std::pair<int, Cell>>& changes) const;
  RowData copy() const;

  int count() const { return m_p ? static_cast<int>(m_p[0]) : 0; }
  Stored at(int i) const {
    const Kind k = kind(i);
    const char* p = payload() + (m_p[1 + i] & kOffsetMask);
    if (k == kInt || k == kReal) {
      Stored s{k, 0, nullptr, 0};
      std::memcpy(&s.bits, p, 8);
      return s;
    }
    return {k, length(i), p, 0};
  }
  Kind kind(int i) const { return static_cast<Kind>(m_p[1 + i] >> 29); }
  bool isNull(int i) const { return kind(i) == kNull; }
  // The same stored value (type and content).
  bool same(int i, const RowData& o, int j) const { return at(i).sameAs(o.at(j)); }
  int bind(sqlite3_stmt* st, int param, int i) const { return at(i).bind(st, param); }

 private:
  static constexpr uint32_t kOffsetMask = (1u << 29) - 1;
  uint32_t length(int i) const { return (m_p[2 + i] & kOffsetMask) - (m_p[1 + i] & kOffsetMask); }
  size_t byteSize() const { return sizeof(uint32_t) * (2 + count()) + m_p[1 + count()]; }
  void allocate(int n, uint64_t payloadBytes);
  char* payload() const { return reinterpret_cast<char*>(m_p + 2 + m_p[0]); }

  uint32_t* m_p = nullptr;
};

// One record of the rowset.
struct Row {
  RowData values;
  std::unique_ptr<RowData> original;    // null: the same as values
  std::unique_ptr<RowData> underlying;  // null: the same as the original
  int status = adRecUnmodified;
  bool removed = false;  // left the rowset (sent deletion, dropped new record)

  const RowData& originalData() const { return original ? *original : values; }
  const RowData& underlyingData() const { return underlying ? *underlying : originalData(); }
  bool visible() const { return !removed && !(status & adRecDeleted); }
  bool pending() const { return !removed && (status & (adRecNew | adRecModified | adRecDeleted)); }
  Row copy() const;
};

// ---- stored form <-> runtime values -----------------------------------------------------

// A stored value as the runtime value of the field's declared type (see Field.h).
vb::Variant decode(const FieldInfo& f, const Stored& v);

enum class Refusal { None, Conversion, Width };
// Converts a value to a column's stored form. Empty and Null become NULL.
Refusal encode(const FieldInfo& f, const vb::Variant& v, Cell& out);

// Equality for Find: numbers by value, texts without regard to case.
bool matches(const Stored& v, const Cell& wanted);

}  // namespace store

// The rows that a recordset and its clones share.
struct RowSet {
  std::vector<FieldInfo> fields;
  QHash<QString, int> fieldByName;  // case-folded name -> first field of that name
  std::vector<store::Row> rows;     // bookmark = index + 1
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
    std::unique_ptr<store::RowData> original;
    std::unique_ptr<store::RowData> underlying;
    int generatedKey = -1;  // field that got its number from the database
  };
  std::shared_ptr<DbConnection> conn;
  int listenerId = 0;
  std::map<int, std::vector<SentRow>> provisional;

  ~RowSet();

  void setRow(int index, store::Row&& row);
  // Marks a row sent: it keeps its values; its status becomes "unmodified" (or it leaves
  // the rowset, for a deletion) until the transaction it was written in ends.
  void markSent(int index, int statusBefore, int level, int generatedKey);

 private:
  void giveBack(SentRow&& sent);
  void transactionEnded(TransactionEnd end, int level);
};

// An open edit of one record: the values assigned so far, over the record's own.
struct Recordset::EditBuffer {
  int row = -1;
  bool adding = false;
  int previousPos = -1;                              // the record current before AddNew
  std::vector<std::pair<int, store::Cell>> changes;  // field index -> value, one entry per field

  const store::Cell* changed(int field) const {
    for (const auto& [index, cell] : changes)
      if (index == field) return &cell;
    return nullptr;
  }
  void assign(int field, store::Cell cell) {
    for (auto& [index, old] : changes)
      if (index == field) {
        old = std::move(cell);
        return;
      }
    changes.emplace_back(field, std::move(cell));
  }
};

}  // namespace db
