// Connections that never finish their introduction, from one machine or from several: the
// server ends them in its time and goes on accepting and serving correct workstations,
// during such a flood and after it.
#include "tests/server/HandClients.h"

#include "platform/net/LinkProtocol.h"
#include "platform/ui/MsgBox.h"
#include "server/ConnectionBounds.h"
#include "server/HelloThrottle.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <vector>

namespace linktest {
namespace {

using izorv::server::ConnectionBounds;

// Whether a TLS handshake with the server from that loopback address finishes in time.
bool handshakeFrom(const QHostAddress& from, quint16 port, int ms) {
  QSslSocket socket;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  socket.setSslConfiguration(tls);
  socket.bind(from);
  socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
  return QTest::qWaitFor([&] { return socket.isEncrypted(); }, ms);
}

class LinkFlood : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    if (HasFatalFailure()) return;
    addFreeCard7();
    a = makeWorkstation(QStringLiteral("a"));
  }

  // Alice on her workstation, signing in anew (a new connection and hello) with a time-out
  // of seconds for each request.
  void signIn(int seconds) {
    useWorkstation(a, QStringLiteral("alice"));
    setSetting(QStringLiteral("ServerTimeout"), QString::number(seconds));
    typePasswordWhenAsked();
    showInList(a, 7);
  }

  QString mark() { return RawFile(central).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")); }

  QString a;
};

// Forty silent connections of one machine, held and renewed as the server ends them (the
// oldest for each new one over the machine's share, the others at their time), and then
// closed all at once while the server holds as many of them as it lets one machine hold;
// three rounds in which the server ends at least as many as it holds. Meanwhile a workstation
// of another machine is served, and after each round a new hello succeeds within seconds:
// connections that end before their TLS handshake never leave the server without accepting.
TEST_F(LinkFlood, FortySilentConnectionsHeldAndRenewedDoNotStopTheServer) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const QHostAddress elsewhere(QStringLiteral("127.0.0.2"));
  const int idle = serverOpenFiles();
  // The server holds at least so many of one machine's silent connections at a time.
  constexpr int kHeld = 30;
  const auto holding = [&] { return serverOpenFiles() >= idle + kHeld; };
  QElapsedTimer clock;
  clock.start();
  int made = 0, inTime = 0, atOnce = 0;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    SilentConnections flood(port, elsewhere, 40);
    ASSERT_TRUE(QTest::qWaitFor(holding, 30000)) << serverOpenFiles() - idle << " of the flood held";
    if (round == 1) {
      signIn(20);
      EXPECT_TRUE(link->Zamkni(7)) << "during the flood";
      EXPECT_EQ(mark().toStdString(), "alice");
    }
    // The server ends the connections it held; they are opened again, and it holds as many
    // again. Then they all end at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.endedInTime() + flood.endedAtOnce() >= kHeld; }, 60000))
        << flood.endedInTime() + flood.endedAtOnce() << " ended";
    ASSERT_TRUE(QTest::qWaitFor(holding, 30000)) << serverOpenFiles() - idle << " of the flood held";
    made += flood.connects();
    inTime += flood.endedInTime();
    atOnce += flood.endedAtOnce();
    flood.close();

    // A new hello succeeds within seconds.
    signIn(5);
    const bool in = round % 2 == 1;
    ASSERT_TRUE(in ? link->Odemkni(7) : link->Zamkni(7)) << "after the flood";
    EXPECT_EQ(mark().toStdString(), in ? "" : "alice");
  }
  std::printf(
      "silent connections from one machine: 40 kept open in three rounds, %lld ms in all; %d made, %d held "
      "until the server's time, %d ended before it (giving way to newer ones)\n",
      static_cast<long long>(clock.elapsed()), made, inTime, atOnce);
  // The flooding machine is let in again.
  EXPECT_TRUE(handshakeFrom(elsewhere, port, 5000));
}

// Silent connections of the workstation's own address (one network behind a router, a
// terminal server) at the bound of its unfinished connections: the workstation's new
// connection takes the place of the oldest of them, and it signs in and works, round after
// round, while the flood renews what the server ends.
TEST_F(LinkFlood, AWorkstationGetsInBesideSilentConnectionsOfItsOwnAddressAtTheirBound) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const int idle = serverOpenFiles();
  SilentConnections flood(port, QHostAddress::LocalHost, ConnectionBounds::MaxUnfinishedPerAddress);
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    // The server holds the whole flood, the address's share (and, after the first round,
    // the workstation's connection of the last round).
    const int held = idle + ConnectionBounds::MaxUnfinishedPerAddress + (round > 1 ? 1 : 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverOpenFiles() >= held; }, 30000))
        << serverOpenFiles() - idle << " of the flood held";
    const int before = flood.endedAtOnce();
    signIn(10);
    const bool out = round % 2 == 1;
    ASSERT_TRUE(out ? link->Zamkni(7) : link->Odemkni(7)) << "beside the flood";
    EXPECT_EQ(mark().toStdString(), out ? "alice" : "");
    EXPECT_GT(flood.endedAtOnce(), before) << "none of the flood gave way";
  }
}

// Four floods of silent connections from the workstation's own address (one network behind a
// router), about sixty a second in all, each renewing what the server ends, while someone on
// that network has mistyped a password a few times, so that every hello from there waits its
// turn for a second. The workstation's user starts the program again and again, signs in and
// checks the card out or in, a fifth of a second apart: every round gets in. Newcomers of the
// flood take the places of its own silent connections, never that of a hello waiting its turn.
TEST_F(LinkFlood, AWorkstationSigningInAgainAndAgainGetsInBesideFloodsOfItsOwnAddress) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const QHostAddress here = QHostAddress::LocalHost;
  for (int i = 0; i <= izorv::server::HelloThrottle::FreeFailures; ++i) {
    HandHello mistyped(port, here, QStringLiteral("bob"), QStringLiteral("heslo-alice"), centralVersion());
    ASSERT_TRUE(QTest::qWaitFor([&] { return mistyped.done(); }, 30000));
    ASSERT_EQ(mistyped.answer().value(QStringLiteral("error")).toString().toStdString(), "auth");
  }
  // Twelve connections of the floods more than the address may hold wait to be opened again
  // at any time: about sixty newcomers a second.
  constexpr int kFloods = 4, kRounds = 6;
  constexpr int kEach = (ConnectionBounds::MaxUnfinishedPerAddress + 12) / kFloods;
  std::vector<std::unique_ptr<SilentConnections>> floods;
  for (int f = 0; f < kFloods; ++f) floods.push_back(std::make_unique<SilentConnections>(port, here, kEach));
  const auto sum = [&](int (SilentConnections::*count)() const) {
    int n = 0;
    for (const auto& f : floods) n += (f.get()->*count)();
    return n;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return sum(&SilentConnections::endedAtOnce) > 0; }, 30000))
      << "the floods never reached the address's bound";
  const int connectsBefore = sum(&SilentConnections::connects), gaveWayBefore = sum(&SilentConnections::endedAtOnce);
  QElapsedTimer clock;
  clock.start();
  QStringList failed;
  for (int round = 1; round <= kRounds; ++round) {
    ui::MsgBoxScript boxes{ui::MsgBoxScript::DefaultButton, ui::MsgBoxScript::DefaultButton};
    signIn(10);
    const bool out = mark().isEmpty();
    const bool done = out ? link->Zamkni(7) : link->Odemkni(7);
    if (!done || mark().isEmpty() == out || !boxes.boxes().isEmpty())
      failed << QStringLiteral("%1 %2").arg(round).arg(boxes.boxes().isEmpty() ? QString() : boxes.last().prompt);
    QTest::qWait(200);
  }
  const qint64 ms = std::max<qint64>(clock.elapsed(), 1);
  std::printf("%d rounds of a workstation beside %lld silent connections a second of its address, in %lld ms\n",
              kRounds, static_cast<long long>((sum(&SilentConnections::connects) - connectsBefore) * 1000LL / ms),
              static_cast<long long>(ms));
  EXPECT_TRUE(failed.isEmpty()) << "rounds that failed: " << failed.join(QStringLiteral("; ")).toStdString();
  EXPECT_GT(sum(&SilentConnections::endedAtOnce), gaveWayBefore) << "none of the floods gave way meanwhile";
}

// The server may hold few files open. One machine's flood takes no more than its share of
// them: a new workstation is served meanwhile. Several machines together take no more than
// half of them: a workstation signed in before goes on working (the data file's journal needs
// a file too), and a new one is served once the flood is over.
TEST_F(LinkFlood, FloodsThatWouldUseUpTheServersFilesLeaveItServing) {
  constexpr int kOpenFiles = 128;
  const struct {
    const char* what;
    int machines;
    int perMachine;
    bool newServedDuring;
  } cases[] = {
      {"one machine, more connections than the server may hold files", 1, 80, true},
      {"five machines, together more than the server may hold files", 5, 40, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(startServer(QString(), kOpenFiles));
    signIn(20);
    ASSERT_TRUE(link->Zamkni(7)) << "before the flood";
    const int idle = serverOpenFiles();
    std::vector<std::unique_ptr<SilentConnections>> floods;
    for (int m = 0; m < k.machines; ++m)
      floods.push_back(std::make_unique<SilentConnections>(port, QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + m)),
                                                           k.perMachine));
    // The flood stands: the server holds as many of its connections as it lets one machine
    // hold, or as it lets all hold.
    const int full = idle + std::min(k.machines * ConnectionBounds::MaxUnfinishedPerAddress,
                                     ConnectionBounds::maxUnfinished(kOpenFiles));
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverOpenFiles() >= full; }, 30000))
        << serverOpenFiles() << " files open, " << full << " awaited";
    // The workstation signed in before checks the card in and out while the flood stands
    // for a few seconds (the connections that found the system's queue full come again in
    // that time) and in again.
    QElapsedTimer standing;
    standing.start();
    int cycles = 0;
    for (bool in = true; in || standing.elapsed() < 3000; in = !in, ++cycles) {
      ASSERT_TRUE(in ? link->Odemkni(7) : link->Zamkni(7))
          << "the workstation signed in before, " << cycles << " steps into the flood";
      ASSERT_EQ(mark().toStdString(), in ? "" : "alice");
    }
    if (k.newServedDuring) {
      signIn(5);
      EXPECT_TRUE(link->Zamkni(7)) << "a new workstation during the flood";
      EXPECT_EQ(mark().toStdString(), "alice");
      RawFile(central).exec(QStringLiteral("UPDATE Zarizeni SET Zamek='' WHERE Id=7"));
    }
    floods.clear();
    signIn(20);
    EXPECT_TRUE(link->Zamkni(7)) << "a new workstation after the flood";
    EXPECT_EQ(mark().toStdString(), "alice");
    RawFile(central).exec(QStringLiteral("UPDATE Zarizeni SET Zamek='' WHERE Id=7"));
  }
}

}  // namespace
}  // namespace linktest
