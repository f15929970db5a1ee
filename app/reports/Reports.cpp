/*
 * Implements the "Sestavy" menu. Commands is installed as the IReports object; it sends each
 * ReportCommand to a printed report, an export or the printed list, and reads the device list
 * through ListRows. Any exception is turned into one critical message. PrintDeviceList checks the
 * right and prepares a long-lived printer that can be redirected to a PDF file. It then presets
 * the orientation, shows the printer dialog, asks about columns that do not fit, and prints. The
 * print file path, the printer and the installed Commands object are statics shared across calls.
 */
#include "app/reports/Reports.h"

#include <QPrinter>

#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "app/reports/CostReports.h"
#include "app/reports/DeviceReports.h"
#include "app/reports/Exports.h"
#include "app/reports/PrintedList.h"
#include "app/reports/ReportRun.h"
#include "app/reports/ReportsLog.h"
#include "app/shell/Neighbours.h"
#include "app/shell/Sections.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "platform/sound/Sound.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::reports {

namespace {

// The title of the printer dialog and of every message of the printed list.
const QString kListTitle = QStringLiteral("Tisk přehledu zařízení");

// Empty means the chosen printer; SetListPrintFile sets it.
QString& listPrintFile() {
  static QString path;
  return path;
}

// The device list as the report commands read it.
class ListRows : public IReportList {
 public:
  // The list is looked up on every call, so while none is installed it reads as 0 rows, Empty
  // fields and no selection.
  long Rows() const override {
    IDeviceList* l = Neighbours::deviceList();
    return l ? l->Rows() : 0;
  }
  vb::Variant Field(const QString& name) const override {
    IDeviceList* l = Neighbours::deviceList();
    // Without a current row the list is not asked at all and the field reads as Empty.
    if (!l || l->Rows() < 1) return vb::Variant();
    try {
      return l->Field(name);
    } catch (const vb::RuntimeError& e) {
      // An older column that this data file does not have reads as empty.
      qCInfo(lcReports) << "The device list has no field" << name << vb::describe(e);
      return vb::Variant();
    }
  }
  SqlCondition cWhere() const override {
    IDeviceList* l = Neighbours::deviceList();
    return l ? l->cWhere() : SqlCondition();
  }
};

// The printer of the printed list: it keeps the printer and orientation chosen last. Made
// once and kept to the end of the process (never destroyed after the application object).
QPrinter& listPrinter() {
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  return *printer;
}

class Commands : public IReports {
 public:
  Commands(frmMdiRiruda& w, std::function<tamb::FlgEdit*()> grid) : m_w(w), m_grid(std::move(grid)) {}

  void Run(ReportCommand command) override {
    try {
      run(command);
    } catch (const std::exception& e) {
      // Nothing escapes a menu command.
      qCWarning(lcReports) << "A report command failed:" << vb::describe(e);
      // Resets the wait cursor left by the failed command before the message is shown.
      ui::Hourglass::resetAll();
      const auto* re = dynamic_cast<const vb::RuntimeError*>(&e);
      ui::MsgBox(QStringLiteral("Sestavu se nepodařilo připravit:\r\n") +
                     (re ? re->description() : QString::fromLocal8Bit(e.what())),
                 ui::vbCritical, QStringLiteral("Sestavy"));
    }
  }

 private:
  void run(ReportCommand command) {
    ListRows list;
    // Read once, so the section number and the section name given to a cost report belong to the
    // same section.
    const int section = nSekce;
    switch (command) {
      case ReportCommand::mnuSesKarta:
        PrintKarta(list);
        return;
      case ReportCommand::mnuSesServis:
        PrintServis(list);
        return;
      case ReportCommand::mnuSesZapis:
        PrintZapis(list);
        return;
      case ReportCommand::mnuSesServisNaklady:
        PrintServisNaklady(list, section, shell::SectionName(section));
        return;
      case ReportCommand::mnuSesServisNakladyOrg:
        PrintServisNakladyOrg(list, section, shell::SectionName(section));
        return;
      case ReportCommand::mnuSesServisNakladyEX:
        ExportCostsByDevice(section, list.cWhere(), m_w.windowTitle());
        return;
      case ReportCommand::mnuSesServisNakladyOrgEX:
        ExportCostsByCentre(section, list.cWhere(), m_w.windowTitle());
        return;
      case ReportCommand::mnuSesPrehledEX:
        // With no grid getter, or a getter that returns null, the command does nothing.
        if (tamb::FlgEdit* g = m_grid ? m_grid() : nullptr) ExportList(*g, m_w.windowTitle());
        return;
      case ReportCommand::mnuSesPrehled:
        if (tamb::FlgEdit* g = m_grid ? m_grid() : nullptr) PrintDeviceList(*g);
        return;
    }
  }

  frmMdiRiruda& m_w;
  std::function<tamb::FlgEdit*()> m_grid;
};

// Collects each column's title, header text (row 0) and pixel width, the row count, the font and
// the selection. The cell function captures the grid by reference, so the input must not outlive
// the grid.
PrintedListInput inputOf(const tamb::FlgEdit& grid) {
  PrintedListInput in;
  for (int j = 0; j < grid.Cols(); ++j) {
    const tamb::FlgEColumn* c = grid.FlgColumns().Item(j);
    if (!c) continue;
    in.columns << PrintedListColumn{c->Title(), grid.TextMatrix(0, vb::Variant(int32_t(j))), qint64(c->PixelWidth())};
  }
  in.rows = grid.Rows();
  in.cell = [&grid](qint64 row, int col) { return grid.TextMatrix(int(row), vb::Variant(int32_t(col))); };
  const QFont f = grid.Font();
  in.fontFamily = f.family();
  // The point size when set, else the pixel size times 0.75 (16 px gives 12 points), else 8.
  in.fontPoints = f.pointSizeF() > 0 ? f.pointSizeF() : (f.pixelSize() > 0 ? f.pixelSize() * 0.75 : 8);
  const IDeviceList* l = Neighbours::deviceList();
  in.selection = PrintedListSelection(nSekce, shell::SectionName(nSekce), l ? l->cWhere() : SqlCondition());
  in.today = vb::Clock::today();
  return in;
}

// The printable width of the current page layout, in the twips that ListWidth and WidthMisfits
// use.
double printableWidthTwips(const QPrinter& printer) { return ListPrintableArea(printer.pageLayout()).width(); }

}  // namespace

void SetListPrintFile(const QString& pdfPath) { listPrintFile() = pdfPath; }

void PrintDeviceList(const tamb::FlgEdit& grid) {
  if (!reportRightCheck()(Pristupy::SesPreh)) return;
  QPrinter& printer = listPrinter();
  // A set PDF path redirects the output; otherwise a file name left from an earlier PDF run is
  // cleared, which turns off printing to a file.
  if (!listPrintFile().isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(listPrintFile());
  } else if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    printer.setOutputFileName(QString());
  }
  PrintedListInput in = inputOf(grid);
  // The dialog opens on landscape when the list is wider than the portrait page.
  const QPageLayout::Orientation kept = printer.pageLayout().orientation();
  printer.setPageOrientation(QPageLayout::Portrait);
  if (printableWidthTwips(printer) < double(ListWidth(in.columns)))
    printer.setPageOrientation(QPageLayout::Landscape);
  else
    printer.setPageOrientation(kept);
  if (!ui::printerSetup(printer, kListTitle)) return;  // cancelled: nothing more

  ui::Hourglass hourglass;
  // Measured again after the dialog, because the user may have changed the paper or the
  // orientation there.
  const QString misfits = WidthMisfits(in.columns, qint64(printableWidthTwips(printer)));
  if (!misfits.isEmpty()) {
    // The wait cursor goes before the beep and question; a cancel ends the command silently.
    ui::Hourglass::resetAll();
    Sound::systemBeep();
    if (ui::MsgBox(WidthQuestion(misfits), ui::vbOKCancel | ui::vbQuestion, kListTitle) != ui::vbOK) return;
  }
  // A new hourglass for the printing itself, since the first was reset for the question.
  ui::Hourglass again;
  QString error;
  if (!PrintListOn(printer, in, &error)) {
    ui::Hourglass::resetAll();
    ui::MsgBox(QStringLiteral("Přehled zařízení se nepodařilo vytisknout.\r\n") + error, ui::vbCritical, kListTitle);
  }
}

// A second install deletes the previous Commands and replaces it. When the window is destroyed,
// the registration is cleared only if it still points at this object; the object itself is kept
// until the next install.
void InstallReports(frmMdiRiruda& w, std::function<tamb::FlgEdit*()> grid) {
  static Commands* commands = nullptr;
  delete commands;
  commands = new Commands(w, std::move(grid));
  Neighbours::setReports(commands);
  QObject::connect(&w, &QObject::destroyed, [] {
    if (Neighbours::reports() == commands) Neighbours::setReports(nullptr);
  });
}

}  // namespace izorv::reports
