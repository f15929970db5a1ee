/*
 * Carries rows of the linked tables as JSON pages and writes them into the data file. PageWriter
 * builds a message {"seq":…,"ok":true,"page":{"first":…,"table":…,"columns":[…],"rows":[[…],…]}}
 * from the rows of a prepared SQLite statement. Page::parse reads such a message through
 * PageReader into a flat list of RawValue, row after row. CheckPage then matches the table and
 * columns against the schema (TravellingColumns) and each value against its column (ValueFault);
 * only a page that passed is written by PageInserter::insert, which keeps its INSERT statement for
 * the following pages of the same table and columns. Texts without escapes point into the parsed
 * message, so the message must stay alive as long as the page's values are used.
 */
#include "app/core/LinkPage.h"

#include "app/core/LinkRows.h"
#include "app/core/Schema.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/Variant.h"

#include <sqlite3.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace izorv::linkrows {

namespace {

// Whole numbers a column of the type may hold.
bool wholeRange(db::JetType type, int64_t& low, int64_t& high) {
  // False for every type that is not a whole-number type, leaving low and high untouched. Bit
  // counts as the whole numbers 0 and 1.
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
  // Tests only the length, the two dashes and the digits at positions 0, 5, 8 and 9. insert calls
  // it on values that ValueFault has already accepted as dates; any other accepted form is
  // converted to a date serial there.
  return n == 10 && p[4] == '-' && p[7] == '-' && p[0] >= '0' && p[0] <= '9' && p[9] >= '0' && p[9] <= '9' &&
         p[5] >= '0' && p[5] <= '9' && p[8] >= '0' && p[8] <= '9';
}

// Each name is quoted as an identifier and the names are joined by commas, for example a, b →
// "a","b".
QString columnList(const QStringList& columns) {
  QStringList quoted;
  quoted.reserve(columns.size());
  for (const QString& c : columns) quoted << db::QuoteIdentifier(c);
  return quoted.join(QLatin1Char(','));
}

// The length of the UTF-8 sequence at p (its first byte not ASCII); 0 when it is no valid
// UTF-8 (overlong forms, surrogates, code points above U+10FFFF, cut sequences).
inline int utf8Sequence(const unsigned char* s, const unsigned char* end) {
  // Lead bytes C2..DF start two bytes, E0..EF three and F0..F4 four; every following byte must
  // have the form 10xxxxxx. Lead bytes 80..C1 and F5..FF give 0. For example, C3 A9 (é) gives 2,
  // while E0 followed by 80..9F, ED followed by A0..BF, F0 followed by 80..8F and F4 followed by
  // 90 or more give 0.
  const unsigned char c = *s;
  if (c >= 0xC2 && c <= 0xDF) return end - s >= 2 && (s[1] & 0xC0) == 0x80 ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (end - s < 3 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && s[1] < 0xA0) return 0;   // overlong
    if (c == 0xED && s[1] >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (end - s < 4 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80) return 0;
    if (c == 0xF0 && s[1] < 0x90) return 0;   // overlong
    if (c == 0xF4 && s[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// kOnes repeats 0x01 and kHigh repeats 0x80 in each of eight bytes, so that eight bytes can be
// tested with single word operations.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;

// Whether any of eight bytes is a quote, a backslash, a control character or not ASCII.
inline bool plainWord(uint64_t w) {
  // XOR with the repeated quote or backslash turns a matching byte into 0, and (x − 0x01…) & ~x
  // sets a byte's high bit when some byte is 0. Likewise (w − 0x20…) & ~w flags a byte below 0x20,
  // and w itself flags a byte of 0x80 or more. The result is true only when no flag is set; a
  // false answer just sends the bytes to the byte-by-byte checks in string.
  const uint64_t quote = w ^ (kOnes * '"');
  const uint64_t backslash = w ^ (kOnes * '\\');
  const uint64_t special =
      ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((w - kOnes * 0x20) & ~w) | w;
  return (special & kHigh) == 0;
}

// Accepts both letter cases; −1 for any other character.
inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The caller passes code points up to U+10FFFF only: a surrogate pair combines to at most that.
// For example, U+00E9 gives C3 A9 and U+1F600 gives F0 9F 98 80.
inline char* putUtf8(char* out, uint32_t cp) {
  if (cp < 0x80) {
    *out++ = char(cp);
  } else if (cp < 0x800) {
    *out++ = char(0xC0 | (cp >> 6));
    *out++ = char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = char(0xE0 | (cp >> 12));
    *out++ = char(0x80 | ((cp >> 6) & 0x3F));
    *out++ = char(0x80 | (cp & 0x3F));
  } else {
    *out++ = char(0xF0 | (cp >> 18));
    *out++ = char(0x80 | ((cp >> 12) & 0x3F));
    *out++ = char(0x80 | ((cp >> 6) & 0x3F));
    *out++ = char(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

// Reads a page's JSON from front to back; every step is checked against the end.
class PageReader {
 public:
  PageReader(Page& page, const char* data, size_t size) : m_page(page), m_p(data), m_end(data + size) {}

  // Reads the message object: seq and page are required, ok is optional but must be true when
  // present, and each key may appear once, in any order. Unknown keys are refused. After the
  // object only whitespace may follow. The answer is nullptr, or a fixed text naming the first
  // fault.
  const char* read() {
    bool seq = false, ok = false, page = false;
    const char* fault = object("a message that is no JSON object", "a key that is no text", "a key without its value",
                               "a message object without its end", [&](const RawValue& key) -> const char* {
                                 if (is(key, "seq")) {
                                   if (seq) return "the key seq twice";
                                   seq = true;
                                   RawValue v;
                                   // scalar sets m_fault on every false it returns, so that text
                                   // is passed on.
                                   if (!scalar(v)) return m_fault;
                                   if (v.kind != RawValue::Whole) return "a seq that is no whole number";
                                   // Any 64-bit whole number is taken as seq, negative ones
                                   // included.
                                   m_page.m_seq = v.whole;
                                   return nullptr;
                                 }
                                 if (is(key, "ok")) {
                                   if (ok) return "the key ok twice";
                                   ok = true;
                                   RawValue v;
                                   if (!scalar(v)) return m_fault;
                                   if (v.kind != RawValue::YesNo || v.whole != 1) return "a page that is not ok";
                                   return nullptr;
                                 }
                                 if (is(key, "page")) {
                                   if (page) return "the key page twice";
                                   page = true;
                                   return readPage();
                                 }
                                 return "an unknown key in the message";
                               });
    if (fault) return fault;
    if (!seq || !page) return "a message without its seq or page";
    space();
    if (m_p != m_end) return "bytes after the message";
    return nullptr;
  }

 private:
  // Reads an object member by member: after each key and its colon, member(key) reads the
  // value and answers its fault or nullptr. The other texts name the object's own faults.
  template <class Member>
  const char* object(const char* noObject, const char* keyNoText, const char* keyNoValue, const char* noEnd,
                     Member&& member) {
    // {} is accepted with no members. After a comma a key must follow, so a trailing comma is
    // refused as a key that is no text.
    if (!lit('{')) return noObject;
    if (lit('}')) return nullptr;
    do {
      RawValue key;
      if (!string(key)) return m_fault ? m_fault : keyNoText;
      if (!lit(':')) return keyNoValue;
      if (const char* fault = member(key)) return fault;
    } while (lit(','));
    return lit('}') ? nullptr : noEnd;
  }

  // Reads a list item by item: item() reads one and answers its fault or nullptr.
  template <class Item>
  const char* list(const char* noList, const char* noEnd, Item&& item) {
    // [] is accepted with no items; after a comma an item must follow.
    if (!lit('[')) return noList;
    if (lit(']')) return nullptr;
    do {
      if (const char* fault = item()) return fault;
    } while (lit(','));
    return lit(']') ? nullptr : noEnd;
  }

  // All four keys are required, and columns may come before or after rows, because the widths are
  // compared only once the page object has been read. m_columns keeps appending, so it relies on
  // Page::parse having cleared it.
  const char* readPage() {
    bool first = false, table = false, columns = false, rows = false;
    m_page.m_flags = 0;
    const char* fault =
        object("a page that is no object", "a key of the page that is no text", "a key of the page without its value",
               "a page object without its end", [&](const RawValue& key) -> const char* {
                 if (is(key, "first")) {
                   if (first) return "the key first twice";
                   first = true;
                   RawValue v;
                   if (!scalar(v)) return m_fault;
                   if (v.kind != RawValue::YesNo) return "a mark of the first page that is no yes/no";
                   // true sets PageFirst; false leaves the flags 0.
                   m_page.m_flags = v.whole ? PageFirst : 0;
                   return nullptr;
                 }
                 if (is(key, "table")) {
                   if (table) return "the key table twice";
                   table = true;
                   RawValue v;
                   if (!string(v)) return m_fault ? m_fault : "a table name that is no text";
                   m_page.m_table = QString::fromUtf8(v.text, qsizetype(v.bytes));
                   return nullptr;
                 }
                 if (is(key, "columns")) {
                   if (columns) return "the key columns twice";
                   columns = true;
                   return list("columns that are no list", "a list of columns without its end", [&]() -> const char* {
                     RawValue v;
                     if (!string(v)) return m_fault ? m_fault : "a column name that is no text";
                     m_page.m_columns << QString::fromUtf8(v.text, qsizetype(v.bytes));
                     return nullptr;
                   });
                 }
                 if (is(key, "rows")) {
                   if (rows) return "the key rows twice";
                   rows = true;
                   return readRows();
                 }
                 return "an unknown key in the page";
               });
    if (fault) return fault;
    if (!first || !table || !columns || !rows) return "a page without its mark, table, columns or rows";
    // With no rows the width check is skipped, so "rows":[] is accepted with any number of
    // columns.
    if (m_page.m_rowCount > 0 && m_width != size_t(m_page.m_columns.size()))
      return "rows that are not as wide as the columns";
    return nullptr;
  }

  // Values are appended row after row, so the value of row r and column i sits at r × width + i.
  // The first row sets m_width, and every later row must match it; an empty row [] gives width 0.
  const char* readRows() {
    std::vector<RawValue>& values = m_page.m_values;
    uint32_t count = 0;
    const char* fault = list("rows that are no list", "rows without their end", [&]() -> const char* {
      const size_t start = values.size();
      const char* rowFault = list("a row that is no list", "a row without its end", [&]() -> const char* {
        // The limit is tested before a value is added, so values never holds more than
        // MaxPageValues.
        if (values.size() >= MaxPageValues) return "a page with more values than a page may hold";
        RawValue& v = values.emplace_back();
        return scalar(v) ? nullptr : m_fault;
      });
      if (rowFault) return rowFault;
      const size_t width = values.size() - start;
      if (count == 0)
        m_width = width;
      else if (width != m_width)
        return "rows that are not as wide as the columns";
      // count wraps to 0 after 2^32 − 1 rows, which is refused instead of being stored as 0 rows.
      if (++count == 0) return "too many rows";
      return nullptr;
    });
    if (fault) return fault;
    m_page.m_rowCount = count;
    return nullptr;
  }

  // Skips exactly JSON's four whitespace characters: space, LF, CR and TAB.
  void space() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
  }
  // Skips whitespace, then consumes c when it is next; otherwise the cursor stays after the
  // whitespace.
  bool lit(char c) {
    space();
    if (m_p != m_end && *m_p == c) {
      ++m_p;
      return true;
    }
    return false;
  }
  // Keys compare byte for byte and case-sensitively; an escaped key is compared in its decoded
  // form.
  static bool is(const RawValue& key, std::string_view name) {
    return key.kind == RawValue::Text && std::string_view(key.text, key.bytes) == name;
  }
  // Keeps the first reason and returns false, so that a parsing function can give up in one
  // statement.
  bool refuse(const char* why) {
    m_fault = why;
    return false;
  }

  // A value of a row: null, true, false, a number or a text.
  bool scalar(RawValue& v) {
    space();
    if (m_p == m_end) return refuse("a message cut before a value");
    const char c = *m_p;
    // After an opening quote, string sets its own fault on each failure; the extra refuse applies
    // only to a false without one.
    if (c == '"') return string(v) || (m_fault ? false : refuse("a text without its end"));
    if (c == '-' || (c >= '0' && c <= '9')) return number(v);
    auto word = [this](std::string_view w) {
      if (size_t(m_end - m_p) < w.size() || std::memcmp(m_p, w.data(), w.size()) != 0) return false;
      m_p += w.size();
      return true;
    };
    if (word("null")) {
      v.kind = RawValue::Null;
      return true;
    }
    if (word("true") || word("false")) {
      v.kind = RawValue::YesNo;
      // After "true" the last two bytes are 'u','e', and after "false" they are 's','e', so the
      // 'u' tells the two apart.
      v.whole = m_p[-1] == 'e' && m_p[-2] == 'u' ? 1 : 0;
      return true;
    }
    if (c == '[' || c == '{') return refuse("a list or an object where a value is due");
    return refuse("a value that is no JSON");
  }

  // Follows JSON's number grammar: an optional minus, 0 or digits not led by 0, then an optional
  // fraction and an optional exponent. Without a fraction or exponent the number is a Whole read
  // into int64 (−0 gives 0); with either it is a Real. For example, "-7" gives Whole −7, "12.50"
  // gives Real 12.5 and "1e2" gives Real 100. In "012" only the 0 is taken, and the 12 that
  // follows fails in the caller.
  bool number(RawValue& v) {
    const char* start = m_p;
    bool real = false;
    auto digits = [this] {
      const char* s = m_p;
      while (m_p != m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
      return m_p != s;
    };
    if (*m_p == '-') ++m_p;
    if (m_p == m_end) return refuse("a number cut short");
    if (*m_p == '0') {
      ++m_p;
    } else if (!digits()) {
      return refuse("a number that is no JSON");
    }
    if (m_p != m_end && *m_p == '.') {
      ++m_p;
      real = true;
      if (!digits()) return refuse("a number that is no JSON");
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
      ++m_p;
      real = true;
      if (m_p != m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
      if (!digits()) return refuse("a number that is no JSON");
    }
    if (!real) {
      v.kind = RawValue::Whole;
      const auto r = std::from_chars(start, m_p, v.whole);
      if (r.ec != std::errc() || r.ptr != m_p) return refuse("a whole number beyond 64 bits");
      return true;
    }
    v.kind = RawValue::Real;
    const auto r = std::from_chars(start, m_p, v.real);
    // from_chars reports a result that does not fit a double, such as 1e400, as an error, which is
    // refused here.
    if (r.ec != std::errc() || r.ptr != m_p || !std::isfinite(v.real)) return refuse("a number out of range");
    return true;
  }

  // A text, its opening quote next. Without escapes it is a view into the message; with
  // them it is decoded into the page's buffers. Characters are counted on the way.
  bool string(RawValue& v) {
    space();
    if (m_p == m_end || *m_p != '"') return false;
    ++m_p;
    const auto* s = reinterpret_cast<const unsigned char*>(m_p);
    const auto* end = reinterpret_cast<const unsigned char*>(m_end);
    const unsigned char* start = s;
    int64_t chars = 0;
    bool escaped = false;
    for (;;) {
      while (end - s >= 8) {
        uint64_t w;
        std::memcpy(&w, s, 8);
        if (!plainWord(w)) break;
        s += 8;
        chars += 8;
      }
      if (s == end) return refuse("a text without its end");
      const unsigned char c = *s;
      if (c == '"') break;
      // JSON allows no raw byte below 0x20 inside a text; such bytes must be escaped.
      if (c < 0x20) return refuse("a control character in a text");
      if (c < 0x80 && c != '\\') {
        ++s;
        ++chars;
        continue;
      }
      if (c >= 0x80) {
        const int n = utf8Sequence(s, end);
        if (n == 0) return refuse("a text that is no UTF-8");
        s += n;
        ++chars;
        continue;
      }
      // An escape.
      escaped = true;
      if (end - s < 2) return refuse("a text without its end");
      switch (s[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          s += 2;
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!hex4(s + 2, end, cp)) return refuse("an escape \\u without four hex digits");
          s += 6;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return refuse("a lone surrogate in a text");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (end - s < 6 || s[0] != '\\' || s[1] != 'u' || !hex4(s + 2, end, low) || low < 0xDC00 || low > 0xDFFF)
              return refuse("a lone surrogate in a text");
            s += 6;
          }
          break;
        }
        default:
          return refuse("an unknown escape in a text");
      }
      ++chars;
    }
    const size_t bytes = size_t(s - start);
    m_p = reinterpret_cast<const char*>(s + 1);
    // The cursor is already past the closing quote, but the text is refused because bytes must fit
    // in 32 bits.
    if (bytes > std::numeric_limits<uint32_t>::max()) return refuse("a text too long");
    v.kind = RawValue::Text;
    // −1 marks a count that does not fit; ValueFault then counts again with Utf8Chars.
    v.chars = chars > std::numeric_limits<int32_t>::max() ? -1 : int32_t(chars);
    // No copy is made: the value points into the message bytes that were passed to parse.
    if (!escaped) {
      v.text = reinterpret_cast<const char*>(start);
      v.bytes = uint32_t(bytes);
      return true;
    }
    char* out = buffer(bytes);
    char* o = out;
    for (const unsigned char* p = start; p < s;) {
      if (*p != '\\') {
        *o++ = char(*p++);
        continue;
      }
      switch (p[1]) {
        case 'b':
          *o++ = '\b';
          break;
        case 'f':
          *o++ = '\f';
          break;
        case 'n':
          *o++ = '\n';
          break;
        case 'r':
          *o++ = '\r';
          break;
        case 't':
          *o++ = '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          // The first pass already checked every escape, so the results of hex4 are not tested
          // again.
          hex4(p + 2, end, cp);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            hex4(p + 8, end, low);
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            p += 6;
          }
          o = putUtf8(o, cp);
          p += 6;
          continue;
        }
        default:
          *o++ = char(p[1]);
      }
      p += 2;
    }
    v.text = out;
    v.bytes = uint32_t(o - out);
    giveBack(bytes - size_t(o - out));
    return true;
  }

  // Requires exactly four hex digits before end; cp is built from the most significant digit down.
  static bool hex4(const unsigned char* p, const unsigned char* end, uint32_t& cp) {
    if (end - p < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(char(p[i]));
      if (d < 0) return false;
      cp = (cp << 4) | uint32_t(d);
    }
    return true;
  }

  // Room for a decoded text (never longer than its escaped form) in the page's buffers.
  char* buffer(size_t bytes) {
    constexpr size_t kBlock = 64 * 1024;
    if (bytes > m_page.m_bufferLeft) {
      const size_t size = std::max(bytes, kBlock);
      m_page.m_buffers.push_back(std::make_unique<char[]>(size));
      m_page.m_bufferLeft = size;
      m_bufferAt = m_page.m_buffers.back().get();
    }
    char* p = m_bufferAt;
    m_bufferAt += bytes;
    m_page.m_bufferLeft -= bytes;
    return p;
  }
  // Valid only for the tail of the latest buffer call, as string uses it.
  void giveBack(size_t bytes) {
    m_bufferAt -= bytes;
    m_page.m_bufferLeft += bytes;
  }

  Page& m_page;
  const char* m_p;
  const char* m_end;
  // The reason for the latest refusal; the parsing functions return it upward.
  const char* m_fault = nullptr;
  // The width of the first row, which readRows and readPage compare against.
  size_t m_width = 0;
  char* m_bufferAt = nullptr;
};

// Null is refused only in a required column, and true/false only fit Bit. A text fits Text and
// Memo when its character count (not its bytes) fits, and it fits DateTime when parseIsoDate and
// isDateSerial accept it. A whole-number column takes a Real only when it is integral and in
// range: 3.0 fits Short, while 3.5 and 70000 do not. Single, Double and Decimal take any finite
// number. A text is refused by every numeric column.
const char* ValueFault(const schema::ColumnDef& col, const RawValue& v) {
  if (v.kind == RawValue::Null) return col.notNull ? "null in a required column" : nullptr;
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
      if (v.kind != RawValue::Text) return "not a text";
      // A count of −1 from the parser is recounted here; Utf8Chars gives −1 only for bytes that
      // are not UTF-8.
      const qsizetype chars = v.chars >= 0 ? v.chars : Utf8Chars(v.text, v.bytes);
      if (chars < 0) return "text that is no UTF-8";
      if (type == db::JetType::Text && chars > col.type.size) return "text longer than the column";
      if (chars > MaxMemoChars) return "text too long";
      return nullptr;
    }
    case db::JetType::DateTime: {
      double serial = 0;
      if (v.kind != RawValue::Text || !db::parseIsoDate(std::string_view(v.text, v.bytes), serial) ||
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
      if (v.kind == RawValue::Whole) return v.whole < low || v.whole > high ? "number out of range" : nullptr;
      if (v.kind != RawValue::Real) return "not a number";
      const double d = v.real;
      if (!std::isfinite(d) || std::floor(d) != d || d < double(low) || d > double(high)) return "number out of range";
      return nullptr;
    }
    case db::JetType::Currency:
      // Currency is compared after scaling by 10000, so the value scaled to four decimals must
      // stay below 2^63 in magnitude.
      if (v.kind == RawValue::Whole)
        return std::fabs(double(v.whole)) * 10000.0 < 9.2233720368547758e18 ? nullptr : "number out of range";
      if (v.kind != RawValue::Real || !std::isfinite(v.real)) return "not a number";
      return std::fabs(v.real) * 10000.0 < 9.2233720368547758e18 ? nullptr : "number out of range";
    case db::JetType::Single:
    case db::JetType::Double:
    case db::JetType::Decimal:
      if (v.kind == RawValue::Whole) return nullptr;
      if (v.kind != RawValue::Real || !std::isfinite(v.real)) return "not a number";
      return nullptr;
    case db::JetType::Binary:
      return "binary values do not travel";
  }
  return "unknown column type";
}

// Counts code points, taking eight ASCII bytes at a time; returns −1 at the first sequence that
// utf8Sequence rejects.
qsizetype Utf8Chars(const char* text, size_t bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = s + bytes;
  qsizetype chars = 0;
  while (s < end) {
    // Eight plain ASCII bytes at once.
    if (end - s >= 8) {
      uint64_t word;
      std::memcpy(&word, s, 8);
      if ((word & kHigh) == 0) {
        s += 8;
        chars += 8;
        continue;
      }
    }
    if (*s < 0x80) {
      ++s;
    } else {
      const int n = utf8Sequence(s, end);
      if (n == 0) return -1;
      s += n;
    }
    ++chars;
  }
  return chars;
}

// ----- writing -------------------------------------------------------------------------

namespace {

// A text as a JSON string, escaped where JSON requires it; UTF-8 passes as it is.
char* putString(char* o, const char* text, size_t n) {
  static const char hex[] = "0123456789abcdef";
  *o++ = '"';
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = s + n;
  while (s < end) {
    const unsigned char* run = s;
    while (end - s >= 8) {
      uint64_t w;
      std::memcpy(&w, s, 8);
      // Bytes of UTF-8 sequences pass too: only quotes, backslashes and controls stop.
      const uint64_t quote = w ^ (kOnes * '"');
      const uint64_t backslash = w ^ (kOnes * '\\');
      // Masking the high bit first and ANDing with ~w afterwards means that bytes of 0x80 or more
      // are never flagged as controls, so UTF-8 runs are copied eight bytes at a time.
      const uint64_t low = w & ~kHigh;  // controls: below 0x20 with the high bit clear
      const uint64_t stop =
          (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((low - kOnes * 0x20) & ~w)) & kHigh;
      if (stop) break;
      s += 8;
    }
    while (s < end && *s >= 0x20 && *s != '"' && *s != '\\') ++s;
    if (s != run) {
      std::memcpy(o, run, size_t(s - run));
      o += s - run;
    }
    if (s == end) break;
    const unsigned char c = *s++;
    *o++ = '\\';
    switch (c) {
      case '"':
        *o++ = '"';
        break;
      case '\\':
        *o++ = '\\';
        break;
      case '\n':
        *o++ = 'n';
        break;
      case '\r':
        *o++ = 'r';
        break;
      case '\t':
        *o++ = 't';
        break;
      default:
        *o++ = 'u';
        *o++ = '0';
        *o++ = '0';
        *o++ = hex[c >> 4];
        *o++ = hex[c & 15];
    }
  }
  *o++ = '"';
  return o;
}

size_t escapedRoom(size_t n) { return 2 + 6 * n; }

}  // namespace

// Writes the message up to "rows":[ and leaves the list open for addRow; take closes it. The keys
// come in the order seq, ok, page, which PageReader accepts.
PageWriter::PageWriter(qint64 seq, uint8_t flags, const QString& table, const QStringList& columns, QByteArray memory)
    : m_out(std::move(memory)) {
  // The byte array's size serves as the reserved room and m_used as the written length: at least
  // 64 KiB, or all the capacity the passed memory already has.
  m_out.resize(std::max<qsizetype>(m_out.capacity(), 64 * 1024));
  auto text = [this](const QString& t) {
    const QByteArray utf8 = t.toUtf8();
    char* p = room(escapedRoom(size_t(utf8.size())));
    // putString returns its end, so m_used drops back from the worst-case room to the bytes
    // actually written.
    m_used = putString(p, utf8.constData(), size_t(utf8.size())) - m_out.data();
  };
  auto raw = [this](std::string_view s) { std::memcpy(room(s.size()), s.data(), s.size()); };
  raw("{\"seq\":");
  char number[24];
  // 24 bytes hold any int64, which takes at most 20 characters with its sign.
  const auto r = std::to_chars(number, number + sizeof number, int64_t(seq));
  raw(std::string_view(number, size_t(r.ptr - number)));
  raw((flags & PageFirst) ? ",\"ok\":true,\"page\":{\"first\":true,\"table\":"
                          : ",\"ok\":true,\"page\":{\"first\":false,\"table\":");
  text(table);
  raw(",\"columns\":[");
  for (qsizetype i = 0; i < columns.size(); ++i) {
    if (i) raw(",");
    text(columns[i]);
  }
  raw("],\"rows\":[");
  m_columns = int(columns.size());
}

// Room for bytes more at the end of the message; m_used counts them already.
char* PageWriter::room(size_t bytes) {
  // Grows to double the size, or to exactly what is needed when that is more. A pointer from an
  // earlier call may move on growth, so each caller writes through its pointer before asking for
  // more room.
  if (m_used + qsizetype(bytes) > m_out.size()) m_out.resize(std::max(m_out.size() * 2, m_used + qsizetype(bytes)));
  char* p = m_out.data() + m_used;
  m_used += qsizetype(bytes);
  return p;
}

// Writes the statement's columns firstColumn … firstColumn + m_columns − 1 as one JSON list. The
// first row opens with [ after the [ already written for the rows list, and later rows open with
// ",[".
bool PageWriter::addRow(sqlite3_stmt* stmt, int firstColumn) {
  const qsizetype rowStart = m_used;
  *room(1) = m_rows ? ',' : '[';
  if (m_rows) *room(1) = '[';
  for (int i = 0; i < m_columns; ++i) {
    if (i) *room(1) = ',';
    const int c = firstColumn + i;
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_NULL:
        std::memcpy(room(4), "null", 4);
        break;
      case SQLITE_INTEGER: {
        // 24 bytes are reserved and m_used is then moved back to the end of the digits.
        char* p = room(24);
        m_used = std::to_chars(p, p + 24, int64_t(sqlite3_column_int64(stmt, c))).ptr - m_out.data();
        break;
      }
      case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(stmt, c);
        // JSON has no NaN or infinity, so the row is refused. m_used returns to rowStart and
        // m_rows stays as it was, which leaves the message well formed for further rows and for
        // take.
        if (!std::isfinite(d)) {
          m_used = rowStart;
          m_fault = QStringLiteral("column %1 holds a number that is not finite").arg(c);
          return false;
        }
        char* p = room(32);
        // to_chars writes the shortest text that reads back to the same double; writing into p +
        // 30 leaves 2 bytes for ".0". For example, 3 becomes "3.0", while "1e+20" and "0.5" are
        // kept as they are.
        char* e = std::to_chars(p, p + 30, d).ptr;
        // A whole-looking double keeps its fraction, so that it is read back as a number.
        if (std::memchr(p, '.', size_t(e - p)) == nullptr && std::memchr(p, 'e', size_t(e - p)) == nullptr) {
          *e++ = '.';
          *e++ = '0';
        }
        m_used = e - m_out.data();
        break;
      }
      default: {
        // Texts (and anything else, read as its text): the bytes SQLite holds.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        // Asked after sqlite3_column_text, so the count is of the UTF-8 text that call returned.
        const size_t n = size_t(sqlite3_column_bytes(stmt, c));
        char* p = room(escapedRoom(n));
        m_used = putString(p, text, n) - m_out.data();
        break;
      }
    }
  }
  *room(1) = ']';
  ++m_rows;
  return true;
}

QByteArray PageWriter::take() {
  // Closes the rows list, the page object and the message object, then trims to the written
  // length. The array is moved out, so take is meant to be called once.
  std::memcpy(room(3), "]}}", 3);
  m_out.resize(m_used);
  return std::move(m_out);
}

// ----- reading -------------------------------------------------------------------------

Page::Page() = default;
Page::~Page() = default;

// Resets every part of the page, so that one Page can be reused for each message. After a failure
// no values or rows remain, though the table and column names read so far may. m_checked is always
// false afterwards, so CheckPage must run before insert.
bool Page::parse(const QByteArray& message, QString* fault) {
  m_checked = false;
  m_defs.clear();
  m_columns.clear();
  m_table.clear();
  m_values.clear();
  m_buffers.clear();
  m_bufferLeft = 0;
  m_seq = 0;
  m_flags = 0;
  m_rowCount = 0;
  if (const char* why = PageReader(*this, message.constData(), size_t(message.size())).read()) {
    if (fault) *fault = QString::fromLatin1(why);
    m_values.clear();
    m_rowCount = 0;
    return false;
  }
  return true;
}

QString TravellingColumns(const QString& table, const QString& expectedTable, const QStringList& columns,
                          QList<const schema::ColumnDef*>& defs) {
  defs.clear();
  // Names in these texts are cut to 40 characters.
  if (!IsLinkTable(table)) return QStringLiteral("the table '%1' does not travel").arg(table.left(40));
  // An empty expectedTable accepts any link table; otherwise the names must match, ignoring case.
  if (!expectedTable.isEmpty() && table.compare(expectedTable, Qt::CaseInsensitive) != 0)
    return QStringLiteral("the table '%1' where '%2' was due").arg(table.left(40), expectedTable);
  const schema::TableDef* def = schema::findTable(table);
  if (!def) return QStringLiteral("the table '%1' is unknown").arg(table.left(40));
  for (const QString& c : columns) {
    const schema::ColumnDef* col = def->column(c);
    if (!col) return QStringLiteral("an unknown column of %1").arg(table);
    // Duplicates are found by the column definition's address, so a name that def->column maps to
    // the same column counts as twice.
    if (defs.contains(col)) return QStringLiteral("a column of %1 named twice").arg(table);
    defs << col;
  }
  // A row is written whole or not at all: every required column (the keys among them) must
  // come with it.
  for (const schema::ColumnDef& col : def->columns)
    if (col.notNull && !col.rowId && !defs.contains(&col))
      return QStringLiteral("the required column %1.%2 is missing").arg(table, col.name);
  return QString();
}

// Checks the page's shape and then every value in row order; the first fault stops the check. Only
// a page that passes fully gets its definitions and the checked mark. For example, 2 rows of 3
// columns must hold exactly 6 values.
QString CheckPage(Page& page, const QString& expectedTable) {
  page.m_checked = false;
  page.m_defs.clear();
  const QString& table = page.m_table;
  QList<const schema::ColumnDef*> defs;
  const QString fault = TravellingColumns(table, expectedTable, page.m_columns, defs);
  if (!fault.isEmpty()) return fault;
  const size_t n = size_t(defs.size());
  if (page.m_values.size() != size_t(page.m_rowCount) * n)
    return QStringLiteral("rows of %1 that are not as wide as the columns").arg(table);
  const RawValue* v = page.m_values.data();
  for (uint32_t row = 0; row < page.m_rowCount; ++row) {
    for (size_t i = 0; i < n; ++i, ++v) {
      if (const char* fault = ValueFault(*defs[qsizetype(i)], *v))
        return QStringLiteral("%1.%2: %3").arg(table, defs[qsizetype(i)]->name, QLatin1String(fault));
    }
  }
  page.m_defs = std::move(defs);
  page.m_checked = true;
  return QString();
}

// ----- writing into the data file ------------------------------------------------------

PageInserter::~PageInserter() { sqlite3_finalize(m_stmt); }

void PageInserter::insert(const Page& page) {
  // insert relies on the values CheckPage accepted, such as integral Reals and parseable dates, so
  // a page without the mark is refused.
  if (!page.m_checked) m_conn.raiseError(db::errDbFailed, QStringLiteral("An unchecked page is not written."));
  // The statement is kept while the table and the column list stay exactly equal, names compared
  // case-sensitively; any change prepares a new one.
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
  const RawValue* v = page.m_values.data();
  for (uint32_t row = 0; row < page.m_rowCount; ++row) {
    for (int i = 0; i < n; ++i, ++v) {
      int rc = SQLITE_OK;
      if (v->kind == RawValue::Null) {
        rc = sqlite3_bind_null(m_stmt, i + 1);
      } else {
        switch (types[i]) {
          case db::JetType::Text:
          case db::JetType::Memo:
            // SQLITE_STATIC binds the text without a copy. It points into the message or the
            // page's buffers, which stay alive until the step and the clearing of the bindings at
            // the end of insert.
            rc = sqlite3_bind_text64(m_stmt, i + 1, v->text, v->bytes, SQLITE_STATIC, SQLITE_UTF8);
            break;
          case db::JetType::DateTime:
            // A date already in stored form is bound unchanged; any other form that CheckPage
            // accepted becomes a date serial through vb::Variant::Date.
            if (storedDateForm(v->text, v->bytes)) {
              rc = sqlite3_bind_text64(m_stmt, i + 1, v->text, v->bytes, SQLITE_STATIC, SQLITE_UTF8);
            } else {
              double serial = 0;
              db::parseIsoDate(std::string_view(v->text, v->bytes), serial);
              rc = db::bindVariant(m_stmt, i + 1, vb::Variant::Date(serial));
            }
            break;
          case db::JetType::Bit:
          case db::JetType::Long:
          case db::JetType::Short:
          case db::JetType::Byte:
            // Casting a Real to int64 cannot lose anything here, because ValueFault only let
            // integral values in range pass.
            rc = sqlite3_bind_int64(m_stmt, i + 1, v->kind == RawValue::Real ? int64_t(v->real) : v->whole);
            break;
          case db::JetType::Currency: {
            const double d = v->kind == RawValue::Real ? v->real : double(v->whole);
            // Rounded half to even at the fourth decimal before binding.
            rc = sqlite3_bind_double(m_stmt, i + 1, vb::RoundHalfEven(d * 10000.0) / 10000.0);
            break;
          }
          default:
            rc = sqlite3_bind_double(m_stmt, i + 1, v->kind == RawValue::Real ? v->real : double(v->whole));
            break;
        }
      }
      if (rc != SQLITE_OK) m_conn.raiseSqlite(rc);
    }
    const int rc = sqlite3_step(m_stmt);
    // The statement is reset before rc is tested, so it can be stepped again even after an error
    // is raised. insert opens no transaction of its own.
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE) m_conn.raiseSqlite(rc);
  }
  // Clears the bindings so that no SQLITE_STATIC pointer into this page's memory stays bound after
  // insert returns.
  sqlite3_clear_bindings(m_stmt);
}

}  // namespace izorv::linkrows
