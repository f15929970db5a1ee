// The card and the maintenance records of one device between two sessions: each excludes
// the other's, in both directions, and a dead session's lock never blocks.
#include <gtest/gtest.h>

#include "app/core/Locks.h"
#include "platform/db/DbConnection.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/core/DataFileFixture.h"

using namespace izorv;

namespace {

const QString kKarta = QStringLiteral("Karta");
const QString kZazn = QStringLiteral("ZaznUdrzby");

struct Session {
  std::shared_ptr<db::DbConnection> conn;
  QString login;
  ExclusiveLockAttempt records(long id) { return TryAcquireExclusiveLock(*conn, login, kZazn, kKarta, id); }
  ExclusiveLockAttempt card(long id) { return TryAcquireExclusiveLock(*conn, login, kKarta, kZazn, id); }
};

class LockPairTest : public testdata::DataFileCopy {
 protected:
  Session session(const QString& login, bool living = true) {
    Session s{db::DbConnection::open(m_path, 2000), login};
    s.conn->Execute(QStringLiteral("CREATE TABLE ") + SessionTableSql(login) + QStringLiteral(" ( Lock char(1) )"));
    if (living) s.conn->holdTable(SessionTableName(login));
    return s;
  }
  QStringList locks() { return rows(QStringLiteral("SELECT Funkce, Id, Uzivatel FROM S_Lock ORDER BY rowid")); }
};

TEST_F(LockPairTest, CardAndRecordsOfOneDeviceExcludeEachOtherBetweenUsers) {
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
  EXPECT_EQ(locks(), (QStringList{QStringLiteral("Karta|7|anna"), QStringLiteral("ZaznUdrzby|8|bob"),
                                  QStringLiteral("ZaznUdrzby|7|anna")}));
}

TEST_F(LockPairTest, ADeadSessionsLockNeverBlocks) {
  Session dead = session(QStringLiteral("carl"), false);
  ASSERT_TRUE(dead.card(5).granted());
  ASSERT_TRUE(dead.records(6).granted());
  Session anna = session(QStringLiteral("anna"));

  EXPECT_TRUE(anna.records(5).granted());  // the dead card row is removed
  EXPECT_TRUE(anna.card(6).granted());     // the dead records row is removed
  EXPECT_EQ(locks(), (QStringList{QStringLiteral("ZaznUdrzby|5|anna"), QStringLiteral("Karta|6|anna")}));
}

TEST_F(LockPairTest, ARefusalIsToldAndTakesNothing) {
  Session anna = session(QStringLiteral("anna"));
  Session bob = session(QStringLiteral("bob"));
  ASSERT_TRUE(anna.card(3).granted());
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK};
  EXPECT_FALSE(AcquireExclusiveLock(*bob.conn, bob.login, kZazn, kKarta, 3));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Funkce je uzamčena - je využívána uživatelem 'anna'"));
  EXPECT_EQ(locks(), QStringList{QStringLiteral("Karta|3|anna")});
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

}  // namespace
