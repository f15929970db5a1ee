#pragma once
// The spreadsheet exports: the device list (its grid's columns, the rows of its query) and
// the maintenance costs by device and by cost centre. Each writes a new .xlsx file (under
// a temporary name, then renamed) into the export folder and hands it to the desktop's
// spreadsheet program; where none can open it the user is told where it was saved.

#include <QList>
#include <QString>
#include <functional>

#include "app/core/SqlCondition.h"

namespace tamb {
class FlgEdit;
}

namespace izorv::reports {

// One column of a sheet: its heading in row 1, its width in characters, a number format of
// the whole column (empty: none).
struct SheetColumn {
  QString heading;
  double width = 0;
  QString numberFormat;
};

inline const QString kMoneyNumberFormat = QStringLiteral("### ### ### ##0.00");

// The folder the exports are written to (the user's documents folder unless set).
QString ExportFolder();
void SetExportFolder(const QString& folder);
// The file an export of that caption is written to now.
QString ExportPath(const QString& caption);

// The columns and the statement of the list export, from the grid: every column but Alarm,
// headed as the grid heads it, PixelWidth / 100 characters wide, its field in the statement
// built from the grid's own statement (its values bound as they are there).
struct ListExport {
  QList<SheetColumn> columns;
  SqlCondition statement;
};
ListExport ListExportOf(const tamb::FlgEdit& grid);

// The columns and statements of the cost exports.
QList<SheetColumn> CostColumnsByDevice();
QList<SheetColumn> CostColumnsByCentre();
SqlCondition CostExportByDeviceSql(int section, const SqlCondition& listWhere);
// One row per cost centre; each device's price counted once.
SqlCondition CostExportByCentreSql(int section, const SqlCondition& listWhere);

// Writes the sheet: the caption as the workbook's title, zoom 70, row 1 the headings in
// bold, then the statement's rows from row 2, each value by its type. False with the
// reason when anything failed; then no file is left at path.
bool WriteSheet(const QString& path, const QString& caption, const QList<SheetColumn>& columns,
                const SqlCondition& statement, QString* error);

// The commands (right ExportExc): the sheet written and opened, every failure told in a
// message titled mainCaption. True when the file was written.
bool ExportList(const tamb::FlgEdit& grid, const QString& mainCaption);
bool ExportCostsByDevice(int section, const SqlCondition& listWhere, const QString& mainCaption);
bool ExportCostsByCentre(int section, const SqlCondition& listWhere, const QString& mainCaption);

}  // namespace izorv::reports
