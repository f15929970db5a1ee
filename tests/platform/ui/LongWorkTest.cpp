#include <gtest/gtest.h>

#include "platform/ui/LongWork.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

namespace {

TEST(LongWork, CommandArrivingDuringTheWorkRunsOnlyAfterItAndStatusIsRestored) {
  QStringList log, status;
  ui::LongWork::setStatusSink([&](const QString& s) { status << s; });
  {
    ui::LongWork work(QStringLiteral("Převod dat…"));
    // A command posted while the work runs: the work's pumps deliver it, and it must wait.
    QTimer::singleShot(0, [&] { ui::LongWork::whenIdle([&] { log << QStringLiteral("command"); }); });
    for (int i = 0; i < 5; ++i) {
      ui::LongWork::pump();
      log << QStringLiteral("step");
    }
    EXPECT_TRUE(ui::LongWork::isActive());
  }
  EXPECT_FALSE(ui::LongWork::isActive());
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(log, (QStringList{"step", "step", "step", "step", "step", "command"}));
  EXPECT_EQ(status.first(), QStringLiteral("Převod dat…"));
  EXPECT_EQ(status.last(), QString());
  ui::LongWork::setStatusSink({});
}

TEST(LongWork, TheStatusShownBeforeComesBackUnlessItWasRewrittenMeanwhile) {
  QString panel = QStringLiteral("Počet záznamů: 3");
  ui::LongWork::setStatusSink([&](const QString& s) { panel = s; }, [&] { return panel; });
  {
    ui::LongWork work(QStringLiteral("Načítání seznamu…"));
    EXPECT_EQ(panel, QStringLiteral("Načítání seznamu…"));
  }
  EXPECT_EQ(panel, QStringLiteral("Počet záznamů: 3"));
  {
    ui::LongWork work(QStringLiteral("Načítání seznamu…"));
    panel = QStringLiteral("Počet záznamů: 5");  // the list reloaded during the work
  }
  EXPECT_EQ(panel, QStringLiteral("Počet záznamů: 5"));
  ui::LongWork::setStatusSink({});
}

// Work that shows no text of its own puts nothing back: what the main window wrote meanwhile
// (its record count on activation, an empty panel when it was left) stays, whatever an
// earlier work left behind.
TEST(LongWork, WorkWithoutATextOfItsOwnLeavesTheStatusToItsOwner) {
  QString panel = QStringLiteral("Počet záznamů: 3");
  ui::LongWork::setStatusSink([&](const QString& s) { panel = s; }, [&] { return panel; });
  { ui::LongWork earlier(QStringLiteral("Načítání seznamu…")); }
  ASSERT_EQ(panel, QStringLiteral("Počet záznamů: 3"));
  panel.clear();  // a dialog came up: the main window was left
  {
    ui::LongWork work;
    panel = QStringLiteral("Počet záznamů: 3");  // the dialog closed: the main window is active again
  }
  EXPECT_EQ(panel, QStringLiteral("Počet záznamů: 3"));
  {
    ui::LongWork work;
    panel.clear();  // the main window is left during the work
  }
  EXPECT_EQ(panel, QString());
  {
    ui::LongWork outer(QStringLiteral("Převod dat…"));
    { ui::LongWork inner; }
    EXPECT_EQ(panel, QStringLiteral("Převod dat…"));
  }
  EXPECT_EQ(panel, QString());
  ui::LongWork::setStatusSink({});
}

TEST(LongWork, CommandWithoutWorkRunsAtOnce) {
  bool ran = false;
  ui::LongWork::whenIdle([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
