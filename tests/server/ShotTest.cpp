// Pictures of the link window with its moving dots and of the server password question, for
// looking at them as a user would: written only when IZORV_SHOTS names a folder (run under
// xvfb-run with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include "app/serverlink/ServerPassword.h"
#include "app/serverlink/frmKomunikace.h"

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TEST(LinkWindows, Screenshots) {
  const QString folder = qEnvironmentVariable("IZORV_SHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS not set";
  QDir().mkpath(folder);

  // The dots at their first, middle and last place, one picture below the other.
  izorv::serverlink::frmKomunikace link(nullptr);
  QList<QPixmap> phases;
  for (int step = 1; step <= 15; ++step) {
    link.Posun();
    settle();
    if (step == 1 || step == 8 || step == 15) phases << link.grab();
  }
  const auto* dots = link.findChild<QLabel*>(QStringLiteral("lbl"));
  ASSERT_TRUE(dots);
  EXPECT_EQ(dots->text(), QString(14, QLatin1Char(' ')) + QStringLiteral("..."));
  // The last place of the dots still fits the label and the label the window.
  EXPECT_LE(dots->fontMetrics().horizontalAdvance(dots->text()), dots->width());
  EXPECT_TRUE(link.rect().contains(dots->geometry()));
  QPixmap all(phases[0].width(), phases[0].height() * int(phases.size()));
  QPainter p(&all);
  for (int i = 0; i < phases.size(); ++i) p.drawPixmap(0, i * phases[0].height(), phases[i]);
  p.end();
  EXPECT_TRUE(all.save(folder + QStringLiteral("/link-frmKomunikace.png")));

  izorv::serverlink::frmHesloServer password(QStringLiteral("novakova.jana"));
  password.show();
  settle();
  password.findChild<QLineEdit*>(QStringLiteral("txtHeslo"))->setText(QStringLiteral("heslo"));
  settle();
  EXPECT_TRUE(password.grab().save(folder + QStringLiteral("/link-frmHesloServer.png")));
  password.hide();
}

}  // namespace
