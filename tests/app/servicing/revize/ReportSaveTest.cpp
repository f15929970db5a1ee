// Saving and numbering a report: the number from the series in central operation (past
// numbers already used), 0 in remote access, the lock on the new number, every refusal
// leaving nothing stored, and the columns written as typed.

#include "tests/app/servicing/revize/RevizeFixture.h"

#include "app/servicing/revize/ReportSave.h"

using namespace insptest;
using namespace izorv::inspections;

namespace {

class ReportSaveTest : public InspectionTest {
 protected:
  SaveOutcome save(bool newReport, long idR = 0, bool remote = false) {
    return SaveReport(*db::DbGateway::MainConnection(), QStringLiteral("anna"), newReport, remote, 7, idR, values);
  }
  QString series() { return rows("SELECT Hodnota FROM S_Id WHERE Kod='IdRevize'").value(0); }

  void SetUp() override {
    InspectionTest::SetUp();
    values.Io = vb::Variant(QStringLiteral(">20"));
    values.Kontrola = vb::Variant(u("Bez závad"));
  }

  ReportValues values;
};

TEST_F(ReportSaveTest, NumbersFromTheSeriesInCentralOperationAndZeroInRemoteAccess) {
  setSeries(41);
  SaveOutcome out = save(true);
  ASSERT_EQ(out.result, SaveOutcome::Saved);
  EXPECT_EQ(out.idR, 42);
  EXPECT_EQ(series(), "42");
  EXPECT_EQ(rows("SELECT Id, Id_Z, Zamek, Stav, Io FROM Revize"), QStringList({"42|7|||>20"}));
  EXPECT_EQ(rows("SELECT Funkce, Id, Uzivatel FROM S_Lock"), QStringList({"Revize|42|anna"}));

  // A later save of the same report only updates it: no second number.
  values.Oov = vb::Variant(QStringLiteral("0,1"));
  ASSERT_EQ(save(false, 42).result, SaveOutcome::Saved);
  EXPECT_EQ(series(), "42");
  EXPECT_EQ(rows("SELECT Id, Oov FROM Revize"), QStringList({"42|0,1"}));

  // Remote access: the number 0, no lock, the series untouched.
  sql("DELETE FROM S_Lock");
  out = save(true, 0, true);
  ASSERT_EQ(out.result, SaveOutcome::Saved);
  EXPECT_EQ(out.idR, 0);
  EXPECT_EQ(series(), "42");
  EXPECT_EQ(rows("SELECT Id, Zamek FROM Revize WHERE Id=0"), QStringList({"0|"}));
  EXPECT_TRUE(rows("SELECT * FROM S_Lock").isEmpty());
  // A second unissued report cannot be stored beside it.
  EXPECT_EQ(save(true, 0, true).result, SaveOutcome::Error);
  EXPECT_EQ(rows("SELECT count(*) FROM Revize WHERE Id=0"), QStringList({"1"}));
}

TEST_F(ReportSaveTest, AStaleSeriesNeverOverwritesAnIssuedReport) {
  report(5);
  report(6);
  setSeries(4);
  const SaveOutcome out = save(true);
  ASSERT_EQ(out.result, SaveOutcome::Saved);
  EXPECT_EQ(out.idR, 7);
  EXPECT_EQ(series(), "7");
  // The issued reports keep what they had.
  EXPECT_EQ(rows("SELECT Id, Zavada, Revizak FROM Revize WHERE Id IN (5,6) ORDER BY Id"),
            QStringList({u("5|Prasklý kryt|Bývalý technik"), u("6|Prasklý kryt|Bývalý technik")}));
  EXPECT_EQ(rows("SELECT Id, Zavada FROM Revize WHERE Id=7"), QStringList({"7|"}));
}

TEST_F(ReportSaveTest, RefusalsStoreNothingAndGiveTheNumberBack) {
  // No series.
  sql("DELETE FROM S_Id WHERE Kod='IdRevize'");
  EXPECT_EQ(save(true).result, SaveOutcome::NoSeries);
  EXPECT_TRUE(rows("SELECT * FROM Revize").isEmpty());

  // Another user's living session holds the lock of the next number.
  sql("INSERT INTO S_Id(Kod,Hodnota) VALUES('IdRevize',9)");
  auto petr = session(QStringLiteral("petr"));
  petr->Execute(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES('Revize',10,'petr')"));
  const SaveOutcome out = save(true);
  EXPECT_EQ(out.result, SaveOutcome::Collision);
  EXPECT_EQ(out.holder, "petr");
  EXPECT_EQ(series(), "9");
  EXPECT_TRUE(rows("SELECT * FROM Revize").isEmpty());
  EXPECT_EQ(rows("SELECT Uzivatel FROM S_Lock"), QStringList({"petr"}));

  // Once the lock is gone the save takes the number again.
  petr->Execute(QStringLiteral("DELETE FROM S_Lock"));
  EXPECT_EQ(save(true).idR, 10);
}

TEST_F(ReportSaveTest, WritesTheColumnsAsTyped) {
  report(3);
  values = ReportValues{};
  values.DRevize = vb::Variant(QDate(2025, 2, 28));
  values.DPRevize = vb::Variant();
  values.Oov = vb::Variant(QStringLiteral("<0,2 Ω"));
  values.Popa = vb::Variant(u("žluťoučký!"));  // ten characters with diacritics
  values.Io = vb::Variant(QStringLiteral(">20"));
  values.Revizak = vb::Variant(QStringLiteral("O'Brien"));
  values.Zavada = QString();
  values.Dz = vb::Variant(QStringLiteral("0,05"));
  const struct {
    QString provoz;
    const char* stored;
  } verdicts[] = {{QStringLiteral("Je"), "1"}, {u("Není"), "0"}, {QString(), "0"}, {QStringLiteral("je"), "0"}};
  for (const auto& v : verdicts) {
    values.Provoz = v.provoz;
    ASSERT_EQ(save(false, 3).result, SaveOutcome::Saved);
    EXPECT_EQ(rows("SELECT Provoz FROM Revize WHERE Id=3"), QStringList({v.stored})) << v.provoz.toStdString();
  }
  EXPECT_EQ(rows("SELECT DRevize, coalesce(DPRevize,'<null>'), Oov, Popa, Io, Revizak, Zavada, Dz, coalesce(Stav,'') "
                 "FROM Revize"),
            QStringList({u("2025-02-28|<null>|<0,2 Ω|žluťoučký!|>20|O'Brien||0,05|")}));
}

TEST_F(ReportSaveTest, ACancelledReportIsNeverWritten) {
  report(8, QStringLiteral("S"));
  values.Oov = vb::Variant(QStringLiteral("9"));
  EXPECT_EQ(save(false, 8).result, SaveOutcome::Cancelled);
  EXPECT_EQ(rows("SELECT coalesce(Oov,'') FROM Revize WHERE Id=8"), QStringList({"0,12"}));
}

}  // namespace
