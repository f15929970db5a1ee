/*
 * Tests the data file connection and the gateway's list of connections, each against a fresh
 * temporary file built from kSchema. Every failure is a vb::RuntimeError; failureOf turns one into
 * its number and description, so the expectations compare codes directly. The connection fixture
 * opens two connections, a and b, to one file. That lets one hold a lock or a transaction while
 * the other is checked, and lets b read what a committed. The gateway fixture works on one list
 * shared by all callers and empties it after each test.
 */
#include <gtest/gtest.h>

#include "platform/db/DbGateway.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/db/DbTestFile.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <functional>

using namespace db;

namespace {

// Uzivatel is a NOCASE primary key, so 'JAN' clashes with 'jan' and a WHERE on 'JAN' matches it.
// The CHECK limits on length give integrity errors. The seed row has PocLog 3, which several tests
// read back to show that nothing ran.
const QStringList kSchema = {
    QStringLiteral("CREATE TABLE Uzivatele (Uzivatel VARCHAR(30) COLLATE NOCASE NOT NULL PRIMARY KEY "
                   "CHECK (length(Uzivatel) <= 30), Jmeno VARCHAR(50) CHECK (length(Jmeno) <= 50), "
                   "PocLog INTEGER, LastLog DATETIME)"),
    QStringLiteral("CREATE TABLE Ceny (Id INTEGER NOT NULL PRIMARY KEY, Cena MONEY, Platne BIT, Dne DATETIME, "
                   "Pozn LONGTEXT)"),
    QStringLiteral("INSERT INTO Uzivatele VALUES ('jan', 'Jan', 3, '2026-01-31 08:00:00')"),
};

// Number 0 with an empty description means the call threw nothing.
struct Failure {
  long number = 0;
  QString description;
};

// Only vb::RuntimeError is caught. Any other exception leaves the lambda and fails the test.
Failure failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::RuntimeError& e) {
    return {e.number(), e.description()};
  }
  return {};
}

class DbConnectionTest : public ::testing::Test {
 protected:
  // Two separate connections to the same file, not one shared handle.
  void SetUp() override {
    a = DbConnection::open(file.path());
    b = DbConnection::open(file.path());
  }
  dbtest::TempDataFile file{kSchema};
  std::shared_ptr<DbConnection> a, b;
};

TEST_F(DbConnectionTest, DuplicateKeyIsCommandErrorInErrorsOfTheConnection) {
  // The key is case-insensitive as Jet's was.
  const Failure f = failureOf([&] { b->Execute(QStringLiteral("INSERT INTO Uzivatele (Uzivatel) VALUES ('JAN')")); });
  EXPECT_EQ(f.number, errDbCommand);
  EXPECT_EQ(f.number, -2147217900L);  // &H80040E14 as the runtime's Long
  // The failure is also recorded in b's Errors list as exactly one entry. a's list stays empty, so
  // each connection keeps its own list.
  ASSERT_EQ(b->Errors().size(), 1);
  EXPECT_EQ(b->Errors().at(0).number, errDbCommand);
  EXPECT_FALSE(b->Errors().at(0).description.isEmpty());
  EXPECT_TRUE(a->Errors().isEmpty());
  // The next operation starts with an empty list.
  b->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 4 WHERE Uzivatel = 'jan'"));
  EXPECT_TRUE(b->Errors().isEmpty());
}

TEST_F(DbConnectionTest, RecordsAffectedCountsRowsOfTheLastExecute) {
  a->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 1 WHERE Uzivatel = 'nikdo'"));
  // No row matches 'nikdo', so the count is 0.
  EXPECT_EQ(a->RecordsAffected(), 0);
  a->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 1 WHERE Uzivatel = 'JAN'"));
  // 'JAN' matches 'jan' through the column's NOCASE collation.
  EXPECT_EQ(a->RecordsAffected(), 1);
  // A statement that changes no rows does not repeat the count of the one before.
  a->Execute(QStringLiteral("CREATE TABLE T (x INTEGER)"));
  EXPECT_EQ(a->RecordsAffected(), 0);
}

TEST_F(DbConnectionTest, OnlyOneStatementPerExecute) {
  const Failure f =
      failureOf([&] { a->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 9; DELETE FROM Uzivatele")); });
  // The two-statement text is refused before either part runs, so PocLog is still 3.
  EXPECT_EQ(f.number, errDbFailed);
  EXPECT_EQ(dbtest::scalar(*a, QStringLiteral("SELECT PocLog FROM Uzivatele")), "3");  // nothing ran
  // A trailing semicolon, blanks and comments are no second statement.
  a->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 5 ;  -- konec\n"));
  EXPECT_EQ(a->RecordsAffected(), 1);
  // Blank text counts as no statement at all and is refused the same way.
  EXPECT_EQ(failureOf([&] { a->Execute(QStringLiteral("  ")); }).number, errDbFailed);
}

TEST_F(DbConnectionTest, ErrorNumbersOfMissingTableWidthAndNotNull) {
  // A missing table has its own number, and the description names the table.
  Failure f = failureOf([&] { a->Execute(QStringLiteral("DELETE FROM Neni")); });
  EXPECT_EQ(f.number, errDbNoTable);
  EXPECT_TRUE(f.description.contains(QStringLiteral("Neni"))) << f.description.toStdString();

  f = failureOf([&] {
    // 51 characters break the CHECK limit of 50. The description names the column and the limit.
    a->Execute(QStringLiteral("UPDATE Uzivatele SET Jmeno = ?"), {vb::Variant(QString(51, QLatin1Char('x')))});
  });
  EXPECT_EQ(f.number, errDbIntegrity);
  EXPECT_TRUE(f.description.contains(QStringLiteral("'Jmeno'")) && f.description.contains(QStringLiteral("50")))
      << f.description.toStdString();

  // The key column is NOT NULL and gets no value, which is an integrity error too.
  f = failureOf([&] { a->Execute(QStringLiteral("INSERT INTO Uzivatele (Jmeno) VALUES ('x')")); });
  EXPECT_EQ(f.number, errDbIntegrity);

  // A syntax error is not the "held table" number: liveness tests must not read it as one.
  f = failureOf([&] { a->Execute(QStringLiteral("DROP TABLE S_Log_a-b")); });
  EXPECT_EQ(f.number, errDbFailed);
}

// A data file that cannot be written, being read-only or on a full disk, says so in words.
TEST_F(DbConnectionTest, AWriteToAReadOnlyOrFullFileIsReportedAsSuch) {
  // query_only makes this connection refuse writes. That stands in for a read-only file.
  a->Execute(QStringLiteral("PRAGMA query_only = 1"));
  Failure f = failureOf([&] { a->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 4")); });
  EXPECT_EQ(f.number, errDbFailed);
  EXPECT_TRUE(f.description.startsWith(QStringLiteral("Do datového souboru nelze zapisovat (je jen pro čtení).")))
      << f.description.toStdString();
  // Switched back so that the page-limit part can write.
  a->Execute(QStringLiteral("PRAGMA query_only = 0"));

  // The file may grow by no page: the next rows that need one find the disk full.
  a->Execute(QStringLiteral("PRAGMA max_page_count = %1").arg(dbtest::scalar(*a, QStringLiteral("PRAGMA page_count"))));
  f = failureOf([&] {
    for (int i = 1; i < 1000; ++i)
      a->Execute(QStringLiteral("INSERT INTO Ceny (Id, Pozn) VALUES (?, ?)"),
                 {vb::Variant(int32_t(i)), vb::Variant(QString(2000, QLatin1Char('x')))});
  });
  EXPECT_EQ(f.number, errDbFailed);
  EXPECT_TRUE(f.description.startsWith(QStringLiteral("Do datového souboru nelze zapisovat (disk je plný).")))
      << f.description.toStdString();
}

TEST_F(DbConnectionTest, WriterWaitsForTheBusyTimeoutThenReportsDataInUse) {
  // a holds an open write transaction. b waits its 100 ms busy timeout, then fails with
  // errDbInUse, recorded once in its Errors.
  a->BeginTrans();
  a->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 7"));
  b->setBusyTimeout(100);
  Failure f = failureOf([&] { b->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 8")); });
  EXPECT_EQ(f.number, errDbInUse);
  EXPECT_TRUE(f.description.startsWith(QStringLiteral("Data jsou používána jiným uživatelem.")))
      << f.description.toStdString();
  EXPECT_EQ(b->Errors().size(), 1);
  // BeginTrans on b fails the same way and leaves b with no transaction.
  f = failureOf([&] { b->BeginTrans(); });
  EXPECT_EQ(f.number, errDbInUse);
  EXPECT_EQ(b->transactionLevel(), 0);
  // After a commits, b's update goes through, and a reads b's 8.
  a->CommitTrans();
  b->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 8"));
  EXPECT_EQ(dbtest::scalar(*a, QStringLiteral("SELECT PocLog FROM Uzivatele")), "8");
}

TEST_F(DbConnectionTest, NestedRollbackKeepsTheOuterWork) {
  std::vector<std::pair<TransactionEnd, int>> ends;
  // The listener receives each end with the level it closed: the inner rollback at 2, then the
  // outer commit at 1.
  a->addTransactionListener([&](TransactionEnd e, int level) { ends.emplace_back(e, level); });
  a->BeginTrans();
  a->Execute(QStringLiteral("INSERT INTO Uzivatele (Uzivatel) VALUES ('vnejsi')"));
  a->BeginTrans();
  EXPECT_EQ(a->transactionLevel(), 2);
  a->Execute(QStringLiteral("INSERT INTO Uzivatele (Uzivatel) VALUES ('vnitrni')"));
  a->RollbackTrans();
  a->CommitTrans();
  EXPECT_EQ(a->transactionLevel(), 0);
  // Read through b, so that only committed rows show: the outer row is kept and the inner one is
  // gone.
  EXPECT_EQ(dbtest::column(*b, QStringLiteral("SELECT Uzivatel FROM Uzivatele ORDER BY Uzivatel")), "jan|vnejsi");
  const std::vector<std::pair<TransactionEnd, int>> expected = {{TransactionEnd::Rollback, 2},
                                                                {TransactionEnd::Commit, 1}};
  EXPECT_EQ(ends, expected);
}

TEST_F(DbConnectionTest, CommitAfterSomeoneRolledBackFailsLoudly) {
  // Rolling back without a transaction is harmless.
  a->RollbackTrans();
  // Committing with nothing open is refused, not ignored.
  EXPECT_EQ(failureOf([&] { a->CommitTrans(); }).number, errDbNoTransaction);

  // The host opens a transaction, the grid's failed send rolls it back, the host commits.
  a->BeginTrans();
  a->Execute(QStringLiteral("INSERT INTO Uzivatele (Uzivatel) VALUES ('novy')"));
  a->BeginTrans();
  a->RollbackTrans();
  // The second rollback ends the outer transaction, so the later commit fails, and 'novy' is gone,
  // leaving only the seed row.
  a->RollbackTrans();
  EXPECT_EQ(failureOf([&] { a->CommitTrans(); }).number, errDbNoTransaction);
  EXPECT_EQ(dbtest::scalar(*a, QStringLiteral("SELECT count(*) FROM Uzivatele")), "1");

  // A transaction ended behind the gateway's back is noticed too.
  a->BeginTrans();
  // A raw ROLLBACK is sent through Execute. CommitTrans then sees that the transaction is gone and
  // resets the level to 0.
  a->Execute(QStringLiteral("ROLLBACK"));
  EXPECT_EQ(failureOf([&] { a->CommitTrans(); }).number, errDbNoTransaction);
  EXPECT_EQ(a->transactionLevel(), 0);
}

// A kept statement serves one caller at a time, leaves no read open when its lease ends,
// gets a fresh copy for a caller inside another, and goes with the connection.
TEST_F(DbConnectionTest, KeptStatementsAreLeasedOneCallerAtATime) {
  const QString sql = QStringLiteral("SELECT Uzivatel FROM Uzivatele WHERE Uzivatel LIKE ?");
  a->Execute(QStringLiteral("INSERT INTO Uzivatele (Uzivatel) VALUES ('jana')"));
  sqlite3_stmt* kept = nullptr;
  {
    // The outer lease is stepped into its rows. A request for the same SQL inside it must get a
    // different statement, so the outer read goes on undisturbed.
    const auto outer = a->cachedStatement(sql, {vb::Variant("ja%")});
    kept = outer.get();
    ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW);  // a read in the middle of its rows
    {
      const auto inner = a->cachedStatement(sql, {vb::Variant("jan")});
      EXPECT_NE(inner.get(), kept);
      ASSERT_EQ(sqlite3_step(inner.get()), SQLITE_ROW);
      EXPECT_EQ(sqlite3_step(inner.get()), SQLITE_DONE);
    }
    EXPECT_EQ(sqlite3_step(kept), SQLITE_ROW);  // the outer caller's read goes on undisturbed
  }
  // The lease ended in the middle of the rows: nothing keeps the file from a writer.
  b->setBusyTimeout(100);
  EXPECT_NO_THROW(b->Execute(QStringLiteral("UPDATE Uzivatele SET PocLog = 1")));
  {
    const auto again = a->cachedStatement(sql, {vb::Variant("nikdo")});
    // Once its lease has ended, the kept statement is handed out again for the same SQL.
    EXPECT_EQ(again.get(), kept);
    EXPECT_EQ(sqlite3_step(again.get()), SQLITE_DONE);
  }
  // Wrong number of values: refused, and the statement stays usable.
  EXPECT_EQ(failureOf([&] { a->cachedStatement(sql, {vb::Variant("a"), vb::Variant("b")}); }).number, errDbFailed);
  // A wrong count of values is refused, and the kept statement is still returned afterwards.
  EXPECT_EQ(a->cachedStatement(sql, {vb::Variant("jan")}).get(), kept);
  a->Close();
  // Close drops the kept statements, so later requests fail.
  EXPECT_EQ(failureOf([&] { a->cachedStatement(sql, {vb::Variant("jan")}); }).number, errDbFailed);
}

TEST_F(DbConnectionTest, BoundValuesAreStoredInTheFileForms) {
  // A Currency of 12.34567 is stored as 12.3457, booleans as 1 and 0, and a date without time as
  // the date alone. A date with time keeps its seconds, and both an empty Variant and Null are
  // stored as NULL.
  a->Execute(QStringLiteral("INSERT INTO Ceny (Id, Cena, Platne, Dne, Pozn) VALUES (?, ?, ?, ?, ?)"),
             {vb::Variant(int32_t(1)), vb::Variant::Currency(12.34567), vb::Variant(true),
              vb::Variant(QDate(2026, 2, 1)), vb::Variant()});
  a->Execute(QStringLiteral("INSERT INTO Ceny (Id, Cena, Platne, Dne, Pozn) VALUES (?, ?, ?, ?, ?)"),
             {vb::Variant(int32_t(2)), vb::Variant(0.5), vb::Variant(false),
              vb::Variant(QDateTime(QDate(2026, 2, 1), QTime(9, 5, 7))), vb::Variant::Null()});
  EXPECT_EQ(dbtest::column(*a, QStringLiteral("SELECT Cena || ';' || Platne || ';' || Dne || ';' || "
                                              "coalesce(Pozn, 'NULL') FROM Ceny ORDER BY Id")),
            "12.3457;1;2026-02-01;NULL|0.5;0;2026-02-01 09:05:07;NULL");
  // Text with quotes is a value, never SQL.
  a->Execute(QStringLiteral("UPDATE Ceny SET Pozn = ? WHERE Id = 1"), {vb::Variant("x'); DROP TABLE Ceny; --")});
  EXPECT_EQ(dbtest::scalar(*a, QStringLiteral("SELECT Pozn FROM Ceny WHERE Id = 1")), "x'); DROP TABLE Ceny; --");
  // A placeholder with no value bound is an error, not a NULL.
  EXPECT_EQ(failureOf([&] { a->Execute(QStringLiteral("UPDATE Ceny SET Pozn = ?"), {}); }).number, errDbFailed);
}

// ---- the gateway's list of connections ------------------------------------------------

class DbGatewayTest : public ::testing::Test {
 protected:
  // Connections() is one list shared by every test. Clearing it keeps one test's connections out
  // of the next.
  void TearDown() override { DbGateway::Connections().clear(); }
  dbtest::TempDataFile main{kSchema};
  dbtest::TempDataFile second{kSchema};
};

TEST_F(DbGatewayTest, ConnectionsByPositionAndByDsn) {
  auto& list = DbGateway::Connections();
  // Item takes a 1-based position or a Dsn text. MainConnection and SecondConnection follow the
  // first two positions.
  list.Add(main.path(), QStringLiteral("Admin"), QString(), -1, QStringLiteral("Microsoft.Jet.OLEDB.3.51"));
  list.Add(second.path(), QStringLiteral("Admin"), QString(), -1, QStringLiteral("Microsoft.Jet.OLEDB.3.51"));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(DbGateway::MainConnection()->filePath(), main.path());
  EXPECT_EQ(DbGateway::SecondConnection()->filePath(), second.path());
  const QString dsn = DbGateway::SecondConnection()->Dsn();
  EXPECT_FALSE(dsn.isEmpty());
  EXPECT_EQ(list.Item(dsn), DbGateway::SecondConnection());
  EXPECT_EQ(list.Item(vb::Variant(int32_t(1))), DbGateway::MainConnection());
  EXPECT_EQ(list.Item(vb::Variant(dsn)), DbGateway::SecondConnection());
  // Neither an unknown name nor position 3 exists: errSubscriptOutOfRange.
  EXPECT_EQ(failureOf([&] { list.Item(QStringLiteral("VoktSQL")); }).number, vb::errSubscriptOutOfRange);
  EXPECT_EQ(failureOf([&] { list.Item(3); }).number, vb::errSubscriptOutOfRange);

  auto removed = DbGateway::MainConnection();
  // Remove closes the removed connection and moves the second file into the first position.
  list.Remove(1);
  EXPECT_FALSE(removed->isOpen());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(DbGateway::MainConnection()->filePath(), second.path());
}

TEST_F(DbGatewayTest, AFileThatIsNotADatabaseIsRefusedAndNothingAppended) {
  // Three bad paths are tried: a text file long enough to hold a header, an empty file and a
  // missing file. Each fails with errDbFailed naming its path, and the list stays empty.
  const QString text = main.dir() + QStringLiteral("/text.mdb");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("Toto neni databaze, jen text, ale dost dlouhy na hlavicku souboru SQLite.\n").repeated(20));
  f.close();
  const QString empty = main.dir() + QStringLiteral("/prazdny.mdb");
  QFile e(empty);
  ASSERT_TRUE(e.open(QIODevice::WriteOnly));
  e.close();
  auto& list = DbGateway::Connections();
  for (const QString& path : {text, empty, main.dir() + QStringLiteral("/chybi.mdb")}) {
    const Failure failure = failureOf([&] { list.Add(path); });
    EXPECT_EQ(failure.number, errDbFailed) << path.toStdString();
    EXPECT_TRUE(failure.description.contains(path)) << failure.description.toStdString();
    EXPECT_EQ(list.Count(), 0);
  }
  // The missing file was not created by the attempt.
  EXPECT_FALSE(QFile::exists(main.dir() + QStringLiteral("/chybi.mdb")));
}

}  // namespace
