/*
 * Measures how long the trimmed text a column shows for a value is, so that column widths can be
 * found without formatting every cell. The constructor picks one kind from the column's data type,
 * edit type and format. length(rs, f) measures a plain text column's stored UTF-8 bytes in place
 * and otherwise passes the field's value to length(v). length(v) gives a single precomputed length
 * for fixed-length dates, counts digits of plain whole numbers, and caches the formatted length of
 * any other number by value.
 */
#include "controls/grid/FlgWidthProbe.h"

#include "platform/db/Recordset.h"

#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"

#include <QRegularExpression>
#include <cmath>

namespace tamb {

int trimmedTextLength(QStringView s) {
  qsizetype from = 0, to = s.size();
  while (to > 0 && s[to - 1] == QLatin1Char(' ')) --to;
  while (from < to && s[from] == QLatin1Char(' ')) ++from;
  return static_cast<int>(to - from);
}

// Counts UTF-16 units, as the decoded string would hold them: a 4-byte sequence counts 2 (a
// surrogate pair), shorter ones 1. Example: "é€😀" has 2+3+4 bytes and counts 1+1+2 = 4.
int trimmedTextLength(std::string_view s) {
  // A byte order mark at the start is left to the decoder.
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") return -1;
  size_t from = 0, to = s.size();
  while (to > 0 && s[to - 1] == ' ') --to;
  while (from < to && s[from] == ' ') ++from;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  auto tail = [p](size_t at, size_t n) {
    for (size_t k = 0; k < n; ++k)
      if ((p[at + k] & 0xC0) != 0x80) return false;
    return true;
  };
  int units = 0;
  for (size_t i = from; i < to;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      ++units;
      continue;
    }
    // Well-formed sequences only: no overlong forms, surrogates or values past U+10FFFF.
    size_t n = 0;
    bool ok = false;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
      ok = i + 1 < to && tail(i + 1, 1);
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      // The second byte's range rules out overlong forms after E0 and surrogates after ED.
      const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
      ok = i + 2 < to && p[i + 1] >= lo && p[i + 1] <= hi && tail(i + 2, 1);
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      const unsigned char lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
      ok = i + 3 < to && p[i + 1] >= lo && p[i + 1] <= hi && tail(i + 2, 2);
    }
    // Malformed bytes return -1, so length(rs, f) falls back to the decoded value.
    if (!ok) return -1;
    i += n;
    units += n == 4 ? 2 : 1;
  }
  return units;
}

namespace {
int trimmedLength(const QString& s) { return trimmedTextLength(QStringView(s)); }
}  // namespace

TextLengthProbe::TextLengthProbe(const FlgEColumn& c) : m_c(c) {
  const bool variant = c.Dtyp() == dtVariant;
  if (!variant && c.Ftyp() == etAlfanum && c.Dtyp() == dtAlfanum && vb::Trim(c.FormatStr()).isEmpty()) {
    m_kind = Kind::Text;
  } else if (!variant && c.Ftyp() == etDate && c.Dtyp() == dtDate) {
    // Only dd, mm, yyyy, yy and characters that are not date or time letters are allowed, so every
    // date formats to the same length; it is measured once on a date with a two-digit day and
    // month.
    static const QRegularExpression fixed(QStringLiteral("^(dd|mm|yyyy|yy|[^dmyhnswqc])+$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString pattern = c.Format().toString();
    if (fixed.match(pattern).hasMatch()) {
      m_kind = Kind::FixedDate;
      m_dateLength = trimmedLength(vb::Format(vb::Variant(QDate(1999, 12, 31)), pattern));
    }
  } else if (!variant && c.Ftyp() == etNum && c.Dtyp() == dtNum) {
    m_kind = Kind::Number;
    m_plainNumber = vb::Trim(c.Format().toString()).isEmpty();
    m_blankZero = !c.DispEmpty() && !c.Nullable();
  }
}

int TextLengthProbe::length(const db::Recordset& rs, int f) {
  if (m_kind == Kind::Text) {
    std::string_view utf8;
    if (rs.currentText(f, utf8))
      if (const int n = trimmedTextLength(utf8); n >= 0) return n;
  }
  return length(rs.fieldValue(f, db::Recordset::ValueSource::Current));
}

int TextLengthProbe::length(const vb::Variant& v) {
  switch (m_kind) {
    case Kind::Text:
      return v.isString() ? trimmedLength(v.stringRef()) : 0;
    case Kind::FixedDate:
      if (v.isNull() || v.isEmpty()) return 0;
      // Every later date has the same length, so wants() turns false after the first one.
      m_done = true;
      return m_dateLength;
    case Kind::Number: {
      if (v.isNull()) return 0;
      const double d = v.isEmpty() ? 0 : v.toDouble();
      if (d == 0 && m_blankZero) return 0;
      // Digits are counted instead of formatting. Example: -305 gives 1 for the sign, then 305, 30
      // and 3 add 3, so 4. Zero runs no loop and is raised to 1.
      if (m_plainNumber && d == std::floor(d) && std::fabs(d) < 1e15) {
        int n = d < 0 ? 1 : 0;
        for (double a = std::fabs(d); a >= 1; a = std::floor(a / 10)) ++n;
        return std::max(n, 1);
      }
      // Each distinct value is formatted only once.
      auto it = m_numbers.constFind(d);
      if (it != m_numbers.constEnd()) return *it;
      const int n = trimmedLength(m_c.FormatCellText(v).toString());
      m_numbers.insert(d, n);
      return n;
    }
    default:
      return trimmedLength(m_c.FormatCellText(v).toString());
  }
}

}  // namespace tamb
