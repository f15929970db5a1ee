#include "app/core/LinkPage.h"

#include "app/core/LinkRows.h"
#include "app/core/Schema.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/net/LinkProtocol.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/Variant.h"

#include <sqlite3.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace izorv::linkrows {

namespace {

enum Tag : uint8_t {
  TagNull = RawValue::Null,
  TagInt = RawValue::Whole,
  TagReal = RawValue::Real,
  TagText = RawValue::Text
};

// Reads the message from front to back; every read is checked against its end.
class Reader {
 public:
  Reader(const char* data, size_t size, size_t at = 0) : m_data(data), m_size(size), m_at(at) {}
  bool u8(uint8_t& v) {
    if (m_size - m_at < 1) return false;
    v = uint8_t(m_data[m_at++]);
    return true;
  }
  bool u16(uint16_t& v) {
    if (m_size - m_at < 2) return false;
    v = uint16_t(uint8_t(m_data[m_at]) | (uint16_t(uint8_t(m_data[m_at + 1])) << 8));
    m_at += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (m_size - m_at < 4) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(m_data[m_at + size_t(i)]);
    m_at += 4;
    return true;
  }
  bool u64(uint64_t& v) {
    if (m_size - m_at < 8) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | uint8_t(m_data[m_at + size_t(i)]);
    m_at += 8;
    return true;
  }
  bool bytes(size_t n, const char*& p) {
    if (m_size - m_at < n) return false;
    p = m_data + m_at;
    m_at += n;
    return true;
  }
  bool text(uint16_t n, QString& out) {
    const char* p = nullptr;
    if (!bytes(n, p) || Utf8Chars(p, n) < 0) return false;
    out = QString::fromUtf8(p, n);
    return true;
  }
  size_t at() const { return m_at; }
  bool atEnd() const { return m_at == m_size; }

 private:
  const char* m_data;
  size_t m_size;
  size_t m_at;
};

using Value = RawValue;

// Reads the next value; false when the message ends inside it or the tag is unknown.
inline bool readValue(Reader& r, Value& v) {
  if (!r.u8(v.kind)) return false;
  switch (v.kind) {
    case TagNull:
      return true;
    case TagInt: {
      uint64_t u = 0;
      if (!r.u64(u)) return false;
      v.whole = int64_t(u);
      return true;
    }
    case TagReal: {
      uint64_t u = 0;
      if (!r.u64(u)) return false;
      std::memcpy(&v.real, &u, 8);
      return true;
    }
    case TagText:
      return r.u32(v.bytes) && r.bytes(v.bytes, v.text);
    default:
      return false;
  }
}

// Whole numbers a column of the type may hold.
bool wholeRange(db::JetType type, int64_t& low, int64_t& high) {
  switch (type) {
    case db::JetType::Long:
      low = std::numeric_limits<int32_t>::min();
      high = std::numeric_limits<int32_t>::max();
      return true;
    case db::JetType::Short:
      low = std::numeric_limits<int16_t>::min();
      high = std::numeric_limits<int16_t>::max();
      return true;
    case db::JetType::Byte:
      low = 0;
      high = 255;
      return true;
    case db::JetType::Bit:
      low = 0;
      high = 1;
      return true;
    default:
      return false;
  }
}

// A date already in the form the data file stores ('YYYY-MM-DD'), bound as it came.
bool storedDateForm(const char* p, uint32_t n) {
  return n == 10 && p[4] == '-' && p[7] == '-' && p[0] >= '0' && p[0] <= '9' && p[9] >= '0' && p[9] <= '9' &&
         p[5] >= '0' && p[5] <= '9' && p[8] >= '0' && p[8] <= '9';
}

QString columnList(const QStringList& columns) {
  QStringList quoted;
  quoted.reserve(columns.size());
  for (const QString& c : columns) quoted << db::QuoteIdentifier(c);
  return quoted.join(QLatin1Char(','));
}

void putU16(char* p, uint16_t v) {
  p[0] = char(v & 0xff);
  p[1] = char(v >> 8);
}
void putU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xff);
}
void putU64(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = char((v >> (8 * i)) & 0xff);
}

}  // namespace

const char* ValueFault(const schema::ColumnDef& col, const Value& v) {
  if (v.kind == TagNull) return col.notNull ? "null in a required column" : nullptr;
  const db::JetType type = col.type.type;
  if (v.kind == RawValue::YesNo) {
    if (type == db::JetType::Bit) return nullptr;
    if (type == db::JetType::Text || type == db::JetType::Memo) return "not a text";
    if (type == db::JetType::DateTime) return "not a date";
    return "not a number";
  }
  switch (type) {
    case db::JetType::Text:
    case db::JetType::Memo: {
      if (v.kind != TagText) return "not a text";
      const qsizetype chars = Utf8Chars(v.text, v.bytes);
      if (chars < 0) return "text that is no UTF-8";
      if (type == db::JetType::Text && chars > col.type.size) return "text longer than the column";
      if (chars > MaxMemoChars) return "text too long";
      return nullptr;
    }
    case db::JetType::DateTime: {
      double serial = 0;
      if (v.kind != TagText || !db::parseIsoDate(std::string_view(v.text, v.bytes), serial) ||
          !vb::isDateSerial(serial))
        return "not a date";
      return nullptr;
    }
    case db::JetType::Bit:
    case db::JetType::Long:
    case db::JetType::Short:
    case db::JetType::Byte: {
      int64_t low = 0, high = 0;
      wholeRange(type, low, high);
      if (v.kind == TagInt) return v.whole < low || v.whole > high ? "number out of range" : nullptr;
      if (v.kind != TagReal) return "not a number";
      const double d = v.real;
      if (!std::isfinite(d) || std::floor(d) != d || d < double(low) || d > double(high)) return "number out of range";
      return nullptr;
    }
    case db::JetType::Currency:
      if (v.kind == TagInt)
        return std::fabs(double(v.whole)) * 10000.0 < 9.2233720368547758e18 ? nullptr : "number out of range";
      if (v.kind != TagReal || !std::isfinite(v.real)) return "not a number";
      return std::fabs(v.real) * 10000.0 < 9.2233720368547758e18 ? nullptr : "number out of range";
    case db::JetType::Single:
    case db::JetType::Double:
    case db::JetType::Decimal:
      if (v.kind == TagInt) return nullptr;
      if (v.kind != TagReal || !std::isfinite(v.real)) return "not a number";
      return nullptr;
    case db::JetType::Binary:
      return "binary values do not travel";
  }
  return "unknown column type";
}

qsizetype Utf8Chars(const char* text, size_t bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = s + bytes;
  qsizetype chars = 0;
  while (s < end) {
    // Eight plain ASCII bytes at once.
    if (end - s >= 8) {
      uint64_t word;
      std::memcpy(&word, s, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        s += 8;
        chars += 8;
        continue;
      }
    }
    const unsigned char c = *s;
    if (c < 0x80) {
      ++s;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (end - s < 2 || (s[1] & 0xC0) != 0x80) return -1;
      s += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (end - s < 3 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80) return -1;
      if (c == 0xE0 && s[1] < 0xA0) return -1;   // overlong
      if (c == 0xED && s[1] >= 0xA0) return -1;  // a surrogate
      s += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (end - s < 4 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80) return -1;
      if (c == 0xF0 && s[1] < 0x90) return -1;   // overlong
      if (c == 0xF4 && s[1] >= 0x90) return -1;  // above U+10FFFF
      s += 4;
    } else {
      return -1;
    }
    ++chars;
  }
  return chars;
}

// ----- writing -------------------------------------------------------------------------

PageWriter::PageWriter(qint64 seq, uint8_t flags, const QString& table, const QStringList& columns) {
  m_out.reserve(64 * 1024);
  net::writeBinaryHead(m_out, seq);
  m_out.append(char(flags));
  auto name = [this](const QString& text) {
    const QByteArray utf8 = text.toUtf8().left(0xffff);
    char len[2];
    putU16(len, uint16_t(utf8.size()));
    m_out.append(len, 2);
    m_out.append(utf8);
  };
  name(table);
  char count[4];
  putU16(count, uint16_t(std::min<qsizetype>(columns.size(), 0xffff)));
  m_out.append(count, 2);
  for (const QString& c : columns) name(c);
  m_columns = int(columns.size());
  m_rowCountAt = m_out.size();
  putU32(count, 0);
  m_out.append(count, 4);
  m_used = m_out.size();
}

char* PageWriter::grow(size_t bytes) {
  if (m_used + qsizetype(bytes) > m_out.size()) m_out.resize(std::max(m_out.size() * 2, m_used + qsizetype(bytes)));
  char* p = m_out.data() + m_used;
  m_used += qsizetype(bytes);
  return p;
}

void PageWriter::addRow(sqlite3_stmt* stmt, int firstColumn) {
  for (int i = 0; i < m_columns; ++i) {
    const int c = firstColumn + i;
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_NULL:
        *grow(1) = char(TagNull);
        break;
      case SQLITE_INTEGER: {
        char* p = grow(9);
        p[0] = char(TagInt);
        putU64(p + 1, uint64_t(sqlite3_column_int64(stmt, c)));
        break;
      }
      case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(stmt, c);
        uint64_t u = 0;
        std::memcpy(&u, &d, 8);
        char* p = grow(9);
        p[0] = char(TagReal);
        putU64(p + 1, u);
        break;
      }
      default: {
        // Texts (and anything else, read as its text): the bytes SQLite holds.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        const int n = sqlite3_column_bytes(stmt, c);
        char* p = grow(5 + size_t(n));
        p[0] = char(TagText);
        putU32(p + 1, uint32_t(n));
        if (n > 0) std::memcpy(p + 5, text, size_t(n));
        break;
      }
    }
  }
  ++m_rows;
}

QByteArray PageWriter::take() {
  m_out.resize(m_used);
  putU32(m_out.data() + m_rowCountAt, uint32_t(m_rows));
  return std::move(m_out);
}

// ----- reading -------------------------------------------------------------------------

bool Page::parse(const QByteArray& message, QString* fault) {
  auto refuse = [fault](const char* why) {
    if (fault) *fault = QString::fromLatin1(why);
    return false;
  };
  m_data = message.constData();
  m_size = size_t(message.size());
  m_checked = false;
  m_defs.clear();
  m_columns.clear();
  if (!net::readBinaryHead(message, m_seq)) return refuse("a binary message without the page's head");
  Reader r(m_data, m_size, net::LinkBinaryHeadBytes);
  uint16_t n = 0;
  if (!r.u8(m_flags) || (m_flags & ~PageFirst) != 0) return refuse("a page with unknown flags");
  if (!r.u16(n) || !r.text(n, m_table)) return refuse("a page whose table name is cut or no UTF-8");
  uint16_t columns = 0;
  if (!r.u16(columns)) return refuse("a page cut in its columns");
  for (int i = 0; i < columns; ++i) {
    QString name;
    if (!r.u16(n) || !r.text(n, name)) return refuse("a page whose column name is cut or no UTF-8");
    m_columns << name;
  }
  if (!r.u32(m_rowCount)) return refuse("a page cut before its rows");
  // Every value takes at least its tag: a count the message cannot hold is refused at once.
  if (columns > 0 && uint64_t(m_rowCount) * columns > m_size - r.at())
    return refuse("a page with more rows than bytes");
  if (columns == 0 && m_rowCount > 0) return refuse("a page with rows but no columns");
  m_rowsAt = r.at();
  return true;
}

QString CheckPage(Page& page, const QString& expectedTable) {
  page.m_checked = false;
  page.m_defs.clear();
  const QString& table = page.m_table;
  if (!IsLinkTable(table)) return QStringLiteral("the table '%1' does not travel").arg(table.left(40));
  if (!expectedTable.isEmpty() && table.compare(expectedTable, Qt::CaseInsensitive) != 0)
    return QStringLiteral("the table '%1' where '%2' was due").arg(table.left(40), expectedTable);
  const schema::TableDef* def = schema::findTable(table);
  if (!def) return QStringLiteral("the table '%1' is unknown").arg(table.left(40));
  QList<const schema::ColumnDef*> defs;
  for (const QString& c : page.m_columns) {
    const schema::ColumnDef* col = def->column(c);
    if (!col) return QStringLiteral("an unknown column of %1").arg(table);
    if (defs.contains(col)) return QStringLiteral("a column of %1 named twice").arg(table);
    defs << col;
  }
  for (const schema::ColumnDef& col : def->columns)
    if (col.notNull && !col.rowId && !defs.contains(&col))
      return QStringLiteral("the required column %1.%2 is missing").arg(table, col.name);
  Reader r(page.m_data, page.m_size, page.m_rowsAt);
  const int n = int(defs.size());
  Value v;
  for (uint32_t row = 0; row < page.m_rowCount; ++row) {
    for (int i = 0; i < n; ++i) {
      if (!readValue(r, v)) return QStringLiteral("row %1 of %2 is cut or holds an unknown value").arg(row).arg(table);
      if (const char* fault = ValueFault(*defs[i], v))
        return QStringLiteral("%1.%2: %3").arg(table, defs[i]->name, QLatin1String(fault));
    }
  }
  if (!r.atEnd()) return QStringLiteral("bytes after the last row of %1").arg(table);
  page.m_defs = std::move(defs);
  page.m_checked = true;
  return QString();
}

// ----- writing into the data file ------------------------------------------------------

PageInserter::~PageInserter() { sqlite3_finalize(m_stmt); }

void PageInserter::insert(const Page& page) {
  if (!page.m_checked) m_conn.raiseError(db::errDbFailed, QStringLiteral("An unchecked page is not written."));
  if (!m_stmt || page.m_table != m_table || page.m_columns != m_columns) {
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_stmt = m_conn.prepareOne(QStringLiteral("INSERT INTO ") + db::QuoteIdentifier(page.m_table) + QLatin1Char('(') +
                               columnList(page.m_columns) + QStringLiteral(") VALUES (") +
                               QStringList(page.m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                               QLatin1Char(')'));
    m_table = page.m_table;
    m_columns = page.m_columns;
  }
  QList<db::JetType> types;
  for (const schema::ColumnDef* d : page.m_defs) types << d->type.type;
  const int n = int(types.size());
  Reader r(page.m_data, page.m_size, page.m_rowsAt);
  Value v;
  for (uint32_t row = 0; row < page.m_rowCount; ++row) {
    for (int i = 0; i < n; ++i) {
      readValue(r, v);  // the check has read the same bytes
      int rc = SQLITE_OK;
      if (v.kind == TagNull) {
        rc = sqlite3_bind_null(m_stmt, i + 1);
      } else {
        switch (types[i]) {
          case db::JetType::Text:
          case db::JetType::Memo:
            rc = sqlite3_bind_text64(m_stmt, i + 1, v.text, v.bytes, SQLITE_STATIC, SQLITE_UTF8);
            break;
          case db::JetType::DateTime:
            if (storedDateForm(v.text, v.bytes)) {
              rc = sqlite3_bind_text64(m_stmt, i + 1, v.text, v.bytes, SQLITE_STATIC, SQLITE_UTF8);
            } else {
              double serial = 0;
              db::parseIsoDate(std::string_view(v.text, v.bytes), serial);
              rc = db::bindVariant(m_stmt, i + 1, vb::Variant::Date(serial));
            }
            break;
          case db::JetType::Bit:
          case db::JetType::Long:
          case db::JetType::Short:
          case db::JetType::Byte:
            rc = sqlite3_bind_int64(m_stmt, i + 1, v.kind == TagInt ? v.whole : int64_t(v.real));
            break;
          case db::JetType::Currency: {
            const double d = v.kind == TagInt ? double(v.whole) : v.real;
            rc = sqlite3_bind_double(m_stmt, i + 1, vb::RoundHalfEven(d * 10000.0) / 10000.0);
            break;
          }
          default:
            rc = sqlite3_bind_double(m_stmt, i + 1, v.kind == TagInt ? double(v.whole) : v.real);
            break;
        }
      }
      if (rc != SQLITE_OK) m_conn.raiseSqlite(rc);
    }
    const int rc = sqlite3_step(m_stmt);
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE) m_conn.raiseSqlite(rc);
  }
  sqlite3_clear_bindings(m_stmt);
}

}  // namespace izorv::linkrows
