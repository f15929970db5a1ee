// The link window itself: its moving dots, and that it cannot be closed while its task runs.
#include "tests/server/LinkFixture.h"

#include <QKeyEvent>

namespace linktest {
namespace {

TEST(LinkWindow, TheDotsWalkFifteenPlacesToTheRightAndStartAgain) {
  izorv::serverlink::frmKomunikace window(nullptr);
  QStringList seen;
  for (int i = 0; i < 16; ++i) {
    window.Posun();
    seen << window.dotsText();
  }
  EXPECT_EQ(seen.first(), QStringLiteral("..."));
  EXPECT_EQ(seen[14], QString(14, QLatin1Char(' ')) + QStringLiteral("..."));
  EXPECT_EQ(seen.last(), QStringLiteral("..."));
  EXPECT_EQ(window.objectName(), QStringLiteral("frmKomunikace"));
  EXPECT_EQ(window.size(), QSize(312, 128));
}

class LinkWindowBusy : public LinkFixture {};

TEST_F(LinkWindowBusy, EscapeAndCloseDoNothingWhileTheTaskRuns) {
  RawFile(central).exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (7,'Defibrilátor',0,'')"));
  startServer();
  useWorkstation(makeWorkstation(QStringLiteral("a")), QStringLiteral("alice"));
  typePasswordWhenAsked();
  int tries = 0;
  bool stayed = true;
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [&] {
    if (!link->busy() || !link->isVisible()) return;
    ++tries;
    QTest::keyClick(link.get(), Qt::Key_Escape);
    link->close();
    stayed = stayed && link->isVisible();
  });
  timer->start();
  EXPECT_TRUE(link->Synchronizuj());
  delete timer;
  EXPECT_GT(tries, 0);
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(link->isVisible());
}

}  // namespace
}  // namespace linktest
