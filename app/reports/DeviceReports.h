#pragma once
// The reports of one device, the device of the device list's current row: the record
// sheet (crpKarta with the documents), the maintenance overview (crpServis with the
// maintenance records) and the handover record (crpZapis, or crpZapisPrisl with the
// accessories in an appendix when the device has more than seven).

#include <QString>
#include <memory>

#include "app/reports/ReportRun.h"

namespace report {
struct ReportDefinition;
}

namespace izorv::reports {

std::shared_ptr<const report::ReportDefinition> crpKarta();
std::shared_ptr<const report::ReportDefinition> crpServis();
std::shared_ptr<const report::ReportDefinition> crpZapis();
std::shared_ptr<const report::ReportDefinition> crpZapisPrisl();

// Accessory rows up to this count print on the handover record's second page.
inline constexpr long kAccessoriesOnPage = 7;
// The handover record's definition for a device with that many accessory rows.
std::shared_ptr<const report::ReportDefinition> ZapisDefinition(long accessories);

// The commands: the right, the row sets of the list's current device, the report shown.
// True when the window was shown.
bool PrintKarta(const IReportList& list);   // mnuSesKarta
bool PrintServis(const IReportList& list);  // mnuSesServis
bool PrintZapis(const IReportList& list);   // mnuSesZapis

// Row sets of a command on a data file that may lack the older tables and columns: a table
// that is not there gives no rows, a column that is not there reads as Null.
bool HasTable(const QString& table);
bool HasColumn(const QString& table, const QString& column);

}  // namespace izorv::reports
