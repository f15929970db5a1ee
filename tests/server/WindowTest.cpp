// The link window itself: its moving dots, and that it cannot be closed while its task runs.
#include "tests/server/LinkFixture.h"

#include <QKeyEvent>

#include "platform/net/LinkProtocol.h"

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
  addFreeCard7();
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

// The server closes a connection that does not greet it in time: a user who takes longer over
// the password than that still checks the card out, and the pointer is no hourglass while
// the password is typed.
class LinkWindowPassword : public LinkFixture {};

TEST_F(LinkWindowPassword, APasswordTypedSlowlyStillChecksTheCardOut) {
  addFreeCard7();
  startServer();
  useWorkstation(makeWorkstation(QStringLiteral("a")), QStringLiteral("alice"));
  bool hourglass = true;
  auto* watch = new QTimer;
  watch->setInterval(10);
  QObject::connect(watch, &QTimer::timeout, watch, [&hourglass, watch] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != QLatin1String("frmHesloServer")) return;
    watch->stop();
    const QCursor* cursor = QApplication::overrideCursor();
    hourglass = cursor && cursor->shape() == Qt::WaitCursor;
  });
  watch->start();
  typePasswordWhenAsked(QString(), net::LinkHelloTimeoutMs + 1500);
  EXPECT_TRUE(link->Zamkni(7));
  delete watch;
  EXPECT_FALSE(hourglass);
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")), QStringLiteral("alice"));
}

}  // namespace
}  // namespace linktest
