#pragma once
// The length of the text a column shows for a value, for the column widths of a load,
// without formatting every cell: plain texts measure themselves, a date pattern of fixed
// length gives one length for every date, numbers are formatted once per value (whole
// numbers without a pattern are counted).

#include "controls/grid/FlgEColumn.h"

#include <QHash>
#include <string_view>

namespace db {
class Recordset;
}

namespace tamb {

// The length of vb::Trim(s) (spaces at both ends left out), counted without a copy.
int trimmedTextLength(QStringView s);
// The same for a text stored as UTF-8: the length its string would have; -1 when the bytes
// are not plain well-formed UTF-8 (then the decoded string has to be measured).
int trimmedTextLength(std::string_view utf8);

class TextLengthProbe {
 public:
  explicit TextLengthProbe(const FlgEColumn& c);
  // False once further values cannot make the column wider.
  bool wants() const { return !m_done; }
  // Length of the trimmed cell text of v.
  int length(const vb::Variant& v);
  // The same for the current record's value of field f, a stored text measured where it lies.
  int length(const db::Recordset& rs, int f);

 private:
  enum class Kind { Text, FixedDate, Number, Other };
  const FlgEColumn& m_c;
  Kind m_kind = Kind::Other;
  int m_dateLength = 0;
  bool m_done = false;
  bool m_plainNumber = false;
  bool m_blankZero = false;
  QHash<double, int> m_numbers;
};

}  // namespace tamb
