// The sleep settings with a power service, and the sleep close.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "app/core/Locks.h"
#include "app/shell/Login.h"
#include "app/shell/Shutdown.h"
#include "app/shell/frmPowerDown.h"
#include "platform/power/PowerService.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

class Sleep : public shelltest::ShellSession {
 protected:
  void SetUp() override {
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    startUp();
    if (HasFatalFailure()) return;
    control = new izorv::shell::PowerControl(*w, &service);
  }
  void TearDown() override {
    delete control;
    ShellSession::TearDown();
  }
  void check(const char* item, bool on) { w->MenuItem(QString::fromLatin1(item))->setChecked(on); }
  void loginAndOpenWindows() {
    ui::MsgBoxScript boxes;
    ASSERT_EQ(izorv::shell::LoginUser(*w), izorv::shell::LoginResult::LoggedIn);
    ASSERT_TRUE(izorv::AcquireLock(QStringLiteral("CisOrg")));
    listWindow = new QWidget;
    list.window = listWindow;
    Neighbours::setDeviceList(&list);
    w->AddChild(listWindow)->show();
    w->AddChild(new QWidget)->show();  // another child window, e.g. a device card
    dialog = new QDialog(w);
    dialog->show();
    other = new QWidget;  // a window of the program outside the main window
    other->show();
  }

  power::FakePowerService service;
  izorv::shell::PowerControl* control = nullptr;
  shelltest::Log log;
  shelltest::FakeDeviceList list{log};
  QWidget* listWindow = nullptr;
  QDialog* dialog = nullptr;
  QWidget* other = nullptr;
};

TEST_F(Sleep, TheCheckMarksChooseTheInhibitors) {
  struct Case {
    bool end, disable;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    check("mnuPowerEndApplication", c.end);
    check("mnuPowerDisableSuspend", c.disable);
    emit w->powerSettingsChanged();
    EXPECT_EQ(service.sleepDelayed(), c.end);
    EXPECT_EQ(service.sleepBlocked(), c.disable);
  }
}

TEST_F(Sleep, OneItemTakingOverFromTheOtherMovesTheInhibitor) {
  check("mnuPowerEndApplication", true);
  control->apply();
  // The click handler unchecks the other item without the timer.
  check("mnuPowerDisableSuspend", true);
  check("mnuPowerEndApplication", false);
  EXPECT_TRUE(service.sleepBlocked());
  EXPECT_FALSE(service.sleepDelayed());
}

TEST_F(Sleep, RefusedWhileSleepIsDisabled) {
  loginAndOpenWindows();
  check("mnuPowerDisableSuspend", true);
  control->apply();
  EXPECT_FALSE(service.requestSleep());
  EXPECT_TRUE(izorv::shell::SessionActive());
  EXPECT_TRUE(dialog->isVisible());
  delete other;
}

TEST_F(Sleep, WithoutASettingSleepPassesUnnoticed) {
  loginAndOpenWindows();
  control->apply();
  EXPECT_TRUE(service.requestSleep());
  EXPECT_TRUE(izorv::shell::SessionActive());
  EXPECT_FALSE(control->poweredDown());
  delete other;
}

TEST_F(Sleep, TheSleepCloseLogsOutAndClosesEveryWindow) {
  loginAndOpenWindows();
  check("mnuPowerEndApplication", true);
  control->apply();
  ASSERT_TRUE(service.delayHeld());

  EXPECT_TRUE(service.requestSleep());
  EXPECT_TRUE(control->poweredDown());
  // Every window of the program is closed, the main window stays.
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(other->isVisible());
  for (QMdiSubWindow* sub : w->mdiArea()->subWindowList()) EXPECT_FALSE(sub->isVisible());
  EXPECT_FALSE(listWindow->isVisible());
  // Logged out: no session table, login or lock rows of the user; the data file closed.
  EXPECT_FALSE(izorv::shell::SessionActive());
  EXPECT_TRUE(q(QStringLiteral("SELECT * FROM S_Lock")).isEmpty());
  EXPECT_TRUE(q(QStringLiteral("SELECT * FROM S_Prihlaseni")).isEmpty());
  EXPECT_TRUE(q(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'S_Log_%'")).isEmpty());
  EXPECT_FALSE(q(QStringLiteral("SELECT LastLog FROM Uzivatele")).value(0).isEmpty());
  EXPECT_FALSE(db::DbGateway::MainConnection()->isOpen());
  // The system may sleep now.
  EXPECT_FALSE(service.delayHeld());
  EXPECT_GE(service.releases(), 1);
  for (const char* menu : {"mnuEvidence", "mnuPrehledRevizi", "mnuCisel", "mnuTisk", "mnuNahled", "mnuObjednavky",
                           "mnuSet", "mnuNapoveda"})
    EXPECT_FALSE(w->MenuItem(QString::fromLatin1(menu))->isEnabled()) << menu;
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Návrat z režimu spánku"));
  // frmPowerDown takes the activation and the user comes back to the main window: the text
  // stays.
  w->MDIForm_Deactivate();
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Návrat z režimu spánku"));
  w->MDIForm_Activate();
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Návrat z režimu spánku"));
  // The shortcut of an item under a disabled menu still triggers its action: nothing runs.
  shelltest::FakeCard card{log};
  Neighbours::setDeviceCard(&card);
  w->MenuItem(QStringLiteral("mnuNovy"))->trigger();
  EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(',')).toStdString();
  Neighbours::setDeviceCard(nullptr);
  auto* down = w->findChild<frmPowerDown*>(QStringLiteral("frmPowerDown"));
  ASSERT_NE(down, nullptr);
  EXPECT_TRUE(down->isVisible());
  EXPECT_EQ(down->windowTitle(), QStringLiteral("Režim spánku"));
  EXPECT_EQ(down->findChild<QLabel*>(QStringLiteral("lbl"))->text(),
            QStringLiteral("Systém přešel do úsporného režimu. Spusťte znovu aplikaci."));
  EXPECT_EQ(down->cmd()->text(), QStringLiteral("Ukončit"));

  // After the wake-up nothing runs twice, and closing the main window ends without error.
  service.wakeUp();
  EXPECT_FALSE(service.delayHeld());
  izorv::shell::OrderlyExit(*w);
  delete other;
}

TEST_F(Sleep, ThePowerDownWindowKeepsItsFrameInTheMiddle) {
  frmPowerDown down;
  down.resize(500, 301);
  down.show();
  EXPECT_EQ(down.fra()->x(), (500 - down.fra()->width()) / 2);
  EXPECT_EQ(down.fra()->y(), (301 - down.fra()->height()) / 2);
}

}  // namespace
