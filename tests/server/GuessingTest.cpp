// Password guessing against the server: the guesser's refusals come ever slower, up to a
// bound, however many connections it guesses on, and correct workstations go on being
// served meanwhile, at about their usual pace.
#include "tests/server/HandClients.h"

#include "platform/net/LinkProtocol.h"
#include "server/ConnectionBounds.h"
#include "server/HelloThrottle.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiMap>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <algorithm>
#include <functional>
#include <vector>

namespace linktest {
namespace {

using izorv::server::HelloThrottle;

// Guessers that each, refused, guess again on a new connection, after a pause of up to a
// second (so that their guesses spread over time rather than come all at once).
class GuessingFlood {
 public:
  GuessingFlood(int guessers, std::function<std::unique_ptr<HandHello>()> guess)
      : m_guess(std::move(guess)), m_hellos(size_t(guessers)), m_random(quint32(guessers)) {
    for (auto& h : m_hellos) h = m_guess();
    QObject::connect(&m_renew, &QTimer::timeout, &m_renew, [this] {
      for (size_t i = 0; i < m_hellos.size(); ++i) {
        auto& h = m_hellos[i];
        if (!h || !h->done()) continue;
        m_refused += !h->answer().value(QStringLiteral("ok")).toBool(true);
        h.reset();
        QTimer::singleShot(int(m_random.bounded(1000)), &m_renew, [this, i] { m_hellos[i] = m_guess(); });
      }
    });
    m_renew.start(20);
  }
  int refused() const { return m_refused; }

 private:
  std::function<std::unique_ptr<HandHello>()> m_guess;
  std::vector<std::unique_ptr<HandHello>> m_hellos;
  QRandomGenerator m_random;
  QTimer m_renew;
  int m_refused = 0;
};

// The rule of the waits: by the failures of the address and of the login, whichever calls
// for more, forgotten after a quiet while.
TEST(HelloThrottleRule, TheWaitGrowsWithTheFailuresOfTheAddressOrTheLoginUpToABound) {
  const QHostAddress guesser(QStringLiteral("10.0.0.1")), other(QStringLiteral("10.0.0.2"));
  HelloThrottle t;
  const qint64 now = 1000;
  const int expected[] = {0, 0, 0, 500, 1000, 2000, 4000, 4000, 4000};
  for (int failures = 0; failures < int(std::size(expected)); ++failures) {
    EXPECT_EQ(t.delayMs(guesser, QStringLiteral("alice"), now), expected[failures]) << failures << " failures";
    EXPECT_EQ(t.suspect(guesser, QStringLiteral("alice"), now), failures > 0);
    t.answered(guesser, QStringLiteral("alice"), false, now);
  }
  for (int i = 0; i < 60; ++i) t.answered(guesser, QStringLiteral("alice"), false, now);
  EXPECT_EQ(t.delayMs(guesser, QStringLiteral("ALICE"), now), HelloThrottle::MaxDelayMs) << "bounded";
  // The login's failures count from any address, the address's for any login.
  EXPECT_EQ(t.delayMs(other, QStringLiteral("Alice"), now), HelloThrottle::MaxDelayMs);
  EXPECT_EQ(t.delayMs(guesser, QStringLiteral("bob"), now), HelloThrottle::MaxDelayMs);
  EXPECT_EQ(t.delayMs(other, QStringLiteral("bob"), now), 0);
  EXPECT_FALSE(t.suspect(other, QStringLiteral("bob"), now));
  // A quiet while forgets them.
  const qint64 later = now + HelloThrottle::MemoryMs + 1;
  EXPECT_EQ(t.delayMs(guesser, QStringLiteral("alice"), later), 0);
  EXPECT_FALSE(t.suspect(guesser, QStringLiteral("alice"), later));
  t.answered(guesser, QStringLiteral("alice"), false, later);
  EXPECT_EQ(t.delayMs(guesser, QStringLiteral("alice"), later), 0) << "counted afresh";
}

// The checks of hellos that come at once take turns: thirty-two guesses of one login from
// one address, each guessed again as soon as it is refused, are checked as one guesser's
// would be, ever later up to one a longest wait. The real user from elsewhere and another
// user from the guesser's address, coming meanwhile, are checked within the longest wait.
TEST(HelloThrottleRule, HellosThatComeAtOnceAreCheckedInTurn) {
  const QHostAddress guesser(QStringLiteral("10.0.0.1")), elsewhere(QStringLiteral("10.0.0.2"));
  const QString alice = QStringLiteral("alice"), bob = QStringLiteral("bob");
  HelloThrottle t;
  struct Hello {
    QHostAddress address;
    QString login;
    bool correct;
  };
  QHash<quint64, Hello> waiting, underway;
  const auto queue = [&](const Hello& h, qint64 now) { waiting.insert(t.queue(h.address, h.login, now), h); };
  for (int i = 0; i < 32; ++i) queue({guesser, alice, false}, 0);
  QList<qint64> guesses;
  QHash<QString, qint64> correct;  // login: when its check started
  QMultiMap<qint64, quint64> answers;
  constexpr qint64 kArrive = 12000;
  for (qint64 now = 0; now <= 20000; ++now) {
    if (now == kArrive) {
      queue({elsewhere, alice, true}, now);
      queue({guesser, bob, true}, now);
    }
    // A check is answered 10 ms after it started; a refused guesser guesses again at once.
    for (auto it = answers.begin(); it != answers.end() && it.key() == now; it = answers.erase(it)) {
      const Hello h = underway.take(it.value());
      t.answered(h.address, h.login, h.correct, now);
      if (!h.correct) queue(h, now);
    }
    qint64 next = -1;
    for (const quint64 n : t.due(now, &next)) {
      const Hello h = waiting.take(n);
      if (h.correct)
        correct.insert(h.login, now);
      else
        guesses << now;
      underway.insert(n, h);
      answers.insert(now + 10, n);
    }
    EXPECT_TRUE(next > now || (next == -1 && waiting.isEmpty())) << now;
  }
  EXPECT_EQ(guesses, (QList<qint64>{0, 0, 0, 500, 1500, 3500, 7500, 11500, 20000}));
  EXPECT_LE(correct.value(alice, -1), kArrive + HelloThrottle::MaxDelayMs);
  EXPECT_LE(correct.value(bob, -1), kArrive + HelloThrottle::MaxDelayMs);
  EXPECT_GE(correct.value(alice, -1), kArrive);
  EXPECT_GE(correct.value(bob, -1), kArrive);
}

class LinkGuessing : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    if (HasFatalFailure()) return;
    addFreeCard7();
    version = centralVersion();
  }

  // One wrong password for the login from the address: how long its refusal took.
  qint64 guess(const QHostAddress& from, const QString& login) {
    HandHello h(port, from, login, QStringLiteral("hádám"), version);
    const bool done = QTest::qWaitFor([&] { return h.done(); }, 60000);
    EXPECT_TRUE(done) << "no end of a guess";
    EXPECT_EQ(h.answer().value(QStringLiteral("error")).toString().toStdString(), "auth");
    return h.answerMs();
  }

  QString version;
};

// One guesser, one password after another for a known login: after a few refusals each
// comes later than the one before, up to the bound. The real user, from elsewhere, then signs
// in within her usual time-out, and so does a colleague from the guesser's own machine.
TEST_F(LinkGuessing, RefusalsOfAGuesserComeEverSlowerUpToABoundAndCorrectUsersStillGetIn) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const QHostAddress guesser(QStringLiteral("127.0.0.2"));
  // Failures of a login and of an address each count; the first few cost nothing.
  QList<qint64> times;
  for (int i = 0; i < HelloThrottle::FreeFailures + 5; ++i) times << guess(guesser, QStringLiteral("alice"));
  std::printf("refusals of one guesser (ms): %s\n", qPrintable([&] {
                QStringList t;
                for (qint64 ms : times) t << QString::number(ms);
                return t.join(QLatin1Char(' '));
              }()));
  // The waits as the failures grow: each at least its share (load only makes them longer).
  const qint64 waits[] = {500, 1000, 2000, 4000, 4000};
  for (int i = 0; i < 5; ++i)
    EXPECT_GE(times[HelloThrottle::FreeFailures + i], waits[i]) << "refusal " << HelloThrottle::FreeFailures + i + 1;
  EXPECT_EQ(HelloThrottle::MaxDelayMs, 4000);

  // The real alice, from elsewhere: her hello waits for her login's bound, not longer.
  const QString a = makeWorkstation(QStringLiteral("a"));
  useWorkstation(a, QStringLiteral("alice"));
  typePasswordWhenAsked();
  showInList(a, 7);
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(link->Zamkni(7));
  const qint64 alice = clock.elapsed();
  EXPECT_GE(alice, HelloThrottle::MaxDelayMs);
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")).toStdString(), "alice");

  // Bob's correct hello from the guesser's machine waits for the address's bound and is let in.
  HandHello bob(port, guesser, QStringLiteral("bob"), QStringLiteral("heslo-bob"), version);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bob.answerMs() >= 0; }, 60000));
  EXPECT_TRUE(bob.answer().value(QStringLiteral("ok")).toBool());
  EXPECT_GE(bob.answerMs(), HelloThrottle::MaxDelayMs);
  std::printf(
      "alice from elsewhere checked the card out in %lld ms, bob from the guesser's machine greeted in %lld ms\n",
      static_cast<long long>(alice), static_cast<long long>(bob.answerMs()));
}

// Guessers on many connections at once, all on one machine or each on its own, guess one
// login: however many connections they hold, their passwords are checked in turn, at most one
// a longest wait once the login has failed a few times. Meanwhile the real user, from
// elsewhere, and another user from a guesser's machine are let in within the longest wait.
TEST_F(LinkGuessing, GuessesOnManyConnectionsAtOnceAreCheckedInTurnAndCorrectUsersStillGetIn) {
  // Fewer than an address's unfinished connections, so that bob's has its place beside them.
  constexpr int kConnections = 24;
  static_assert(kConnections < izorv::server::ConnectionBounds::MaxUnfinishedPerAddress);
  const struct {
    const char* what;
    int machines;
  } cases[] = {{"all on one machine", 1}, {"each on its own machine", kConnections}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(startServer());  // nothing failed yet
    const auto machine = [](int m) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + m)); };
    std::vector<std::unique_ptr<GuessingFlood>> floods;
    for (int m = 0; m < k.machines; ++m)
      floods.push_back(std::make_unique<GuessingFlood>(kConnections / k.machines, [this, from = machine(m)] {
        return std::make_unique<HandHello>(port, from, QStringLiteral("alice"), QStringLiteral("hádám"), version);
      }));
    const auto refused = [&] {
      int n = 0;
      for (const auto& f : floods) n += f->refused();
      return n;
    };
    // The login has failed so often that its waits are the longest, and every guessing
    // machine has failed once (the first hello of a machine that never failed is checked on
    // its own: the real user's comes so).
    const int failing = std::max(HelloThrottle::FreeFailures + 4, k.machines);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused() >= failing; }, 120000)) << refused();

    // The real alice from elsewhere and bob from a guesser's machine sign in meanwhile.
    HandHello alice(port, QHostAddress::LocalHost, QStringLiteral("alice"), QStringLiteral("heslo-alice"), version);
    HandHello bob(port, machine(0), QStringLiteral("bob"), QStringLiteral("heslo-bob"), version);
    // The next few refusals, each as it comes: from the first to the last of them the checks
    // come at most one a longest wait (twice as many are allowed, for the machine's load;
    // without turns they come several a second).
    constexpr int kRefusals = 4;
    const int before = refused();
    QElapsedTimer clock;
    clock.start();
    QList<qint64> came;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          while (came.size() < refused() - before) came << clock.elapsed();
          return came.size() >= kRefusals;
        },
        120000))
        << came.size();
    const qint64 window = came.last() - came.first();
    const int checks = int(came.size());
    EXPECT_LE(checks, 2.0 * window / HelloThrottle::MaxDelayMs + 1) << checks << " checks in " << window << " ms";
    for (const HandHello* h : {&alice, &bob}) {
      ASSERT_TRUE(QTest::qWaitFor([h] { return h->answerMs() >= 0 || h->done(); }, 30000));
      EXPECT_TRUE(h->answer().value(QStringLiteral("ok")).toBool()) << (h == &alice ? "alice" : "bob");
      EXPECT_LE(h->answerMs(), 2 * HelloThrottle::MaxDelayMs) << (h == &alice ? "alice" : "bob");
    }
    std::printf(
        "%s: %d guesses checked in %lld ms; alice from elsewhere let in after %lld ms, bob from a "
        "guesser's machine after %lld ms\n",
        k.what, checks, static_cast<long long>(window), static_cast<long long>(alice.answerMs()),
        static_cast<long long>(bob.answerMs()));
  }
}

// Sixteen guessers on each of three machines for a known login, each guessing again on a new
// connection as soon as it is refused or its connection ends, beside a correct workstation
// whose user signs in anew for each task (a password hash each time): its tasks take about
// as long as alone.
TEST_F(LinkGuessing, AGuessingFloodLeavesACorrectWorkstationsTasksAtTheirUsualPace) {
  constexpr int kMachines = 3, kGuessers = 16;
  // The hashes cost what they cost in use.
  for (const char* login : {"alice", "bob"})
    ASSERT_TRUE(izorv::server::UserFile::setUser(users, QString::fromLatin1(login), QStringLiteral("heslo-") + login));
  ASSERT_NO_FATAL_FAILURE(startServer());
  const QString b = makeWorkstation(QStringLiteral("b"));
  const auto task = [&] {
    useWorkstation(b, QStringLiteral("bob"));
    typePasswordWhenAsked();
    showInList(b, 7);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(link->Zamkni(7));
    EXPECT_TRUE(link->Odemkni(7));
    return clock.elapsed();
  };
  const auto median = [](QList<qint64> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
  };
  QList<qint64> alone, during;
  for (int i = 0; i < 3; ++i) alone << task();

  std::vector<std::unique_ptr<GuessingFlood>> floods;
  for (int m = 0; m < kMachines; ++m) {
    const QHostAddress from(QStringLiteral("127.0.0.%1").arg(2 + m));
    floods.push_back(std::make_unique<GuessingFlood>(kGuessers, [this, from] {
      return std::make_unique<HandHello>(port, from, QStringLiteral("alice"), QStringLiteral("hádám"), version);
    }));
  }
  const auto refused = [&] {
    int n = 0;
    for (const auto& f : floods) n += f->refused();
    return n;
  };
  // The guessing is under way: the guesses are checked at the throttle's slowest pace, one
  // at a time (their waits are 0.5, 1 and 2 s after the free failures, then 4 s).
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused() >= HelloThrottle::FreeFailures + 4; }, 120000)) << refused();
  // Tasks are timed until as many further refusals as there are machines have come, so that
  // the timed tasks meet the guessing (at least three tasks, at most thirty).
  const int before = refused();
  while (during.size() < 3 || (refused() - before < kMachines && during.size() < 30)) during << task();
  const int meanwhile = refused() - before;
  floods.clear();

  std::printf(
      "a correct task (sign-in, check-out, check-in), median: %lld ms alone (3 tasks), %lld ms beside %d "
      "guessers on %d machines (%d tasks, %d refusals meanwhile)\n",
      static_cast<long long>(median(alone)), static_cast<long long>(median(during)), kMachines * kGuessers, kMachines,
      int(during.size()), meanwhile);
  EXPECT_LE(median(during), 3 * median(alone) + 2000);
}

// A password check that takes long (a user whose hash has many iterations) holds up no other
// workstation: one signed in before checks its card in while the check runs.
TEST_F(LinkGuessing, ALongPasswordCheckHoldsUpNoOtherWorkstation) {
  // A user whose check takes many seconds (the line written by hand: no password matches).
  {
    QFile file(users);
    ASSERT_TRUE(file.open(QIODevice::Append | QIODevice::Text));
    file.write("slow:50000000:" + QByteArray("salt-of-slow").toBase64() + ':' + QByteArray(32, '\0').toBase64() + '\n');
  }
  ASSERT_NO_FATAL_FAILURE(startServer());
  const QString a = makeWorkstation(QStringLiteral("a"));
  useWorkstation(a, QStringLiteral("alice"));
  setSetting(QStringLiteral("ServerTimeout"), QStringLiteral("10"));
  typePasswordWhenAsked();
  showInList(a, 7);
  ASSERT_TRUE(link->Zamkni(7));

  const qint64 cpu = serverCpuMs();
  HandHello slow(port, QHostAddress::LocalHost, QStringLiteral("slow"), QStringLiteral("x"), version);
  // The check has begun: the server has spent half a second on it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return serverCpuMs() - cpu >= 500 || slow.done(); }, 60000));
  ASSERT_FALSE(slow.done()) << "the check is over already";
  EXPECT_TRUE(link->Odemkni(7)) << "while the password is checked";
  EXPECT_EQ(RawFile(central).value(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id=7")).toStdString(), "");
  EXPECT_FALSE(slow.done()) << "the check was over before the check-in";
}

}  // namespace
}  // namespace linktest
