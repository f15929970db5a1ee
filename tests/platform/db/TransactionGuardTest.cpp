/*
 * Tests TransactionGuard, which opens a transaction level on a DbConnection and rolls it back when
 * it leaves scope without commit. A guard opened inside another acts on its own nested level. Two
 * connections share one data file, and b counts the rows to show only what a has really committed.
 */
#include <gtest/gtest.h>

#include "platform/db/DbConnection.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/db/DbTestFile.h"

#include <stdexcept>

using namespace db;

namespace {

QString countRows(DbConnection& c) { return dbtest::scalar(c, QStringLiteral("SELECT COUNT(*) FROM T")); }

class TransactionGuardTest : public ::testing::Test {
 protected:
  dbtest::TempDataFile file{{QStringLiteral("CREATE TABLE T (Id INT NOT NULL PRIMARY KEY)")}};
  std::shared_ptr<DbConnection> a = DbConnection::open(file.path());
  std::shared_ptr<DbConnection> b = DbConnection::open(file.path());
};

TEST_F(TransactionGuardTest, WorkLeftByAnExceptionIsRolledBackAndCommittedWorkStays) {
  // The exception leaves the guard's scope without commit. The guard's destructor undoes the
  // insert, so b counts 0 and a is back at level 0.
  EXPECT_THROW(
      {
        TransactionGuard tx(*a);
        a->Execute(QStringLiteral("INSERT INTO T VALUES (1)"));
        throw std::runtime_error("interrupted");
      },
      std::runtime_error);
  EXPECT_EQ(a->transactionLevel(), 0);
  EXPECT_EQ(countRows(*b), "0");

  {
    TransactionGuard tx(*a);
    a->Execute(QStringLiteral("INSERT INTO T VALUES (2)"));
    tx.commit();
  }
  EXPECT_EQ(countRows(*b), "1");
}

TEST_F(TransactionGuardTest, NestedGuardRollsBackOnlyItsSavepoint) {
  TransactionGuard outer(*a);
  a->Execute(QStringLiteral("INSERT INTO T VALUES (1)"));
  {
    TransactionGuard inner(*a);
    EXPECT_EQ(inner.level(), 2);
    a->Execute(QStringLiteral("INSERT INTO T VALUES (2)"));
  }
  EXPECT_TRUE(outer.active());
  outer.commit();
  EXPECT_EQ(countRows(*b), "1");
}

TEST_F(TransactionGuardTest, LevelRolledBackUnderneathIsLeftAloneAndRollbackNeverThrows) {
  TransactionGuard outer(*a);
  {
    TransactionGuard inner(*a);
    // Both levels are rolled back behind the guards' backs. Each guard then reports inactive, and
    // its destructor does not try to roll back again.
    a->RollbackTrans();
    a->RollbackTrans();  // the outer level is gone too
    EXPECT_FALSE(inner.active());
  }
  EXPECT_FALSE(outer.active());
  a->Close();  // a closed connection: the destructor has nothing to do and does not throw
}

TEST_F(TransactionGuardTest, GuardThatCannotBeginRaisesAndLeavesNoLevel) {
  // b's open write transaction keeps a from beginning. After a busy timeout of 50 the guard's
  // constructor throws and leaves a at level 0.
  a->setBusyTimeout(50);
  b->BeginTrans();
  b->Execute(QStringLiteral("INSERT INTO T VALUES (10)"));
  EXPECT_THROW(TransactionGuard tx(*a), vb::RuntimeError);  // cannot even begin: b writes
  EXPECT_EQ(a->transactionLevel(), 0);
  b->RollbackTrans();
}

}  // namespace
