// The central server when its work fails: the central data file held by another program, and
// a failure in each of its handlers. The workstation gets an answer (told to its user where
// the server refused it), the server logs the failure and goes on, and the same workstation
// works as soon as the cause is gone.
#include "tests/server/HandClients.h"
#include "tests/server/RawLink.h"
#include "tests/server/RemoteDesk.h"

#include "server/HelloThrottle.h"

#include <algorithm>
#include <vector>

namespace linktest {
namespace {

using izorv::server::HelloThrottle;

const QString kBusy = QStringLiteral(
    "Centrální datový soubor na serveru právě používá jiný uživatel nebo program. Požadavek nebyl proveden, "
    "zkuste to prosím znovu za chvíli.");
const QString kFailedAtSignIn = QStringLiteral(
    "Při přihlašování k serveru nastala na serveru chyba. Zkuste to prosím znovu za chvíli; bude-li chyba trvat, "
    "obraťte se na správce serveru.");

class ServerFailure : public RemoteDesk {
 protected:
  void SetUp() override {
    RemoteDesk::SetUp();
    if (HasFatalFailure()) return;
    keepServerLog = true;
  }

  // The user checks card 7 out and in again, and nothing is told.
  void checkOutAndIn(const QString& file) {
    ui::MsgBoxScript boxes{ui::vbOK};
    checkOut(QStringLiteral("Zarizeni"), file, 7);
    EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "alice");
    EXPECT_EQ(markOf(file, QStringLiteral("Zarizeni"), 7).toStdString(), "alice");
    checkIn(QStringLiteral("Zarizeni"), file, 7);
    EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "");
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  }
};

// Another program holds the central file (an administrator's sqlite3 session, a backup or bulk
// change of a workstation in the office) while a user signs in, or while a signed-in user
// checks a card out or reloads all data: the server waits its while for the file, then refuses,
// and the user is told so. Once the file is free, the same workstation checks the card out and
// in.
TEST_F(ServerFailure, ACentralFileHeldByAnotherProgramIsToldAndTheWorkstationWorksOnceItIsFree) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const QString a = newWorkstation(QStringLiteral("a"), QStringLiteral("alice"));
  const struct {
    const char* what;
    bool signsIn;  // the task's hello meets the held file
    bool reload;   // the task is a reload, else a check-out of card 7
  } cases[] = {
      {"a user signs in and checks a card out", true, false},
      {"a signed-in user checks a card out", false, false},
      {"a signed-in user reloads all data", false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.signsIn) sitAt(a, QStringLiteral("alice"));
    RawFile holder(central);
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    ui::MsgBoxRecord told;
    {
      ui::MsgBoxScript boxes;
      if (k.reload) boxes.answer(ui::vbYes);  // the reload's question
      boxes.answer(ui::vbOK);
      if (k.reload)
        clickMenu(QStringLiteral("mnuSet"), QStringLiteral("mnuNactiData"));
      else
        checkOut(QStringLiteral("Zarizeni"), a, 7);
      ASSERT_EQ(boxes.boxes().size(), k.reload ? 2 : 1);
      told = boxes.last();
    }
    EXPECT_EQ(told.prompt, kBusy);
    EXPECT_EQ(told.icon, ui::vbExclamation);
    if (k.signsIn) shootBox(told, QStringLiteral("link-busy"));
    EXPECT_EQ(markOf(a, QStringLiteral("Zarizeni"), 7).toStdString(), "");
    holder.exec(QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(serverRunning());
    checkOutAndIn(a);
  }
  EXPECT_TRUE(serverLogged(QStringLiteral("(database is locked)")));
}

// Another program holds the central file for a while (a copy of it taken over the office's
// network) while six signed-in workstations each ask for the state of a card and three more
// sign in: however many ask together, each is answered, done or refused as busy, within about
// the server's wait for the file (5 s) from when it asked, and no sign-in is left without an
// answer. Once the file is free the same workstations sign in and check a card out and in.
TEST_F(ServerFailure, EveryRequestAndSignInMeetingAHeldCentralFileIsAnsweredWithinTheWaitForIt) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const QString version = centralVersion();
  // The server's wait for the file, and room for a loaded machine.
  constexpr qint64 kAnsweredWithinMs = 8000;
  // The longest the file is held: long enough for requests answered one after another's wait.
  constexpr int kHeldAtMostMs = 20000;
  struct Workstation {
    QString login;
    bool signedIn;  // it asks for a card's state, else it signs in
    std::unique_ptr<RawLink> link = std::make_unique<RawLink>();
  };
  std::vector<Workstation> stations;
  for (const char* login : {"alice", "bob", "alice", "bob", "alice", "bob"})
    stations.push_back({QString::fromLatin1(login), true});
  for (const char* login : {"alice", "bob", "alice"}) stations.push_back({QString::fromLatin1(login), false});
  for (Workstation& w : stations) {
    ASSERT_TRUE(w.link->open(port, path(QStringLiteral("server.pem"))));
    if (w.signedIn) {
      ASSERT_TRUE(w.link->hello(version, w.login));
    }
  }

  RawFile holder(central);
  holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
  for (Workstation& w : stations)
    w.link->post(w.signedIn ? QJsonObject{{QStringLiteral("seq"), 2},
                                          {QStringLiteral("op"), net::op::MarkState},
                                          {QStringLiteral("kind"), QStringLiteral("card")},
                                          {QStringLiteral("id"), 7}}
                            : RawLink::helloOf(version, w.login));
  const auto settled = [&] {
    return std::all_of(stations.begin(), stations.end(),
                       [](const Workstation& w) { return w.link->reply() || w.link->closed(); });
  };
  static_cast<void>(QTest::qWaitFor(settled, kHeldAtMostMs));  // then the file is let go, answered or not
  holder.exec(QStringLiteral("ROLLBACK"));
  ASSERT_TRUE(QTest::qWaitFor(settled, 30000));
  for (const Workstation& w : stations) {
    SCOPED_TRACE((w.signedIn ? "a request of " : "a sign-in of ") + w.login.toStdString());
    const auto reply = w.link->reply();
    ASSERT_TRUE(reply) << "the connection was closed without an answer";
    EXPECT_TRUE(reply->value(QStringLiteral("ok")).toBool() ||
                reply->value(QStringLiteral("error")).toString() == QLatin1String("busy"))
        << RawLink::text(*reply).toStdString();
    EXPECT_LE(w.link->replyMs(), kAnsweredWithinMs);
  }

  int key = 0;
  for (Workstation& w : stations) {
    SCOPED_TRACE(w.login.toStdString());
    if (w.link->closed()) {
      w.link = std::make_unique<RawLink>();
      ASSERT_TRUE(w.link->open(port, path(QStringLiteral("server.pem"))));
      ASSERT_TRUE(w.link->hello(version, w.login));
    }
    EXPECT_EQ(w.link->checkOutAndIn(7, QStringLiteral("after-the-hold-%1").arg(++key)).toStdString(), "");
  }
  EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "");
}

// A failure in each handler of the server, from the accepted connection to the answer of a
// request: a failure before the hello can be answered closes the connection (the task ends
// without a message, as when the server cannot be reached), one at the sign-in is refused and
// told, one of a request is refused (the task fails, as at any failure of the server). The
// server logs it and goes on: the next task of the same workstation works.
TEST_F(ServerFailure, AFailureInEachHandlerIsAnsweredAndLoggedAndTheServerGoesOn) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const QString a = newWorkstation(QStringLiteral("a"), QStringLiteral("alice"));
  const struct {
    const char* point;
    bool told;
  } cases[] = {
      {"throw_accept", false}, {"throw_upgrade", false}, {"throw_hello", true},    {"throw_password", true},
      {"throw_hash", true},    {"throw_checked", true},  {"throw_request", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.point);
    ASSERT_NO_FATAL_FAILURE(startServer(QString::fromLatin1(k.point)));
    sitAt(a, QStringLiteral("alice"));
    QList<ui::MsgBoxRecord> told;
    {
      ui::MsgBoxScript boxes{ui::vbOK};
      checkOut(QStringLiteral("Zarizeni"), a, 7);
      told = boxes.boxes();
    }
    if (k.told) {
      ASSERT_EQ(told.size(), 1);
      EXPECT_EQ(told[0].prompt, kFailedAtSignIn);
      if (QLatin1String(k.point) == QLatin1String("throw_hello"))
        shootBox(told[0], QStringLiteral("link-failed-at-sign-in"));
    } else {
      EXPECT_TRUE(told.isEmpty()) << told.value(0).prompt.toStdString();
    }
    EXPECT_EQ(markOf(central, QStringLiteral("Zarizeni"), 7).toStdString(), "");
    EXPECT_TRUE(serverLogged(QStringLiteral("failed: the test failure point ") + QLatin1String(k.point)));
    ASSERT_TRUE(serverRunning());
    checkOutAndIn(a);
  }
}

// A password check that fails in the server (before its hash, in it, or at its answer) is no
// failed hello of its machine or login, and its turn ends with it: a user who then mistypes
// her password twice, which costs nothing, is let in at her next hello at once.
TEST_F(ServerFailure, AFailedPasswordCheckEndsItsTurnAndCountsAsNoFailedHello) {
  const QString version = centralVersion();
  const QHostAddress machine(QStringLiteral("127.0.0.2"));
  static_assert(HelloThrottle::FreeFailures == 3);
  const auto hello = [&](const QString& password) {
    HandHello h(port, machine, QStringLiteral("alice"), password, version);
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.answerMs() >= 0 || h.done(); }, 30000));
    return std::make_pair(h.answer(), h.answerMs());
  };
  for (const char* point : {"throw_password", "throw_hash", "throw_checked"}) {
    SCOPED_TRACE(point);
    ASSERT_NO_FATAL_FAILURE(startServer(QString::fromLatin1(point)));
    EXPECT_EQ(hello(QStringLiteral("heslo-alice")).first.value(QStringLiteral("error")).toString().toStdString(),
              "failed");
    for (int i = 0; i < HelloThrottle::FreeFailures - 1; ++i)
      EXPECT_EQ(hello(QStringLiteral("hádám")).first.value(QStringLiteral("error")).toString().toStdString(), "auth");
    const auto [answer, ms] = hello(QStringLiteral("heslo-alice"));
    EXPECT_TRUE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_LT(ms, HelloThrottle::FirstDelayMs) << "her hello waited as after a failure more";
    EXPECT_TRUE(serverLogged(QStringLiteral("failed: the test failure point ") + QLatin1String(point)));
    ASSERT_TRUE(serverRunning());
  }
}

}  // namespace
}  // namespace linktest
