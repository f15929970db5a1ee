// The card's save on the data file: one transaction, numbers and inventory numbers, the
// check that the columns it writes still hold what the card loaded, renumbered child rows. Two
// sessions work on one data file through two connections.
#include <gtest/gtest.h>

#include "app/devices/card/CardSave.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/app/devices/card/CardFixture.h"

using izorv::card::CardSaveInput;
using izorv::card::CardSaveResult;
using izorv::card::SaveDeviceCard;

namespace {

// Fixture for SaveDeviceCard: it builds the card's input from recordsets on conn() and checks the
// data file with the base's value(), rows() and exec() helpers, which show values joined by "|".
class CardSave : public cardtest::CardWindows {
 protected:
  // Client-side static cursor with batch-optimistic locking: rows added to it stay pending in the
  // recordset until SaveDeviceCard writes them; id 0 gives the plan rows of device 0, used for a
  // new card.
  std::shared_ptr<db::Recordset> planRows(long id) {
    return conn().OpenRecordset(QStringLiteral("SELECT * FROM Plany WHERE Id_z = ?"), {vb::Variant(int32_t(id))},
                                db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  }
  // Id_z is set to 0 here, yet the saved row carries the new device's number (11 below), so the
  // save supplies it.
  void addPlan(db::Recordset& rs, const char* typ, int interval) {
    rs.AddNew();
    rs.field(QStringLiteral("Id_z")).setValue(vb::Variant(int32_t(0)));
    rs.field(QStringLiteral("Typ")).setValue(vb::Variant(QString::fromLatin1(typ)));
    rs.field(QStringLiteral("Interval")).setValue(vb::Variant(int16_t(interval)));
    rs.Update();
  }
  CardSaveInput newCard(const QString& name) {
    CardSaveInput in;
    // novyZaznam 1 marks a new card, and the empty InvCis leaves the inventory number for the save
    // to assign.
    in.novyZaznam = 1;
    in.first = {{QStringLiteral("Nazev"), vb::Variant(name)}, {QStringLiteral("InvCis"), vb::Variant(QString())}};
    in.plans = planRows(0);
    return in;
  }
};

TEST_F(CardSave, NewCardTakesNumberLockAndNumericInventoryNumber) {
  CardSaveInput in = newCard(QStringLiteral("Defibrilátor"));
  addPlan(*in.plans, "R", 12);
  const CardSaveResult r = SaveDeviceCard(conn(), QStringLiteral("jan"), in);
  ASSERT_EQ(r.outcome, CardSaveResult::Saved) << r.error.toStdString();
  // The IdZarizeni series stands at 10 (see the failure test), so the save takes 11.
  EXPECT_EQ(r.id, 11);
  // 9 and 10 are stored (and "A-17", which is no number): the next is 11, not "10" again.
  EXPECT_EQ(r.invCis, QStringLiteral("11"));
  // Sekce and JeObjednavka are stored as 0, and an unset Zamek shows as an empty field.
  EXPECT_EQ(value("SELECT Nazev, InvCis, Sekce, Zamek, JeObjednavka FROM Zarizeni WHERE Id = 11"),
            QStringLiteral("Defibrilátor|11|0||0"));
  EXPECT_EQ(value("SELECT Id_z, Typ, Interval FROM Plany WHERE Id_z = 11"), QStringLiteral("11|R|12"));
  // A saved new card is locked for the saving user.
  EXPECT_EQ(value("SELECT Uzivatel FROM S_Lock WHERE Funkce = 'Karta' AND Id = 11"), QStringLiteral("jan"));
}

TEST_F(CardSave, SeriesBehindTheDataSkipsNumbersInsteadOfOverwriting) {
  // Series reset to 0 while devices 1 to 3 exist: the save passes over the taken numbers and
  // stores the new device as 4.
  ASSERT_EQ(exec(QStringLiteral("UPDATE S_Id SET Hodnota = 0 WHERE Kod = 'IdZarizeni'")), SQLITE_OK);
  const CardSaveResult r = SaveDeviceCard(conn(), QStringLiteral("jan"), newCard(QStringLiteral("Nový")));
  ASSERT_EQ(r.outcome, CardSaveResult::Saved);
  EXPECT_EQ(r.id, 4);
  EXPECT_EQ(rows(QStringLiteral("SELECT Id, Nazev FROM Zarizeni ORDER BY Id")),
            (QStringList{"1|EKG", "2|Monitor", "3|Odsávačka", "4|Nový"}));
}

TEST_F(CardSave, FailureInThePlansLeavesNothingWrittenAndRowsPending) {
  CardSaveInput in = newCard(QStringLiteral("Defibrilátor"));
  addPlan(*in.plans, "R", 12);
  addPlan(*in.plans, "R", 6);  // the same type twice: the plans' key refuses the second
  const CardSaveResult r = SaveDeviceCard(conn(), QStringLiteral("jan"), in);
  EXPECT_EQ(r.outcome, CardSaveResult::Failed);
  EXPECT_FALSE(r.error.isEmpty());
  // Counts, series and locks are all as before: the failed plan insert undid the device row, the
  // series step and the lock together.
  EXPECT_EQ(value("SELECT count(*) FROM Zarizeni"), QStringLiteral("3"));
  EXPECT_EQ(value("SELECT count(*) FROM Plany"), QStringLiteral("2"));
  EXPECT_EQ(value("SELECT Hodnota FROM S_Id WHERE Kod = 'IdZarizeni'"), QStringLiteral("10"));
  EXPECT_EQ(value("SELECT count(*) FROM S_Lock WHERE Funkce = 'Karta'"), QStringLiteral("0"));
  // The user's rows are still pending: fixed and saved again, they are written.
  in.plans->MoveLast();
  in.plans->field(QStringLiteral("Typ")).setValue(vb::Variant(QStringLiteral("K")));
  in.plans->Update();
  const CardSaveResult again = SaveDeviceCard(conn(), QStringLiteral("jan"), in);
  ASSERT_EQ(again.outcome, CardSaveResult::Saved) << again.error.toStdString();
  EXPECT_EQ(rows(QStringLiteral("SELECT Typ, Interval FROM Plany WHERE Id_z = 11 ORDER BY Typ")),
            (QStringList{"K|6", "R|12"}));
}

TEST_F(CardSave, StaleCardNeverOverwritesANewerSave) {
  CardSaveInput in;
  in.idZarizeni = 1;
  // loaded is the row as the card read it; the save compares the columns it writes against it.
  in.loaded = izorv::card::ReadDeviceRow(conn(), 1);
  in.first = {{QStringLiteral("Nazev"), vb::Variant(QStringLiteral("EKG stará karta"))},
              {QStringLiteral("Dodavatel"), vb::Variant(int32_t(13))}};
  // A column that the card does not write may change beside it (a file assigned to the
  // device): nothing of it is overwritten.
  auto other = db::DbConnection::open(m_path);
  // Soubor and JeObjednavka are not in first, so the save below succeeds and keeps 'navod.pdf'.
  other->Execute(QStringLiteral("UPDATE Zarizeni SET Soubor = 'navod.pdf', JeObjednavka = 1 WHERE Id = 1"));
  ASSERT_EQ(SaveDeviceCard(conn(), QStringLiteral("jan"), in).outcome, CardSaveResult::Saved);
  EXPECT_EQ(value("SELECT Nazev, Soubor FROM Zarizeni WHERE Id = 1"), QStringLiteral("EKG stará karta|navod.pdf"));
  // Read again so that this second save starts from the row just saved.
  in.loaded = izorv::card::ReadDeviceRow(conn(), 1);
  // Another session changes a column the card writes meanwhile (a bulk change of the supplier).
  in.first[0].second = vb::Variant(QStringLiteral("EKG"));
  // Dodavatel is in first, so the row now differs from loaded: the save returns Stale and writes
  // nothing, not even Nazev.
  other->Execute(QStringLiteral("UPDATE Zarizeni SET Dodavatel = 14 WHERE Id = 1"));
  EXPECT_EQ(SaveDeviceCard(conn(), QStringLiteral("jan"), in).outcome, CardSaveResult::Stale);
  EXPECT_EQ(value("SELECT Nazev, Dodavatel FROM Zarizeni WHERE Id = 1"), QStringLiteral("EKG stará karta|14"));
  // Deleted meanwhile.
  other->Execute(QStringLiteral("DELETE FROM Zarizeni WHERE Id = 1"));
  // With the row deleted the save returns Gone and does not insert it again.
  EXPECT_EQ(SaveDeviceCard(conn(), QStringLiteral("jan"), in).outcome, CardSaveResult::Gone);
  EXPECT_EQ(value("SELECT count(*) FROM Zarizeni WHERE Id = 1"), QStringLiteral("0"));
}

TEST_F(CardSave, RefusalsWriteNothing) {
  CardSaveInput in = newCard(QStringLiteral("X"));
  // 99 is not a section in the data file, so the save is refused with SectionGone.
  in.sekce = 99;
  EXPECT_EQ(SaveDeviceCard(conn(), QStringLiteral("jan"), in).outcome, CardSaveResult::SectionGone);
  in.sekce = 0;
  // Without the IdZarizeni series row no number can be taken, so the save returns NoSeries.
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM S_Id WHERE Kod = 'IdZarizeni'")), SQLITE_OK);
  EXPECT_EQ(SaveDeviceCard(conn(), QStringLiteral("jan"), in).outcome, CardSaveResult::NoSeries);
  // Neither refusal added a device.
  EXPECT_EQ(value("SELECT count(*) FROM Zarizeni"), QStringLiteral("3"));
}

// The number taken is another living user's card: the save is refused as a collision, the
// number stays used, and the next save takes the next number.
TEST_F(CardSave, NumberHeldByAnotherLivingSessionIsACollision) {
  auto other = db::DbConnection::open(m_path);
  // A session table kept open by a second connection marks eva's session as living, so her lock
  // below counts.
  other->Execute(QStringLiteral("CREATE TABLE \"S_Log_eva\" (x INTEGER)"));
  other->holdTable(QStringLiteral("S_Log_eva"));
  // Card 11 is the number the next save takes.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',11,'eva')")), SQLITE_OK);
  const CardSaveResult refused = SaveDeviceCard(conn(), QStringLiteral("jan"), newCard(QStringLiteral("Nový")));
  EXPECT_EQ(refused.outcome, CardSaveResult::Collision);
  EXPECT_EQ(refused.lockHolder, QStringLiteral("eva"));
  EXPECT_EQ(value("SELECT count(*) FROM Zarizeni"), QStringLiteral("3"));
  // The refused save still advanced the series to 11, so the number stays used.
  EXPECT_EQ(value("SELECT Hodnota FROM S_Id WHERE Kod = 'IdZarizeni'"), QStringLiteral("11"));
  const CardSaveResult r = SaveDeviceCard(conn(), QStringLiteral("jan"), newCard(QStringLiteral("Nový")));
  ASSERT_EQ(r.outcome, CardSaveResult::Saved) << r.error.toStdString();
  EXPECT_EQ(r.id, 12);
  // eva's lock on 11 is left as it was.
  EXPECT_EQ(value("SELECT Uzivatel FROM S_Lock WHERE Funkce = 'Karta' AND Id = 11"), QStringLiteral("eva"));
}

TEST_F(CardSave, ChildRowsAreRenumberedWithoutGaps) {
  CardSaveInput in;
  in.idZarizeni = 1;
  in.loaded = izorv::card::ReadDeviceRow(conn(), 1);
  in.accessories =
      conn().OpenRecordset(QStringLiteral("SELECT * FROM Prislus WHERE Id = ? ORDER BY Por"), {vb::Variant(int32_t(1))},
                           db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  in.accessories->AddNew();
  // Por 8 leaves a gap after the three stored rows (Kabel, Elektrody, Brašna); the row's Id is
  // left unset.
  in.accessories->field(QStringLiteral("Por")).setValue(vb::Variant(int16_t(8)));
  in.accessories->field(QStringLiteral("Nazev")).setValue(vb::Variant(QStringLiteral("Nabíječka")));
  in.accessories->Update();
  ASSERT_EQ(SaveDeviceCard(conn(), QStringLiteral("jan"), in).outcome, CardSaveResult::Saved);
  // The save numbers the rows 1 to 4 in Por order and gives the new row device 1's Id.
  EXPECT_EQ(rows(QStringLiteral("SELECT Id, Por, Nazev FROM Prislus ORDER BY Por")),
            (QStringList{"1|1|Kabel", "1|2|Elektrody", "1|3|Brašna", "1|4|Nabíječka"}));
}

}  // namespace
