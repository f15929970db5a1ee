// Number series on copies of the supplied data file: numbers start at 1, a missing series
// gives no number, the order counter is created, and two workstations taking numbers at
// the same time never get the same one.

#include <gtest/gtest.h>

#include <QSet>

#include <thread>

#include "app/core/NumberSeries.h"
#include "platform/db/DbConnection.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;
using testdata::DataFileCopy;

using NumberSeries = DataFileCopy;

TEST_F(NumberSeries, NumbersStartAtOneAndFollowEachOther) {
  auto conn = db::DbConnection::open(m_path);
  EXPECT_EQ(TakeSeriesNumber(*conn, "IdZarizeni"), 1);
  EXPECT_EQ(TakeSeriesNumber(*conn, "IdZarizeni"), 2);
  EXPECT_EQ(TakeSeriesNumber(*conn, "IdServis"), 1);
  // The key compares without regard to case, as the database compares keys.
  EXPECT_EQ(TakeSeriesNumber(*conn, "idzarizeni"), 3);
  EXPECT_EQ(rows("SELECT Hodnota FROM S_Id WHERE Kod = 'IdZarizeni'"), QStringList({"3"}));
}

TEST_F(NumberSeries, AMissingSeriesGivesNoNumberAndItsMessages) {
  auto conn = db::DbConnection::open(m_path);
  ASSERT_EQ(exec("DELETE FROM S_Id WHERE Kod = 'IdServis'"), SQLITE_OK);
  EXPECT_FALSE(TakeSeriesNumber(*conn, "IdServis").has_value());
  EXPECT_TRUE(rows("SELECT * FROM S_Id WHERE Kod = 'IdServis'").isEmpty());
  // A key with an apostrophe is a value, not part of the statement.
  EXPECT_FALSE(TakeSeriesNumber(*conn, "x' OR '1'='1").has_value());
  EXPECT_EQ(rows("SELECT Hodnota FROM S_Id WHERE Kod = 'IdZarizeni'"), QStringList({"0"}));
  // A series whose counter is empty cannot give a number either.
  ASSERT_EQ(exec("UPDATE S_Id SET Hodnota = NULL WHERE Kod = 'IdRevize'"), SQLITE_OK);
  EXPECT_FALSE(TakeSeriesNumber(*conn, "IdRevize").has_value());

  EXPECT_EQ(SeriesMissingRowMessage("IdServis"), "Chybí definice číselné řady 'IdServis'");
  EXPECT_EQ(SeriesMissingSaveMessage("IdZarizeni"),
            "Není definována číselná řada 'IdZarizeni'. Zápis nebude proveden. ");
}

TEST_F(NumberSeries, TheOrderCounterIsCreatedByItsFirstNumber) {
  auto conn = db::DbConnection::open(m_path);
  ASSERT_TRUE(rows("SELECT * FROM S_Id WHERE Kod = 'IdObj'").isEmpty());
  EXPECT_EQ(TakeSeriesNumberCreating(*conn, "IdObj"), 1);
  EXPECT_EQ(rows("SELECT Hodnota FROM S_Id WHERE Kod = 'IdObj'"), QStringList({"1"}));
  EXPECT_EQ(TakeSeriesNumberCreating(*conn, "IdObj"), 2);
  EXPECT_EQ(TakeSeriesNumber(*conn, "IdObj"), 3);
}

TEST_F(NumberSeries, ANumberTakenInARolledBackTransactionIsGivenBack) {
  auto conn = db::DbConnection::open(m_path);
  conn->BeginTrans();
  EXPECT_EQ(TakeSeriesNumber(*conn, "IdRevize"), 1);
  conn->RollbackTrans();
  EXPECT_EQ(TakeSeriesNumber(*conn, "IdRevize"), 1);
}

// Another workstation takes numbers at the worst moments it can: whenever this connection
// prepares a statement (so also between two statements of one taking). Each taking is one
// statement, so no number is given twice.
TEST_F(NumberSeries, ANumberTakenElsewhereInTheMeantimeIsNeverRepeated) {
  auto mine = db::DbConnection::open(m_path);
  auto other = db::DbConnection::open(m_path);
  ASSERT_EQ(TakeSeriesNumber(*mine, "IdZarizeni"), 1);
  struct Meantime {
    db::DbConnection* other;
    QList<long> numbers;
    bool busy = false;
  } meantime{other.get(), {}};
  sqlite3_set_authorizer(
      mine->handle(),
      [](void* p, int, const char*, const char*, const char*, const char*) -> int {
        auto* m = static_cast<Meantime*>(p);
        if (!m->busy) {
          m->busy = true;
          if (const auto n = TakeSeriesNumber(*m->other, "IdZarizeni")) m->numbers << *n;
          m->busy = false;
        }
        return SQLITE_OK;
      },
      &meantime);
  const auto n = TakeSeriesNumber(*mine, "IdZarizeni");
  sqlite3_set_authorizer(mine->handle(), nullptr, nullptr);
  ASSERT_TRUE(n.has_value());
  ASSERT_FALSE(meantime.numbers.isEmpty());
  EXPECT_FALSE(meantime.numbers.contains(*n)) << *n;
}

TEST_F(NumberSeries, TwoWorkstationsNeverGetTheSameNumber) {
  constexpr int perStation = 150;
  QList<long> taken[2];
  std::thread stations[2];
  for (int s = 0; s < 2; ++s) {
    stations[s] = std::thread([&, s] {
      auto conn = db::DbConnection::open(m_path, 20000);
      for (int i = 0; i < perStation; ++i) {
        // Half of the numbers inside a transaction of the station's own save.
        const bool inTransaction = i % 2 == 1;
        if (inTransaction) conn->BeginTrans();
        const auto n = TakeSeriesNumber(*conn, "IdZarizeni");
        if (inTransaction) conn->CommitTrans();
        if (n) taken[s] << *n;
      }
    });
  }
  for (auto& t : stations) t.join();
  ASSERT_EQ(taken[0].size(), perStation);
  ASSERT_EQ(taken[1].size(), perStation);
  QSet<long> all;
  for (const auto& list : taken)
    for (long n : list) all << n;
  EXPECT_EQ(all.size(), 2 * perStation);
  EXPECT_EQ(rows("SELECT Hodnota FROM S_Id WHERE Kod = 'IdZarizeni'"), QStringList({QString::number(2 * perStation)}));
}
