// The inspection reports as the main window reaches them: installed in Neighbours, a new
// report of a device opened modally, the overview of one device non-modal and replaced.

#include "tests/app/servicing/revize/RevizeFixture.h"

#include "app/servicing/revize/RevizeWindows.h"
#include "app/servicing/revize/frmPrehledRevizi.h"
#include "app/servicing/revize/frmRevize.h"
#include "controls/grid/FlgEdit.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace insptest;
using namespace izorv::inspections;

namespace {

class InstallTest : public InspectionTest {};

TEST_F(InstallTest, TheMainWindowsCommandsReachTheWindows) {
  auto ins = std::make_unique<Inspections>(nullptr);
  EXPECT_EQ(Neighbours::inspectionReport(), ins.get());
  EXPECT_EQ(Neighbours::inspectionOverview(), ins.get());

  // A new report of the current device: the editor, modal.
  // Closed by Storno once it is the modal window (its loading lets events run before it is).
  QString caption;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* w = qobject_cast<frmRevize*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) return;
    poll.stop();
    caption = w->windowTitle();
    w->findChild<QPushButton*>("cmdStorno")->click();
  });
  poll.start(10);
  IInspectionReport* report = Neighbours::inspectionReport();
  report->SetNovyZaznam(true);
  report->SetIdZ(7);
  EXPECT_TRUE(report->Run(false));
  EXPECT_EQ(caption, u("Navedení nové revizní zprávy"));

  // The reports of one device, non-modal; asking again for another device replaces it.
  sql("INSERT INTO Revize(Id,Id_Z) VALUES(3,7)");
  IInspectionOverview* overview = Neighbours::inspectionOverview();
  overview->SetZarizeni(7);
  overview->ShowNonModal();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(overview->Loaded());
  EXPECT_EQ(ins->nonModal()->grid()->Rows(), 1);
  overview->Unload();
  EXPECT_FALSE(overview->Loaded());
  overview->SetZarizeni(8);
  overview->ShowNonModal();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(ins->nonModal()->grid()->Rows(), 0);

  ins.reset();
  EXPECT_EQ(Neighbours::inspectionReport(), nullptr);
}

}  // namespace
