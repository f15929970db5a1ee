/*
 * Tests the SQL collation and functions that a DbConnection makes available on its data file. CZ
 * orders Czech text while ignoring case, LIKE ignores case for accented letters too, and val, str
 * and format give the runtime's results. A runtime error raised inside a function must end only
 * the current statement, with that error. Each test gets a fresh file whose Jmena table holds ten
 * names. eval runs one expression through SELECT and compares its result as text.
 */
#include <gtest/gtest.h>

#include "platform/db/DbConnection.h"
#include "platform/db/SqlFunctions.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/db/DbTestFile.h"
#include "tests/support/QtPrinters.h"

#include <sqlite3.h>

using namespace db;

namespace {

class SqlFunctionsTest : public ::testing::Test {
 protected:
  // Prefixes SELECT and returns the text form that scalar gives. A Null result comes back as the
  // text "NULL", as the checks at 475 and in the val and str cases rely on.
  QString eval(const QString& expr) { return dbtest::scalar(*c, QStringLiteral("SELECT ") + expr); }
  dbtest::TempDataFile file{{
      QStringLiteral("CREATE TABLE Jmena (Nazev VARCHAR(50))"),
      QStringLiteral("INSERT INTO Jmena VALUES ('Hradec'),('Chrudim'),('Ivan'),('Cesta'),('Zlín'),('čaj'),"
                     "('Čáslav'),('ahoj'),('EKG přístroj'),('Řez')"),
  }};
  // Initialised after file because members are initialised in declaration order, so the data file
  // already exists when c opens it.
  std::shared_ptr<DbConnection> c = DbConnection::open(file.path());
};

TEST_F(SqlFunctionsTest, CzechOrderIgnoresCase) {
  // Ch sorts as its own letter after H and before I. Each accented letter follows its plain form
  // (Cesta, then čaj, then Čáslav), and case is ignored (ahoj before Cesta).
  EXPECT_EQ(dbtest::column(*c, QStringLiteral("SELECT Nazev FROM Jmena ORDER BY Nazev COLLATE CZ")),
            "ahoj|Cesta|čaj|Čáslav|EKG přístroj|Hradec|Chrudim|Ivan|Řez|Zlín");
}

TEST_F(SqlFunctionsTest, LikeIgnoresCaseOfEveryLetter) {
  // Results are listed in rowid order, so each expected string follows the INSERT order rather
  // than any sorted order.
  const std::pair<const char*, const char*> cases[] = {
      {"Nazev LIKE 'ekg%'", "EKG přístroj"},
      {"Nazev LIKE '%PŘÍSTROJ'", "EKG přístroj"},
      {"Nazev LIKE 'ČA%'", "čaj"},
      {"Nazev LIKE 'čÁ%'", "Čáslav"},
      {"Nazev LIKE 'řez'", "Řez"},
      {"Nazev LIKE '_aj'", "čaj"},
      {"Nazev LIKE 'c%'", "Chrudim|Cesta"},
      {"Nazev LIKE '%'", "Hradec|Chrudim|Ivan|Cesta|Zlín|čaj|Čáslav|ahoj|EKG přístroj|Řez"},
  };
  for (auto [where, expected] : cases)
    EXPECT_EQ(dbtest::column(*c, QStringLiteral("SELECT Nazev FROM Jmena WHERE %1 ORDER BY rowid").arg(where)),
              QString::fromUtf8(expected))
        << where;
  EXPECT_EQ(eval(QStringLiteral("NULL LIKE 'a'")), "NULL");
  // With ESCAPE, the character after ! is matched literally, so the % must really be a percent
  // sign.
  EXPECT_EQ(eval(QStringLiteral("'50%' LIKE '50!%' ESCAPE '!'")), "1");
  EXPECT_EQ(eval(QStringLiteral("'50x' LIKE '50!%' ESCAPE '!'")), "0");
}

// The cases show the runtime's rules. val reads the leading number and skips spaces inside it, so
// ' 1 2' gives 12 and &H reads hex. str puts a space before a non-negative number and drops the
// leading 0 of -0.5. With '#', format rounds 2.5 up to 3 and shows 0 as empty. '0.00' uses a comma
// as the decimal separator. mm is a month, except directly after hh, where it means minutes.
TEST_F(SqlFunctionsTest, JetFunctionsWithTheRuntimeMeaning) {
  const std::pair<const char*, const char*> cases[] = {
      {"val('12abc')", "12"},
      {"val(' 1 2')", "12"},
      {"val('abc')", "0"},
      {"val('&H10')", "16"},
      {"val('2.5')", "2.5"},
      {"val(7)", "7"},
      {"val(NULL)", "NULL"},
      {"val('0') = 0", "1"},
      {"str(5)", " 5"},
      {"str(-0.5)", "-.5"},
      {"'Sekce' || ltrim(str(12))", "Sekce12"},
      {"str(NULL)", "NULL"},
      {"format(0, '#')", ""},
      {"format(12.6, '#')", "13"},
      {"format(2.5, '#')", "3"},
      {"format(-1234, '#')", "-1234"},
      {"format('42', '#')", "42"},
      {"format(1234.5, '0.00')", "1234,50"},
      {"format(NULL, '#')", "NULL"},
      {"format('2024-05-01', 'yyyymmdd')", "20240501"},
      {"format('2024-05-01 13:05:09', 'dd.mm.yyyy hh:nn:ss')", "01.05.2024 13:05:09"},
      {"format('2024-05-01 13:05:09', 'hh:mm')", "13:05"},
      {"format('2024-05-01', 'd.m.yy')", "1.5.24"},
  };
  for (auto [expr, expected] : cases) EXPECT_EQ(eval(QString::fromUtf8(expr)), QString::fromUtf8(expected)) << expr;
}

TEST_F(SqlFunctionsTest, ValConvertsTextColumnsInUpdates) {
  c->Execute(QStringLiteral("CREATE TABLE U (PocLog VARCHAR(10))"));
  c->Execute(QStringLiteral("INSERT INTO U VALUES ('3')"));
  // PocLog is VARCHAR, so val turns its text '3' into a number before adding 1, and 4 is stored
  // back.
  c->Execute(QStringLiteral("UPDATE U SET  PocLog = val(PocLog) + 1"));
  EXPECT_EQ(dbtest::scalar(*c, QStringLiteral("SELECT PocLog FROM U")), "4");
}

// A runtime error inside a function ends the statement with that error; it must not unwind
// through SQLite, and the connection and the data stay as they were.
TEST_F(SqlFunctionsTest, RuntimeErrorsBecomeStatementErrors) {
  // Every expression overflows: an exponent out of range, a hex value too wide, or spaces
  // collapsing to a number too large. The step fails with SQLITE_ERROR and the connection's
  // message is Overflow.
  for (const char* expr : {"val('1e999')", "val('-2e400')", "val('&HFFFFFFFFFFFF')", "val(' 9 9e9 99')"}) {
    sqlite3_stmt* s = c->prepareOne(QStringLiteral("SELECT ") + QString::fromUtf8(expr));
    EXPECT_EQ(sqlite3_step(s), SQLITE_ERROR) << expr;
    EXPECT_STREQ(sqlite3_errmsg(c->handle()), "Overflow") << expr;
    sqlite3_finalize(s);
  }
  c->Execute(QStringLiteral("CREATE TABLE U (PocLog VARCHAR(10))"));
  c->Execute(QStringLiteral("INSERT INTO U VALUES ('3'),('1e999')"));
  // The UPDATE overflows on the second row. The check at 533 shows that the first row, already
  // processed, kept '3', so the whole statement was undone. The check at 534 shows the connection
  // still works.
  try {
    c->Execute(QStringLiteral("UPDATE U SET PocLog = val(PocLog) + 1"));
    ADD_FAILURE() << "the overflow was not raised";
  } catch (const vb::RuntimeError& e) {
    EXPECT_TRUE(e.description().contains(QStringLiteral("Overflow"))) << e.description().toStdString();
  }
  EXPECT_EQ(dbtest::column(*c, QStringLiteral("SELECT PocLog FROM U ORDER BY rowid")), "3|1e999");
  EXPECT_EQ(eval(QStringLiteral("val('41') + 1")), "42");
}

}  // namespace
