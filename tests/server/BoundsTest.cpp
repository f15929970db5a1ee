// The server's files and threads: signed-in users who open connection after connection get no
// more than their share and the server's bound, and a server that has no file left neither ends
// nor stops accepting. Meanwhile and afterwards a workstation is told or served. First the rules
// of the bounds themselves: which connection gives way to a new one, and what counts.
#include "tests/server/HandClients.h"
#include "tests/server/RemoteDesk.h"

#include "server/ConnectionBounds.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

namespace linktest {
namespace {

using izorv::server::ConnectionBounds;

const QString kLimit = QStringLiteral(
    "Server nyní nepřijímá další připojení, je k němu připojeno příliš mnoho spojení. Zkuste to prosím znovu za "
    "chvíli.");

// One address's connections, the oldest first, each written as one letter: '.' silent, 'h'
// its hello has come, 'u' silent and upgraded (its place moved to its WebSocket's key), 's'
// signed in, 'x' ended, 'o' a silent one of another address. Then a new connection of the
// address comes: it takes a place, maybe the place of one that gives way, or is refused.
TEST(ConnectionBoundsRule, TheOldestSilentConnectionOfAnAddressGivesWayAndAHelloNever) {
  const QHostAddress here(QStringLiteral("10.0.0.1")), other(QStringLiteral("10.0.0.2"));
  constexpr int kAll = ConnectionBounds::MaxUnfinishedPerAddress;
  const auto row = [](std::initializer_list<std::pair<int, char>> runs) {
    QByteArray r;
    for (const auto& [count, c] : runs) r += QByteArray(count, c);
    return r;
  };
  constexpr int kRefused = -2, kNone = -1;
  const struct {
    const char* what;
    QByteArray connections;
    int givesWay;  // its place in the row, kNone, or kRefused
  } cases[] = {
      {"all silent: the oldest", row({{kAll, '.'}}), 0},
      {"the oldest have sent their hellos: the oldest silent one", row({{3, 'h'}, {kAll - 3, '.'}}), 3},
      {"hellos and silent ones mixed", row({{1, '.'}, {1, 'h'}, {kAll - 2, '.'}}), 0},
      {"only the newest is silent", row({{kAll - 1, 'h'}, {1, '.'}}), kAll - 1},
      {"every place holds a hello: the newcomer is refused", row({{kAll, 'h'}}), kRefused},
      {"an upgraded connection keeps its age", row({{1, 'u'}, {kAll - 1, '.'}}), 0},
      {"a signed-in connection holds no place", row({{1, 's'}, {kAll - 1, 'h'}}), kNone},
      {"an ended connection holds no place", row({{1, 'x'}, {kAll - 1, 'h'}}), kNone},
      {"another address's connections count apart", row({{kAll, 'o'}, {kAll - 1, 'h'}}), kNone},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ConnectionBounds bounds(100000, nullptr);
    std::vector<ConnectionBounds::Key> keys;
    for (const char c : k.connections) {
      ConnectionBounds::Key key = keys.size() + 1;
      ASSERT_TRUE(bounds.admit(key, c == 'o' ? other : here).admitted);
      if (c == 'u') {
        ASSERT_TRUE(bounds.move(key, key + 1000));
        key += 1000;
      }
      if (c == 'h' || c == 's') bounds.helloCame(key);
      if (c == 's') {
        ASSERT_TRUE(bounds.signIn(key, QStringLiteral("user%1").arg(keys.size())));
      }
      if (c == 'x') bounds.end(key);
      keys.push_back(key);
    }
    const ConnectionBounds::Admission newcomer = bounds.admit(1000000, here);
    EXPECT_EQ(newcomer.admitted, k.givesWay != kRefused);
    EXPECT_EQ(newcomer.givesWay, k.givesWay >= 0 ? keys[size_t(k.givesWay)] : 0);
  }
}

// Sign-ins of logins, written as they come in the hellos, a few connections at a time: each
// is let in, refused over the bounds, or closes; a login counts however it is written. The
// server may open 80 files: ten connections may be signed in in all.
TEST(ConnectionBoundsRule, SignedInConnectionsCountPerLoginCaseFoldedAndInAll) {
  constexpr int kPerLogin = ConnectionBounds::MaxSignedInPerLogin, kOpenFiles = 80;
  ASSERT_EQ(ConnectionBounds::maxSignedIn(kOpenFiles), 10);
  enum What { In, Limit, Close };
  struct Step {
    const char* login;
    int connections;
    What what;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"a login's connections up to its bound, however it is written",
       {{"Alice", kPerLogin, In}, {"ALICE", 1, Limit}, {"alice", 1, Limit}, {"bob", 1, In}}},
      {"closed connections give their places back under the login case-folded",
       {{"Alice", kPerLogin, In}, {"Alice", kPerLogin, Close}, {"alice", kPerLogin, In}, {"aLICE", 1, Limit}}},
      {"all logins together up to the server's bound",
       {{"alice", 5, In}, {"bob", 5, In}, {"carol", 1, Limit}, {"bob", 1, Close}, {"carol", 1, In}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ConnectionBounds bounds(kOpenFiles, nullptr);
    std::map<QString, std::vector<ConnectionBounds::Key>> signedIn;  // by the login as written
    ConnectionBounds::Key next = 0;
    for (const Step& step : k.steps) {
      const QString login = QString::fromLatin1(step.login);
      for (int i = 0; i < step.connections; ++i) {
        SCOPED_TRACE(QStringLiteral("%1, connection %2").arg(login).arg(i + 1).toStdString());
        if (step.what == Close) {
          bounds.end(signedIn[login].back());
          signedIn[login].pop_back();
          continue;
        }
        ASSERT_TRUE(bounds.admit(++next, QHostAddress(QStringLiteral("10.0.0.1"))).admitted);
        bounds.helloCame(next);
        const bool in = bounds.signIn(next, login);
        EXPECT_EQ(in, step.what == In);
        if (in) signedIn[login].push_back(next);
      }
    }
  }
}

// The unfinished connections in all: with 40 of them (the bound of a server that may open 80
// files) the server accepts no more. After each way one of them may go on, it accepts again,
// and is told so once, or it still does not.
TEST(ConnectionBoundsRule, AConnectionThatEndsOrSignsInFreesAPlaceInAll) {
  constexpr int kOpenFiles = 80;
  const int places = ConnectionBounds::maxUnfinished(kOpenFiles);
  ASSERT_EQ(places, 40);
  using Key = ConnectionBounds::Key;
  const struct {
    const char* what;
    std::function<void(ConnectionBounds&, Key)> step;
    bool frees;
  } cases[] = {
      {"it ends", [](ConnectionBounds& b, Key k) { b.end(k); }, true},
      {"it signs in", [](ConnectionBounds& b, Key k) { EXPECT_TRUE(b.signIn(k, QStringLiteral("bob"))); }, true},
      {"its hello comes", [](ConnectionBounds& b, Key k) { b.helloCame(k); }, false},
      {"its sign-in is refused over its login's bound",
       [](ConnectionBounds& b, Key k) { EXPECT_FALSE(b.signIn(k, QStringLiteral("Alice"))); }, false},
      {"it is upgraded", [](ConnectionBounds& b, Key k) { EXPECT_TRUE(b.move(k, k + 1000)); }, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    int told = 0;
    ConnectionBounds bounds(kOpenFiles, [&told] { ++told; });
    ConnectionBounds::Key key = 0;
    for (int i = 0; i < ConnectionBounds::MaxSignedInPerLogin; ++i) {
      ASSERT_TRUE(bounds.admit(++key, QHostAddress(QStringLiteral("10.0.1.1"))).admitted);
      ASSERT_TRUE(bounds.signIn(key, QStringLiteral("alice")));
    }
    ASSERT_EQ(told, 0) << "the signed-in hold no unfinished place";
    for (int i = 0; i < places; ++i) {
      ASSERT_TRUE(bounds.wantsConnection());
      ASSERT_TRUE(bounds.admit(++key, QHostAddress(QStringLiteral("10.0.0.%1").arg(i + 1))).admitted);
    }
    EXPECT_FALSE(bounds.wantsConnection());
    k.step(bounds, key);
    EXPECT_EQ(bounds.wantsConnection(), k.frees);
    EXPECT_EQ(told, k.frees ? 1 : 0);
  }
}

class ServerBounds : public RemoteDesk {
 protected:
  void SetUp() override {
    RemoteDesk::SetUp();
    if (HasFatalFailure()) return;
    keepServerLog = true;
    version = centralVersion();
  }

  // Waits until every hello from the first on has its answer or its end.
  static bool settled(const std::vector<std::unique_ptr<HandHello>>& hellos, size_t first, int ms) {
    return QTest::qWaitFor(
        [&] {
          return std::all_of(hellos.begin() + qsizetype(first), hellos.end(),
                             [](const auto& h) { return h->answerMs() >= 0 || h->done(); });
        },
        ms);
  }

  QString version;
};

// Five users each sign in on 60 connections from their own machine and stay idle, with a server
// that may open 256 files (its soft limit; its hard one is higher): each user gets no more
// connections than a login may have, all of them no more than the server's bound, and every
// other hello is refused with "limit". A workstation is told so; once the connections close, it
// signs in and checks a card out and in.
TEST_F(ServerBounds, UsersSigningInOnConnectionAfterConnectionGetNoMoreThanTheBoundsAndTheServerGoesOn) {
  constexpr int kOpenFiles = 256, kUsers = 5, kPerUser = 60, kAtOnce = 10;
  const QStringList logins = {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
                              QStringLiteral("dana"), QStringLiteral("emil")};
  for (const QString& login : logins.mid(2))
    ASSERT_TRUE(izorv::server::UserFile::setUser(users, login, QStringLiteral("heslo-") + login, nullptr, 1000));
  ASSERT_NO_FATAL_FAILURE(startServer(QString(), kOpenFiles));
  rlimit files{};
  ASSERT_EQ(::prlimit(serverPid(), RLIMIT_NOFILE, nullptr, &files), 0);
  ASSERT_EQ(files.rlim_cur, rlim_t(kOpenFiles));
  ASSERT_GT(ConnectionBounds::maxSignedIn(qint64(std::min<rlim_t>(files.rlim_max, 1 << 20))),
            ConnectionBounds::maxSignedIn(kOpenFiles))
      << "the hard limit " << files.rlim_max << " would give the same bound";
  const QString a = newWorkstation(QStringLiteral("a"), QStringLiteral("alice"));
  link.reset();  // its connection ends
  Neighbours::setServerLink(nullptr);
  const int idle = serverOpenFiles();

  // Each user opens a few connections at a time, the next ones once those are answered.
  std::vector<std::unique_ptr<HandHello>> hellos;
  std::vector<int> userOf;
  for (int round = 0; round * kAtOnce < kPerUser; ++round) {
    const size_t first = hellos.size();
    for (int u = 0; u < kUsers; ++u)
      for (int i = 0; i < kAtOnce; ++i) {
        hellos.push_back(std::make_unique<HandHello>(port, QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + u)),
                                                     logins[u], QStringLiteral("heslo-") + logins[u], version));
        userOf.push_back(u);
      }
    ASSERT_TRUE(settled(hellos, first, 60000)) << "round " << round << ": hellos without an answer";
  }
  ASSERT_TRUE(serverRunning());
  int limited = 0;
  std::vector<int> in(kUsers);
  QStringList unexpected;
  for (size_t i = 0; i < hellos.size(); ++i) {
    const HandHello& h = *hellos[i];
    if (h.answer().value(QStringLiteral("ok")).toBool()) {
      ++in[size_t(userOf[i])];
      EXPECT_FALSE(h.done()) << "a signed-in connection was closed";
    } else if (h.answer().value(QStringLiteral("error")).toString() == QLatin1String("limit")) {
      ++limited;
    } else {
      unexpected << QString::fromUtf8(QJsonDocument(h.answer()).toJson(QJsonDocument::Compact));
    }
  }
  for (int u = 0; u < kUsers; ++u)
    EXPECT_LE(in[size_t(u)], ConnectionBounds::MaxSignedInPerLogin) << logins[u].toStdString();
  const int signedIn = std::accumulate(in.begin(), in.end(), 0);
  std::printf("%d users with %d connections each, a server of %d files: %d signed in, %d refused (limit)\n", kUsers,
              kPerUser, kOpenFiles, signedIn, limited);
  EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(signedIn,
            std::min(kUsers * ConnectionBounds::MaxSignedInPerLogin, ConnectionBounds::maxSignedIn(kOpenFiles)));
  EXPECT_EQ(signedIn + limited, kUsers * kPerUser);
  EXPECT_TRUE(serverLogged(QStringLiteral("refused: signed-in connections of the login")));

  // Alice at her workstation is told.
  sitAt(a, QStringLiteral("alice"));
  ui::MsgBoxRecord told;
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(QStringLiteral("Zarizeni"), a, 7);
    ASSERT_EQ(boxes.boxes().size(), 1);
    told = boxes.last();
  }
  EXPECT_EQ(told.prompt, kLimit);
  EXPECT_EQ(told.icon, ui::vbExclamation);
  shootBox(told, QStringLiteral("link-limit"));
  EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "");

  // The users close their connections; then she works.
  hellos.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return serverOpenFiles() <= idle + 1; }, 30000))
      << serverOpenFiles() << " files open, " << idle << " before";
  ui::MsgBoxScript boxes{ui::vbOK};
  checkOut(QStringLiteral("Zarizeni"), a, 7);
  EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "alice");
  checkIn(QStringLiteral("Zarizeni"), a, 7);
  EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "");
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  EXPECT_TRUE(serverRunning());
}

// A login's signed-in connections are counted whatever the case it is written in: eight of
// "Alice" take all of its places, and once they are closed, eight of "alice" get in.
TEST_F(ServerBounds, ClosedConnectionsGiveTheirPlacesBackToTheLoginWhateverItsCase) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const int idle = serverOpenFiles();
  const QHostAddress machine(QStringLiteral("127.0.0.2"));
  constexpr int kPlaces = ConnectionBounds::MaxSignedInPerLogin;
  const QString password = QStringLiteral("heslo-alice");
  auto held = helloOn(kPlaces, port, machine, QStringLiteral("Alice"), password, version);
  ASSERT_EQ(answersOf(held), answersOf(kPlaces, "ok"));
  EXPECT_EQ(answersOf(helloOn(1, port, machine, QStringLiteral("alice"), password, version)), "limit");
  held.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return serverOpenFiles() <= idle; }, 20000))
      << serverOpenFiles() << " files open, " << idle << " before";
  EXPECT_EQ(answersOf(helloOn(kPlaces, port, machine, QStringLiteral("alice"), password, version)),
            answersOf(kPlaces, "ok"));
}

// The server can open no file more: the first hello that needs its password checked is
// answered (the check's thread is there from the start), and a workstation's new connection, which cannot be
// accepted, is accepted once a file is free again and checks a card out.
TEST_F(ServerBounds, AServerWithNoFileLeftChecksPasswordsAndAcceptsAgainOnceFilesAreFree) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  // Alice's workstation holds the card as a reload would have left it; no password has been
  // checked yet.
  const QString a = makeWorkstation(QStringLiteral("a"));
  RawFile(a).exec(QString::fromUtf8(kDeskSeed[0]));
  HandHello bob(port, QHostAddress(QStringLiteral("127.0.0.2")), QStringLiteral("bob"), QStringLiteral("heslo-bob"),
                version, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bob.upgraded() || bob.done(); }, 20000));
  ASSERT_TRUE(bob.upgraded());
  ASSERT_NO_FATAL_FAILURE(leaveServerNoFile());
  bob.sayHello();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bob.answerMs() >= 0 || bob.done(); }, 20000));
  EXPECT_TRUE(bob.answer().value(QStringLiteral("ok")).toBool());
  ASSERT_TRUE(serverRunning());

  // Once the server has found that it cannot accept her connection, files are free again.
  QTimer freeing;
  freeing.setInterval(50);
  QObject::connect(&freeing, &QTimer::timeout, [&] {
    if (!serverLog().contains(QLatin1String("a connection cannot be accepted"))) return;
    freeing.stop();
    setServerOpenFiles(1024);
  });
  freeing.start();
  sitAt(a, QStringLiteral("alice"));
  ui::MsgBoxScript boxes{ui::vbOK};
  checkOut(QStringLiteral("Zarizeni"), a, 7);
  EXPECT_FALSE(freeing.isActive()) << "the server accepted without a file";
  EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "alice");
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  EXPECT_TRUE(serverRunning());
}

// A connection waits to be accepted by a server that has no file left: the server rests between
// its tries to accept it rather than trying again at once, so that it spends little of the
// processor's time meanwhile (measured over two seconds).
TEST_F(ServerBounds, AServerWithNoFileLeftRestsBetweenItsTriesToAccept) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_NO_FATAL_FAILURE(leaveServerNoFile());
  QTcpSocket waiting;
  waiting.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(serverLogged(QStringLiteral("a connection cannot be accepted")));
  const qint64 cpu = serverCpuMs();
  QElapsedTimer window;
  window.start();
  QTest::qWait(2000);
  const qint64 used = serverCpuMs() - cpu, elapsed = window.elapsed();
  EXPECT_LT(used * 4, elapsed) << used << " ms of processor time in " << elapsed << " ms";
  EXPECT_TRUE(serverRunning());
}

// The system watches a signed-in connection for a peer that is gone without a word (its
// machine switched off, its network lost), so that such a connection ends within minutes
// rather than count against the bounds for ever: the server's end of it runs a keep-alive
// timer (the fourth field of /proc/net/tcp's timer column, 2) while the peer's end runs none,
// and its first probe is due within a minute of the connection's last word (the system's own
// idle time is two hours).
TEST_F(ServerBounds, SignedInConnectionsAreWatchedForAPeerThatIsGone) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  HandHello bob(port, QHostAddress(QStringLiteral("127.0.0.2")), QStringLiteral("bob"), QStringLiteral("heslo-bob"),
                version);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bob.answerMs() >= 0 || bob.done(); }, 20000));
  ASSERT_TRUE(bob.answer().value(QStringLiteral("ok")).toBool());
  // The timer of the connection's line as the server's end: its own address and port, then
  // the peer's. Once the answer has been acknowledged, the connection is idle.
  const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
  const QByteArray peer = "0200007F:";
  QByteArray timer;
  const auto watched = [&] {
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : tcp.readAll().split('\n')) {
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() > 5 && f[1] == local && f[2].startsWith(peer) && f[3] == "01") timer = f[5];
    }
    return timer.startsWith("02:");
  };
  ASSERT_TRUE(QTest::qWaitFor(watched, 10000)) << "the timer of the server's end: " << timer.toStdString();
  // After the colon: the time until the timer's end, in clock ticks.
  const qint64 dueMs = timer.mid(3).toLongLong(nullptr, 16) * 1000 / ::sysconf(_SC_CLK_TCK);
  EXPECT_LE(dueMs, 60000) << "the timer of the server's end: " << timer.toStdString();
}

}  // namespace
}  // namespace linktest
