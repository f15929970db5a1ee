#pragma once
// Rows that feed a report: read once, forward only, by column name.
//
// A report reads each of its row sources once, the first time it is laid out, and keeps
// the values; later layouts (another zoom, the printer's page) use the kept rows. Column
// names are matched without regard to case.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/vbrt/Variant.h"

namespace report {

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual QStringList columns() const = 0;
  // Moves to the next row (the first one on the first call); false when there is none.
  virtual bool next() = 0;
  // The current row's value in that column (position in columns()).
  virtual vb::Variant value(int column) const = 0;
};

// Rows held in memory: the kept rows of a report, and plain rows that a caller builds.
class RowTable : public RowSource {
 public:
  RowTable() = default;
  explicit RowTable(QStringList columns, QList<QList<vb::Variant>> rows = {});
  // Reads every row of source (from where it stands).
  static RowTable readAll(RowSource& source);

  QStringList columns() const override { return m_columns; }
  bool next() override;
  vb::Variant value(int column) const override;

  int columnIndex(const QString& name) const;  // -1 when there is none
  int rowCount() const { return int(m_rows.size()); }
  // A value of a row; Null for an unknown column or row.
  vb::Variant at(int row, int column) const;
  void append(QList<vb::Variant> row) { m_rows.append(std::move(row)); }

 private:
  QStringList m_columns;
  QList<QList<vb::Variant>> m_rows;
  int m_cursor = -1;
};

}  // namespace report
