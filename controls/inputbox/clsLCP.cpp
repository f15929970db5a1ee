/*
 * Columns live in m_cols and are created on demand by grow, whenever a setter names a column
 * beyond the last one. Getters read through at, which returns null for any column that is not
 * there, so they give defaults (an empty format, itAlfaNum, 0) instead of failing.
 */
#include "controls/inputbox/clsLCP.h"

#include "controls/inputbox/FTextBoxTypes.h"

namespace tamb {

clsLCP::ListColumn& clsLCP::grow(int col) {
  if (col < 0) col = 0;  // negative columns are taken as column 0
  // The first setter on an empty model builds exactly col + 1 columns; later setters only enlarge
  // the vector.
  if (m_empty) {
    m_cols = QVector<ListColumn>(col + 1);
    m_empty = false;
  } else if (col >= m_cols.size()) {
    m_cols.resize(col + 1);
  }
  return m_cols[col];
}

const clsLCP::ListColumn* clsLCP::at(int col) const {
  if (m_empty || col < 0 || col >= m_cols.size()) return nullptr;
  return &m_cols[col];
}

QString clsLCP::FormatString(int col) const {
  const ListColumn* c = at(col);
  return c ? c->FormatString : QString();
}

void clsLCP::setFormatString(int col, const QString& format) { grow(col).FormatString = format; }

int clsLCP::DataType(int col) const {
  const ListColumn* c = at(col);
  // A DataType of 0 marks a column whose type was never set.
  return c && c->DataType != 0 ? c->DataType : itAlfaNum;
}

void clsLCP::setDataType(int col, int type) {
  const bool known = type == itNum || type == itAlfaNum || type == itDate || type == itBool;
  grow(col).DataType = known ? type : itAlfaNum;
}

int clsLCP::Length(int col) const {
  const ListColumn* c = at(col);
  return c ? c->Length : 0;
}

void clsLCP::setLength(int col, int twips) { grow(col).Length = twips; }

void clsLCP::setUpperBound(int n) {
  // An n below 0 makes the model empty again, with no columns.
  m_cols = QVector<ListColumn>(n < 0 ? 0 : n + 1);
  m_empty = n < 0;
}

}  // namespace tamb
