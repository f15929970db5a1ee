#pragma once
// The column model of an input box's drop-down list: per column its format, its type letter
// (A, N, D or B as character codes) and its measured width in twips.

#include <QString>
#include <QVector>

namespace tamb {

class clsLCP {
 public:
  QString FormatString(int col) const;
  void setFormatString(int col, const QString& format);
  // 65 ("A") for an empty model, a column beyond the last one or a type never set.
  int DataType(int col) const;
  // 78, 65, 68 and 66 are kept; any other value is stored as 65.
  void setDataType(int col, int type);
  int Length(int col) const;
  void setLength(int col, int twips);
  bool IsEmpty() const { return m_empty; }
  // -1 while empty. Setting n replaces every column by n + 1 new ones.
  int UpperBound() const { return m_empty ? -1 : static_cast<int>(m_cols.size()) - 1; }
  void setUpperBound(int n);

 private:
  struct ListColumn {
    QString FormatString;
    int DataType = 0;
    int Length = 0;
  };
  ListColumn& grow(int col);
  const ListColumn* at(int col) const;

  bool m_empty = true;
  QVector<ListColumn> m_cols;
};

}  // namespace tamb
