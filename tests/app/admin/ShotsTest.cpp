// Pictures of the administration windows for looking at them as a user would: written only
// when IZORV_SHOT_DIR names a folder (run under a real X server, e.g. xvfb-run).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include "app/admin/frmDefSkupin.h"
#include "app/admin/frmPristupy.h"
#include "app/admin/frmUzivatele.h"
#include "app/shell/Login.h"
#include "tests/app/shell/ShellSessionFixture.h"

namespace {

using namespace izorv::admin;

class Shots : public shelltest::ShellSession {
 protected:
  void SetUp() override {
    folder = qEnvironmentVariable("IZORV_SHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "IZORV_SHOT_DIR not set";
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    startUp();
    if (HasFatalFailure()) return;
    for (const char* s :
         {"INSERT INTO S_Sekce VALUES (1,'Chirurgie')", "INSERT INTO S_Sekce VALUES (2,'Interní oddělení')",
          "INSERT INTO S_Sekce VALUES (4,'Radiodiagnostika')",
          "INSERT INTO Uzivatele VALUES ('eva_mala','Eva Malá',12,'2026-01-20 08:15:00')",
          "INSERT INTO Uzivatele VALUES ('jan_novak','Jan Novák',3,'2026-01-28 13:02:11')",
          "INSERT INTO Pristupy VALUES ('Sekce4','eva_mala',0)"})
      ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK);
    ui::MsgBoxScript boxes;
    ASSERT_EQ(izorv::shell::LoginUser(*w), izorv::shell::LoginResult::LoggedIn);
  }
  static void settle() {
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
  }
  void shoot(QWidget& win, const QString& name) {
    settle();
    ASSERT_TRUE(win.grab().save(QDir(folder).filePath("admin-" + name + ".png")));
  }
  QString folder;
};

TEST_F(Shots, Windows) {
  {
    frmPristupy w;
    w.show();  // filled once shown, as when opened
    settle();
    shoot(w, "pristupy");
  }
  {
    frmUzivatele w;
    w.show();  // filled once shown, as when opened
    settle();
    shoot(w, "uzivatele");
  }
  {
    frmDefSkupin w;
    w.show();  // filled once shown, as when opened
    settle();
    shoot(w, "defskupin");
  }
}

}  // namespace
