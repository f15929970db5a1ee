#include "controls/grid/FlgWidthProbe.h"

#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"

#include <QRegularExpression>
#include <cmath>

namespace tamb {

namespace {
// The length of vb::Trim(s) (spaces at both ends left out), counted without a copy.
int trimmedLength(const QString& s) {
  qsizetype from = 0, to = s.size();
  while (to > 0 && s[to - 1] == QLatin1Char(' ')) --to;
  while (from < to && s[from] == QLatin1Char(' ')) ++from;
  return static_cast<int>(to - from);
}
}  // namespace

TextLengthProbe::TextLengthProbe(const FlgEColumn& c) : m_c(c) {
  const bool variant = c.Dtyp() == dtVariant;
  if (!variant && c.Ftyp() == etAlfanum && c.Dtyp() == dtAlfanum && vb::Trim(c.FormatStr()).isEmpty()) {
    m_kind = Kind::Text;
  } else if (!variant && c.Ftyp() == etDate && c.Dtyp() == dtDate) {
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

int TextLengthProbe::length(const vb::Variant& v) {
  switch (m_kind) {
    case Kind::Text:
      return v.isString() ? trimmedLength(v.stringRef()) : 0;
    case Kind::FixedDate:
      if (v.isNull() || v.isEmpty()) return 0;
      m_done = true;
      return m_dateLength;
    case Kind::Number: {
      if (v.isNull()) return 0;
      const double d = v.isEmpty() ? 0 : v.toDouble();
      if (d == 0 && m_blankZero) return 0;
      if (m_plainNumber && d == std::floor(d) && std::fabs(d) < 1e15) {
        int n = d < 0 ? 1 : 0;
        for (double a = std::fabs(d); a >= 1; a = std::floor(a / 10)) ++n;
        return std::max(n, 1);
      }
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
