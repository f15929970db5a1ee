#pragma once
// The commands of the menu "Sestavy": the printed reports of the list's current device and
// of the maintenance costs, the printed device list and the spreadsheet exports, installed
// into the main window for the rest of the run.

#include <QString>
#include <functional>

class frmMdiRiruda;
class QPrinter;

namespace tamb {
class FlgEdit;
}

namespace izorv::reports {

// grid gives the device list's grid (the printed list and the list export read it).
void InstallReports(frmMdiRiruda& w, std::function<tamb::FlgEdit*()> grid);

// The printed device list on the printer chosen in the printer dialog, from the grid as it
// shows it: the right, the dialog preset to landscape for a list wider than the portrait
// page, the width question, the pages. A cancel says nothing; a failure is told.
void PrintDeviceList(const tamb::FlgEdit& grid);

// Where the printed list goes instead of the chosen printer: a PDF file (empty: the printer).
void SetListPrintFile(const QString& pdfPath);

}  // namespace izorv::reports
