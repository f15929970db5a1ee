// Pictures of the editor's three tabs, the overview and the printed page, for looking at
// them as a user does. Run on a display:
//   IZORV_SHOTS=<folder> test_izinspections --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
#include "tests/app/servicing/revize/RevizeFixture.h"

#include "app/reports/frmReport.h"
#include "app/servicing/revize/crpRevize.h"
#include "app/servicing/revize/frmPrehledRevizi.h"
#include "app/servicing/revize/frmRevize.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportViewer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>

using namespace insptest;
using namespace izorv::inspections;

namespace {

// The DISABLED_ prefix keeps this out of normal runs; only --gtest_also_run_disabled_tests runs
// it.
class Screenshots : public InspectionTest {};

// Several rounds let events posted by earlier events (layout, paint) run before a grab; user input
// stays excluded.
void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TEST_F(Screenshots, DISABLED_OfTheWindowsAndThePage) {
  // The folder from IZORV_SHOTS, otherwise the system temp folder.
  const QString dir = qEnvironmentVariable("IZORV_SHOTS", QDir::tempPath());
  report(118);
  sql(
      u("UPDATE Revize SET Popa='0,08', Dz='0,02', Psc='0,01', Plc='0,004', Sestra='Eva Šťastná', "
        "ZodpPracovnik='MUDr. Řehoř', Odstraneni='do 31.5.2024', Odstranil='Jan Novák', DOdstraneni='2024-05-20', "
        "Zavada='Prasklý kryt napájecího zdroje, uvolněný konektor síťové šňůry; kryt vyměněn, konektor dotažen.' "
        "WHERE Id=118"));
  // A cancelled and an unissued report beside 118, so the overview shows each kind of row.
  report(117, QStringLiteral("S"));
  report(0);
  {
    frmRevize w;
    w.rsRev = rowOf(118);
    ASSERT_TRUE(w.Prepare(false));
    w.show();
    settle();
    for (int tab = 0; tab < 3; ++tab) {
      w.tabs()->setCurrentIndex(tab);
      settle();
      w.grab().save(dir + QStringLiteral("/inspections-frmRevize-%1.png").arg(tab + 1));
    }
    w.close();
  }
  {
    frmRevize v;
    v.rsRev = rowOf(117);
    // Opened for viewing only, on the cancelled report.
    ASSERT_TRUE(v.Prepare(true));
    v.show();
    v.tabs()->setCurrentIndex(1);
    settle();
    v.grab().save(dir + QStringLiteral("/inspections-frmRevize-view.png"));
    v.close();
  }
  {
    frmPrehledRevizi o;
    o.show();
    settle();
    o.grab().save(dir + QStringLiteral("/inspections-frmPrehledRevizi.png"));
    // The menu is popped up inside the window so it can be grabbed on its own.
    o.menu()->popup(o.mapToGlobal(QPoint(200, 80)));
    settle();
    o.menu()->grab().save(dir + QStringLiteral("/inspections-mnuFunkce.png"));
    o.menu()->close();
    o.close();
  }
  QString pdf = dir + QStringLiteral("/inspections-crpRevize.pdf");
  // Fires once PrintReport's modal report window runs its event loop. It grabs the window, writes
  // the PDF and accepts, which lets PrintReport return.
  QTimer::singleShot(0, [pdf] {
    auto* w = qobject_cast<izorv::frmReport*>(QApplication::activeModalWidget());
    if (!w) return;
    settle();
    w->grab().save(QFileInfo(pdf).path() + QStringLiteral("/inspections-frmReport.png"));
    report::writePdfFile(w->CRViewer1()->document(), pdf);
    w->accept();
  });
  ASSERT_TRUE(PrintReport(118, 7));
  // Renders the PDF's page as one PNG at 100 dpi; the exit code is not checked.
  QProcess::execute(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-singlefile"),
                     pdf, dir + QStringLiteral("/inspections-crpRevize")});
}

}  // namespace
