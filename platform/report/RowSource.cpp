/*
 * Keeps a report's rows in memory and serves them through the same forward-only RowSource cursor.
 * readAll copies another source row by row. The cursor starts before the first row, at -1, and
 * next moves it. at bounds-checks every access and answers Null outside the table.
 */
#include "platform/report/RowSource.h"

namespace report {

RowTable::RowTable(QStringList columns, QList<QList<vb::Variant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

RowTable RowTable::readAll(RowSource& source) {
  RowTable t(source.columns());
  const int n = int(t.m_columns.size());
  while (source.next()) {
    QList<vb::Variant> row;
    row.reserve(n);
    // Each copied row holds exactly one value per column of the source.
    for (int c = 0; c < n; ++c) row.append(source.value(c));
    t.m_rows.append(std::move(row));
  }
  return t;
}

bool RowTable::next() {
  // Past the last row the cursor stays at the row count, so further next calls keep returning
  // false and value returns Null.
  if (m_cursor + 1 >= m_rows.size()) {
    m_cursor = int(m_rows.size());
    return false;
  }
  ++m_cursor;
  return true;
}

vb::Variant RowTable::value(int column) const { return at(m_cursor, column); }

int RowTable::columnIndex(const QString& name) const {
  for (int i = 0; i < m_columns.size(); ++i)
    if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

vb::Variant RowTable::at(int row, int column) const {
  if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size()) return vb::Variant::Null();
  return m_rows[row][column];
}

}  // namespace report
