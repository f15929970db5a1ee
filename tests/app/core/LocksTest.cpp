// Lock rows between sessions: each session is its own connection on one temporary data
// file with its own login; a living session holds its S_Log_ table, a dead one does not.
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

#include "app/core/Locks.h"
#include "app/core/SqlUtil.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/TransactionGuard.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

using namespace izorv;

namespace {

const QString kTitle = QStringLiteral("Řízení přístupu");
const QString kKarta = QStringLiteral("Karta");
const QString kZazn = QStringLiteral("ZaznUdrzby");

struct Session {
  std::shared_ptr<db::DbConnection> conn;
  QString login;

  bool acquire(const QString& f, std::optional<vb::Variant> id = std::nullopt) {
    return AcquireLock(*conn, login, f, id);
  }
  bool check(const QString& f, std::optional<vb::Variant> id = std::nullopt) { return CheckLock(*conn, login, f, id); }
  bool release(const QString& f, std::optional<vb::Variant> id = std::nullopt) {
    return ReleaseLock(*conn, login, f, id);
  }
  // The session ends without its orderly exit: its table stays, nothing holds it.
  void die() { conn->Close(); }
  // The device card and the maintenance records of a device, which exclude each other.
  ExclusiveLockAttempt card(long id) { return TryAcquireExclusiveLock(*conn, login, kKarta, kZazn, id); }
  ExclusiveLockAttempt records(long id) { return TryAcquireExclusiveLock(*conn, login, kZazn, kKarta, id); }
};

using testenv::errorNumberOf;

class LocksTest : public testdata::DataFileCopy {
 protected:
  // A session as the login makes it: its table created and, while it lives, held open.
  Session session(const QString& login, bool living = true) {
    Session s{db::DbConnection::open(m_path, 2000), login};
    s.conn->Execute(QStringLiteral("CREATE TABLE ") + SessionTableSql(login) + QStringLiteral(" ( Lock char(1) )"));
    if (living) s.conn->holdTable(SessionTableName(login));
    return s;
  }
  QStringList lockRows() { return rows(QStringLiteral("SELECT Funkce, Id, Uzivatel FROM S_Lock ORDER BY rowid")); }
  bool tableExists(const QString& name) {
    return rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                    .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''"))))
               .size() == 1;
  }
  QStringList tables() {
    return rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
  }

  SoundRecorder sound;
};

TEST_F(LocksTest, FreeFunctionLockIsInsertedForTheCaller) {
  Session anna = session(QStringLiteral("anna"));
  ui::MsgBoxScript boxes;
  EXPECT_TRUE(anna.acquire(QStringLiteral("Zaloha")));
  EXPECT_EQ(lockRows(), QStringList{QStringLiteral("Zaloha|<null>|anna")});
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(sound.count(), 0);
}

TEST_F(LocksTest, AnotherUsersRecordLockBlocksOnlyItsIdentifier) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"));
  ASSERT_TRUE(bob.acquire(QStringLiteral("Karta"), 7));

  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  EXPECT_TRUE(anna.acquire(QStringLiteral("Karta"), 8));
  EXPECT_TRUE(boxes.boxes().isEmpty());

  // The same identifier, given as a text of digits, is the same record.
  EXPECT_FALSE(anna.acquire(QStringLiteral("Karta"), vb::Variant("7")));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Záznam je uzamčen - je využíván uživatelem 'bob'"));
  EXPECT_EQ(boxes.last().title, kTitle);
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  EXPECT_EQ(boxes.last().buttons, ui::vbOKOnly);
  EXPECT_EQ(sound.events(), QList{SoundRecorder::toneEvent(400, 150)});

  // A function lock of the name matches the record rows too, and uses the function wording.
  EXPECT_FALSE(anna.acquire(QStringLiteral("Karta")));
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Funkce je uzamčena - je využívána uživatelem 'bob'"));

  EXPECT_EQ(lockRows(), (QStringList{QStringLiteral("Karta|7|bob"), QStringLiteral("Karta|8|anna")}));
  EXPECT_TRUE(tableExists(QStringLiteral("S_Log_bob")));
}

TEST_F(LocksTest, DeadHoldersLocksAreTakenOverSilently) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"));
  ASSERT_TRUE(bob.acquire(QStringLiteral("Karta"), 7));
  ASSERT_TRUE(bob.acquire(QStringLiteral("Dokumenty"), 7));
  ASSERT_TRUE(bob.acquire(QStringLiteral("CisOrg")));
  bob.die();

  ui::MsgBoxScript boxes;  // no box may come
  const LockAttempt first = TryAcquireLock(*anna.conn, anna.login, QStringLiteral("Karta"), 7);
  EXPECT_EQ(first.result, LockAttempt::TakenOver);
  EXPECT_EQ(first.holder, QStringLiteral("bob"));
  EXPECT_FALSE(tableExists(QStringLiteral("S_Log_bob")));
  // The session table is gone now, which is no refusal either.
  EXPECT_TRUE(anna.acquire(QStringLiteral("Dokumenty"), 7));
  EXPECT_TRUE(anna.acquire(QStringLiteral("CisOrg")));
  EXPECT_EQ(lockRows(), (QStringList{QStringLiteral("Karta|7|anna"), QStringLiteral("Dokumenty|7|anna"),
                                     QStringLiteral("CisOrg|<null>|anna")}));
  EXPECT_EQ(sound.count(), 0);
}

TEST_F(LocksTest, CallersOwnLivingLockIsRefusedWithItsOwnName) {
  Session anna = session(QStringLiteral("anna"));
  ASSERT_TRUE(anna.acquire(QStringLiteral("Pristupy")));
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(anna.acquire(QStringLiteral("Pristupy")));
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Funkce je uzamčena - je využívána uživatelem 'anna'"));
  EXPECT_EQ(lockRows(), QStringList{QStringLiteral("Pristupy|<null>|anna")});
  EXPECT_TRUE(tableExists(QStringLiteral("S_Log_anna")));
}

TEST_F(LocksTest, CheckLockReportsOtherUsersRowsLivingOrDead) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"));
  ASSERT_TRUE(anna.acquire(QStringLiteral("ZaznUdrzby"), 3));
  ASSERT_TRUE(bob.acquire(QStringLiteral("ZaznUdrzby"), 4));
  bob.die();

  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  EXPECT_FALSE(anna.check(QStringLiteral("ZaznUdrzby"), 3));  // the caller's own row
  EXPECT_FALSE(anna.check(QStringLiteral("ZaznUdrzby"), 5));  // nobody's
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(sound.count(), 0);

  EXPECT_TRUE(anna.check(QStringLiteral("ZaznUdrzby"), 4));  // a dead holder blocks here
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Funkce je uzamčena - je využívána uživatelem 'bob'"));
  EXPECT_EQ(boxes.last().title, kTitle);
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  EXPECT_TRUE(anna.check(QStringLiteral("ZaznUdrzby")));  // the name alone finds bob's row
  EXPECT_EQ(sound.events(), (QList{SoundRecorder::toneEvent(400, 150), SoundRecorder::toneEvent(400, 150)}));
  // It takes nothing and drops nothing.
  EXPECT_EQ(lockRows(), (QStringList{QStringLiteral("ZaznUdrzby|3|anna"), QStringLiteral("ZaznUdrzby|4|bob")}));
  EXPECT_TRUE(tableExists(QStringLiteral("S_Log_bob")));
}

TEST_F(LocksTest, ReleaseLockDeletesOnlyTheCallersRows) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"));
  ASSERT_TRUE(anna.acquire(QStringLiteral("PriNahled"), vb::Variant("11")));
  ASSERT_TRUE(anna.acquire(QStringLiteral("PriNahled"), 12));
  ASSERT_TRUE(anna.acquire(QStringLiteral("Revize"), 1));
  ASSERT_TRUE(anna.acquire(QStringLiteral("Revize"), 2));
  ASSERT_TRUE(bob.acquire(QStringLiteral("PriNahled"), 13));

  anna.release(QStringLiteral("Revize"), 2);
  anna.release(QStringLiteral("PriNahled"));  // every PriNahled row of anna, record rows included
  bob.release(QStringLiteral("Revize"), 1);   // not bob's: nothing happens
  EXPECT_EQ(lockRows(), (QStringList{QStringLiteral("Revize|1|anna"), QStringLiteral("PriNahled|13|bob")}));
}

TEST_F(LocksTest, LockIdentifierMustBeAWholeNumber) {
  Session anna = session(QStringLiteral("anna"));
  EXPECT_EQ(errorNumberOf([&] { anna.acquire(QStringLiteral("Karta"), vb::Variant::Null()); }),
            vb::errInvalidUseOfNull);
  EXPECT_EQ(errorNumberOf([&] { anna.acquire(QStringLiteral("Karta"), vb::Variant("7 or 1=1")); }),
            vb::errTypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { anna.release(QStringLiteral("Karta"), vb::Variant()); }), vb::errTypeMismatch);
  EXPECT_TRUE(lockRows().isEmpty());
}

// Logins become bound values and a quoted table name: a hyphen, an apostrophe or a double
// quote in a login works and touches nothing but the login's own rows and table.
TEST_F(LocksTest, LoginsOfAnyFormWorkAndChangeNothingElse) {
  const QStringList logins{QStringLiteral("jan-novak"), QStringLiteral("o'hara"),
                           QStringLiteral("x\"; DROP TABLE Zarizeni; --")};
  for (const QString& holderLogin : logins) {
    SCOPED_TRACE(holderLogin.toStdString());
    exec(QStringLiteral("DELETE FROM S_Lock"));
    const QString lockName = QStringLiteral("Cis'Z");
    Session holder = session(holderLogin);
    Session other = session(QStringLiteral("petr"));
    const QStringList before = tables();

    ASSERT_TRUE(holder.acquire(lockName, 5));
    {
      ui::MsgBoxScript boxes{ui::vbOK};
      EXPECT_FALSE(other.acquire(lockName, 5));
      EXPECT_EQ(boxes.last().prompt,
                QStringLiteral("Záznam je uzamčen - je využíván uživatelem '") + holderLogin + "'");
    }
    EXPECT_EQ(tables(), before);

    holder.die();
    EXPECT_TRUE(other.acquire(lockName, 5));
    QStringList expected = before;
    expected.removeOne(SessionTableName(holderLogin));
    EXPECT_EQ(tables(), expected);
    EXPECT_EQ(lockRows(), QStringList{lockName + QStringLiteral("|5|petr")});

    other.release(lockName, 5);
    other.conn->releaseTable(SessionTableName(other.login));
    other.conn->Execute(QStringLiteral("DROP TABLE ") + SessionTableSql(other.login));
  }
}

TEST_F(LocksTest, LivenessTestTellsLivingDeadAndMissingSessions) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"), /*living=*/false);
  EXPECT_TRUE(TestSessionAlive(*bob.conn, QStringLiteral("anna")));
  EXPECT_TRUE(TestSessionAlive(*anna.conn, QStringLiteral("ANNA")));  // the holder's own test too
  EXPECT_TRUE(tableExists(QStringLiteral("S_Log_anna")));
  EXPECT_FALSE(TestSessionAlive(*anna.conn, QStringLiteral("bob")));
  EXPECT_FALSE(tableExists(QStringLiteral("S_Log_bob")));
  EXPECT_FALSE(TestSessionAlive(*anna.conn, QStringLiteral("bob")));  // no table: dead as well
}

// Inside a caller's transaction the lock is part of it: a rollback gives it back.
TEST_F(LocksTest, LockTakenInsideTheCallersTransactionFollowsIt) {
  Session anna = session(QStringLiteral("anna"));
  db::TransactionGuard callers(*anna.conn);
  EXPECT_TRUE(anna.acquire(QStringLiteral("Karta"), 40));
  EXPECT_EQ(anna.conn->transactionLevel(), 1);
  callers.rollback();
  EXPECT_TRUE(lockRows().isEmpty());
}

TEST_F(LocksTest, BusyDataFileRaisesAndWritesNothing) {
  Session anna = session(QStringLiteral("anna"));
  Session writer = session(QStringLiteral("bob"));
  anna.conn->setBusyTimeout(100);
  db::TransactionGuard writing(*writer.conn);  // another workstation writing meanwhile
  EXPECT_EQ(errorNumberOf([&] { anna.acquire(QStringLiteral("Zaloha")); }), db::errDbInUse);
  EXPECT_EQ(anna.conn->transactionLevel(), 0);
  writing.rollback();
  EXPECT_TRUE(lockRows().isEmpty());
}

// Closing a window meets a file busy with another workstation's writing: the release is
// tried again and goes through once the writer is done; a writer that stays past the
// patience leaves the row (until the logout) with a message instead of an error.
TEST_F(LocksTest, ReleaseLockWaitsOutABusyFileThenReports) {
  Session anna = session(QStringLiteral("anna"));
  Session writer = session(QStringLiteral("bob"));
  ASSERT_TRUE(anna.acquire(QStringLiteral("Karta"), 4));
  anna.conn->setBusyTimeout(100);

  {
    db::TransactionGuard writing(*writer.conn);  // done after 150 ms
    std::thread done([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      writing.rollback();
    });
    ui::MsgBoxScript none;
    EXPECT_TRUE(anna.release(QStringLiteral("Karta"), 4));
    done.join();
  }
  EXPECT_TRUE(lockRows().isEmpty());

  ASSERT_TRUE(anna.acquire(QStringLiteral("Karta"), 5));
  db::TransactionGuard writing(*writer.conn);  // stays past the patience
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(anna.release(QStringLiteral("Karta"), 5));
  writing.rollback();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(
      QStringLiteral("Zámek funkce 'Karta' se nepodařilo uvolnit, zůstane do ukončení programu.")));
  EXPECT_EQ(boxes.last().title, kTitle);
  EXPECT_EQ(lockRows(), QStringList{QStringLiteral("Karta|5|anna")});
}

// Two living sessions ask for the same free lock at the same moment: exactly one gets it.
TEST_F(LocksTest, TwoSessionsRacingForOneFreeLockGetItOnce) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"));
  anna.conn->setBusyTimeout(10000);
  bob.conn->setBusyTimeout(10000);
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    const QString name = QStringLiteral("Lock%1").arg(round);
    std::latch start(2);
    LockAttempt results[2];
    auto run = [&](Session& s, LockAttempt& out) {
      start.arrive_and_wait();
      out = TryAcquireLock(*s.conn, s.login, name, round % 2 ? std::optional<vb::Variant>(round) : std::nullopt);
    };
    std::thread ta(run, std::ref(anna), std::ref(results[0]));
    std::thread tb(run, std::ref(bob), std::ref(results[1]));
    ta.join();
    tb.join();
    SCOPED_TRACE(round);
    EXPECT_EQ(int(results[0].granted()) + int(results[1].granted()), 1);
    const int loser = results[0].granted() ? 1 : 0;
    EXPECT_EQ(results[loser].result, LockAttempt::HeldByLiving);
    EXPECT_EQ(results[loser].holder, loser ? QStringLiteral("anna") : QStringLiteral("bob"));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM S_Lock WHERE Funkce = '%1'").arg(name)), QStringList{"1"});
  }
}

// The forms without a connection use the gateway's main connection and the system login.
TEST_F(LocksTest, PlainFormsUseTheMainConnectionAndTheSystemLogin) {
  auto& connections = db::DbGateway::Connections();
  connections.clear();
  connections.Add(m_path);
  const QString me = CurrentUserName();
  EXPECT_TRUE(AcquireLock(QStringLiteral("NastPrehl")));
  EXPECT_FALSE(CheckLock(QStringLiteral("NastPrehl")));
  EXPECT_EQ(lockRows(), QStringList{QStringLiteral("NastPrehl|<null>|") + me});
  ReleaseLock(QStringLiteral("NastPrehl"));
  EXPECT_TRUE(lockRows().isEmpty());
  connections.clear();
}

}  // namespace

// ---- the card and the maintenance records of one device --------------------------------

TEST_F(LocksTest, CardAndRecordsOfOneDeviceExcludeEachOtherBetweenUsers) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"));

  // Anna's card blocks Bob's records window of the same device, not of another one.
  ASSERT_TRUE(anna.card(7).granted());
  const ExclusiveLockAttempt refused = bob.records(7);
  EXPECT_EQ(refused.result, ExclusiveLockAttempt::ExcludedByOther);
  EXPECT_EQ(refused.holder, QStringLiteral("anna"));
  EXPECT_TRUE(bob.records(8).granted());

  // Bob's records window blocks Anna's card of device 8; Anna may open her own records of 7.
  EXPECT_EQ(anna.card(8).result, ExclusiveLockAttempt::ExcludedByOther);
  EXPECT_TRUE(anna.records(7).granted());
  // A second user on the same records gets the lock's own refusal.
  EXPECT_EQ(anna.records(8).result, ExclusiveLockAttempt::HeldByOther);
  EXPECT_EQ(lockRows(), (QStringList{QStringLiteral("Karta|7|anna"), QStringLiteral("ZaznUdrzby|8|bob"),
                                     QStringLiteral("ZaznUdrzby|7|anna")}));
}

TEST_F(LocksTest, ADeadSessionsLockNeverBlocks) {
  Session dead = session(QStringLiteral("carl"), false);
  ASSERT_TRUE(dead.card(5).granted());
  ASSERT_TRUE(dead.records(6).granted());
  Session anna = session(QStringLiteral("anna"));

  EXPECT_TRUE(anna.records(5).granted());  // the dead card row is removed
  EXPECT_TRUE(anna.card(6).granted());     // the dead records row is removed
  EXPECT_EQ(lockRows(), (QStringList{QStringLiteral("ZaznUdrzby|5|anna"), QStringLiteral("Karta|6|anna")}));
}

TEST_F(LocksTest, ARefusalIsToldAndTakesNothing) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"));
  ASSERT_TRUE(anna.card(3).granted());
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK};
  EXPECT_FALSE(AcquireExclusiveLock(*bob.conn, bob.login, kZazn, kKarta, 3));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Funkce je uzamčena - je využívána uživatelem 'anna'"));
  EXPECT_EQ(lockRows(), QStringList{QStringLiteral("Karta|3|anna")});
  // The card is told the same way: another user's records, then another user's card.
  ASSERT_TRUE(bob.records(4).granted());
  EXPECT_FALSE(AcquireExclusiveLock(*anna.conn, anna.login, kKarta, kZazn, 4));
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes()[1].prompt, QStringLiteral("Funkce je uzamčena - je využívána uživatelem 'bob'"));
  ASSERT_TRUE(anna.card(5).granted());
  EXPECT_FALSE(AcquireExclusiveLock(*bob.conn, bob.login, kKarta, kZazn, 5));
  ASSERT_EQ(boxes.boxes().size(), 3);
  EXPECT_EQ(boxes.boxes()[2].prompt, QStringLiteral("Záznam je uzamčen - je využíván uživatelem 'anna'"));
  EXPECT_EQ(boxes.boxes()[2].title, QStringLiteral("Řízení přístupu"));
}
