// The save of a device's maintenance records against a copy of the data file: the order
// states it leaves, the device columns it writes, and a failure that leaves nothing written
// and a retry that writes everything.
#include <gtest/gtest.h>

#include "app/servicing/maintenance/MaintenanceSave.h"
#include "app/servicing/maintenance/OrderStates.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/app/core/DataFileFixture.h"

using namespace izorv::servicing;

namespace {

// The fixed "today" passed to every WriteMaintenance call. An order finished by a save gets this
// date as DVyrizeni, which is what the expectations "V|2025-03-14" check.
const QDate kToday(2025, 3, 14);

// Each test works on its own copy of the data file. Two devices of section 1 are seeded, both with
// JeObjednavka 0, and a connection is opened on that copy for WriteMaintenance.
class MaintenanceSaveTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    for (const char* sql : {
             "INSERT INTO Zarizeni (Id, Nazev, Sekce, JeObjednavka) VALUES (1, 'Monitor', 1, 0), (2, 'Pumpa', 1, 0)",
         })
      ASSERT_EQ(exec(QString::fromLatin1(sql)), SQLITE_OK) << sql;
    // The connection is opened only after the seed rows are inserted.
    conn = db::DbConnection::open(m_path);
  }
  void TearDown() override {
    // The connection is released before the base TearDown runs.
    conn.reset();
    DataFileCopy::TearDown();
  }
  // Inserts an order whose number is "O" followed by its id. A null dvyrizeni is written as SQL
  // NULL and any other text is quoted; for example order(11, "V", "2024-12-24") stores DVyrizeni
  // '2024-12-24'.
  void order(int id, const char* stav, const char* dvyrizeni = nullptr) {
    ASSERT_EQ(
        exec(QStringLiteral("INSERT INTO Objednavky (Id, Cislo, Stav, DVyrizeni) VALUES (%1, 'O%1', '%2', %3)")
                 .arg(id)
                 .arg(QString::fromLatin1(stav))
                 .arg(dvyrizeni ? QStringLiteral("'%1'").arg(QString::fromLatin1(dvyrizeni)) : QStringLiteral("NULL"))),
        SQLITE_OK);
  }
  // Inserts an order item for one device and type. By default its state is a single blank and
  // Id_servisu is 0, which itemState renders as " |0|-".
  void item(int idObj, int idZ, const char* typ, const char* stav = " ", int idServisu = 0) {
    ASSERT_EQ(exec(QStringLiteral(
                       "INSERT INTO ObjZarizeni (Id_obj, Id_z, Typ, Stav, Id_servisu) VALUES (%1, %2, '%3', '%4', %5)")
                       .arg(idObj)
                       .arg(idZ)
                       .arg(QString::fromLatin1(typ), QString::fromLatin1(stav))
                       .arg(idServisu)),
              SQLITE_OK);
  }
  // Inserts a maintenance record linked to order idObj; the failure test passes 0 for a record on
  // no order.
  void record(int id, int idZ, const char* typ, const char* datum, int idObj) {
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Servisy (Id, Id_z, Typ, Datum, Id_obj) VALUES (%1, %2, '%3', '%4', %5)")
                       .arg(id)
                       .arg(idZ)
                       .arg(QString::fromLatin1(typ), QString::fromLatin1(datum))
                       .arg(idObj)),
              SQLITE_OK);
  }
  // Saves device 1 with nothing pending: the order states are recomputed from the data file.
  SavedDevice save(long id = 1) {
    PendingMaintenance none;
    return WriteMaintenance(*conn, id, none, kToday);
  }
  // Renders an order as "Stav|date". Only the first ten characters of DVyrizeni are used, so a
  // stored time part is ignored, and a NULL date shows as "-". When no row matches, value(0) gives
  // an empty string.
  QString orderState(int id) {
    return rows(QStringLiteral(
                    "SELECT Stav || '|' || ifnull(substr(DVyrizeni, 1, 10), '-') FROM Objednavky WHERE Id = %1")
                    .arg(id))
        .value(0);
  }
  // Renders an item as "Stav|Id_servisu|date". A pending item reads " |0|-", while one settled by
  // record 100 of 1 February reads "V|100|2025-02-01": the item takes both the record's id and its
  // date.
  QString itemState(int idObj, int idZ, const char* typ) {
    return rows(QStringLiteral("SELECT Stav || '|' || Id_servisu || '|' || ifnull(substr(DVyrizeni, 1, 10), '-') "
                               "FROM ObjZarizeni WHERE Id_obj = %1 AND Id_z = %2 AND Typ = '%3'")
                    .arg(idObj)
                    .arg(idZ)
                    .arg(QString::fromLatin1(typ)))
        .value(0);
  }
  // The device's JeObjednavka as the data file holds it after the save.
  QString flag(int id = 1) {
    return rows(QStringLiteral("SELECT JeObjednavka FROM Zarizeni WHERE Id = %1").arg(id)).value(0);
  }

  std::shared_ptr<db::DbConnection> conn;
};

// Six orders each set up one case for device 1, and a single save below settles all of them
// together.
TEST_F(MaintenanceSaveTest, OrderStatesFollowTheRecords) {
  // 10: open, one item done by a record, one still pending -> in progress.
  order(10, " ");
  item(10, 1, "R");
  item(10, 1, "K");
  record(100, 1, "R", "2025-02-01", 10);
  // 11: finished before: its items keep their state even though no record names it now.
  order(11, "V", "2024-12-24");
  item(11, 1, "R", "V", 999);
  // 12: cancelled: its item is settled like any other, the order keeps its state.
  order(12, "S");
  item(12, 1, "O");
  record(101, 1, "O", "2025-02-02", 12);
  // 13: a record names the order but for another type: nothing settled, the order stays open.
  order(13, "Z");
  item(13, 1, "K");
  record(102, 1, "R", "2025-02-03", 13);
  // 14: shared with device 2, whose item is pending: in progress, not finished.
  order(14, " ");
  item(14, 1, "R");
  item(14, 2, "R");
  record(103, 1, "R", "2025-02-04", 14);
  // 15: every item done by this save -> finished today.
  order(15, "Z");
  item(15, 1, "K");
  record(104, 1, "K", "2025-02-05", 15);

  const SavedDevice saved = save();

  // Order 10 goes to Z with no date because its K item is still pending. Only the R item, which
  // record 100 matches by both order and type, takes that record's id and date.
  EXPECT_EQ(orderState(10), "Z|-");
  EXPECT_EQ(itemState(10, 1, "R"), "V|100|2025-02-01");
  EXPECT_EQ(itemState(10, 1, "K"), " |0|-");
  EXPECT_EQ(orderState(11), "V|2024-12-24");
  EXPECT_EQ(itemState(11, 1, "R"), "V|999|-");
  EXPECT_EQ(orderState(12), "S|-");
  EXPECT_EQ(itemState(12, 1, "O"), "V|101|2025-02-02");
  EXPECT_EQ(orderState(13), " |-");
  EXPECT_EQ(itemState(13, 1, "K"), " |0|-");
  EXPECT_EQ(orderState(14), "Z|-");
  EXPECT_EQ(itemState(14, 2, "R"), " |0|-");
  EXPECT_EQ(orderState(15), "V|2025-03-14");
  EXPECT_EQ(itemState(15, 1, "K"), "V|104|2025-02-05");
  // Order 10 and 13 still wait for this device; the cancelled one never counts.
  EXPECT_EQ(saved.JeObjednavka, 1);
  EXPECT_EQ(flag(), "1");
  // This test inserts no Plany rows, and the save reports no planned next maintenance.
  EXPECT_FALSE(saved.planned);
}

// Orders 20 and 21 are first finished with two records each. Order 21 is then reopened by hand,
// and one record of each order is deleted. The R item of finished order 20 keeps "V|200", while
// order 21's R item returns to pending and the order stays Z.
TEST_F(MaintenanceSaveTest, DeletingTheSettlingRecordReopensTheItemButNotAFinishedOrder) {
  order(20, " ");
  item(20, 1, "R");
  item(20, 1, "K");
  record(200, 1, "R", "2025-01-10", 20);
  record(201, 1, "K", "2025-01-11", 20);
  save();
  ASSERT_EQ(orderState(20), "V|2025-03-14");

  order(21, " ");
  item(21, 1, "R");
  item(21, 1, "K");
  record(210, 1, "R", "2025-01-12", 21);
  record(211, 1, "K", "2025-01-13", 21);
  save();
  ASSERT_EQ(orderState(21), "V|2025-03-14");
  // Once both orders are finished, nothing waits for device 1 and the flag drops to 0.
  ASSERT_EQ(flag(), "0");

  // The finished order 20 is frozen; order 21 is reopened by hand and loses a record.
  ASSERT_EQ(exec(QStringLiteral("UPDATE Objednavky SET Stav = 'Z', DVyrizeni = NULL WHERE Id = 21")), SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Servisy WHERE Id IN (200, 210)")), SQLITE_OK);
  // The reopened order 21 has a pending item again, so the save raises the flag back to 1.
  EXPECT_EQ(save().JeObjednavka, 1);
  EXPECT_EQ(itemState(20, 1, "R"), "V|200|2025-01-10");
  EXPECT_EQ(orderState(20), "V|2025-03-14");
  EXPECT_EQ(itemState(21, 1, "R"), " |0|-");
  EXPECT_EQ(orderState(21), "Z|-");

  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Servisy WHERE Id = 211")), SQLITE_OK);
  save();
  // With neither of its records left, order 21 goes from Z back to blank. This shows the state of
  // a non-finished order is recomputed from the records on every save.
  EXPECT_EQ(orderState(21), " |-");
}

// Two R records name order 30. The item takes record 301 because it has the later date, 1
// February, not because of insertion order.
TEST_F(MaintenanceSaveTest, TwoRecordsOfOneTypeOnOneOrderSettleWithTheLatest) {
  order(30, " ");
  item(30, 1, "R");
  record(300, 1, "R", "2025-01-01", 30);
  record(301, 1, "R", "2025-02-01", 30);
  save();
  EXPECT_EQ(itemState(30, 1, "R"), "V|301|2025-02-01");
}

// Builds a pending batch that deletes record 400 and its part, adds record 401 on order 40 with a
// new part, and dates the only plan row. A trigger then aborts the device's DUdrzby update, the
// last write of the save.
TEST_F(MaintenanceSaveTest, AFailedSaveWritesNothingAndTheRetryWritesEverything) {
  order(40, " ");
  item(40, 1, "R");
  // Id_obj 0 means this record is on no order, so deleting it settles nothing.
  record(400, 1, "K", "2024-01-01", 0);  // to be deleted, with its spare part
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO NahrDily (Id, Id_z, Id_Servisu, Nazev) VALUES (1, 1, 400, 'Staré')")),
            SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Plany (Id_z, Typ, Interval, HlasitPH) VALUES (1, 'R', 12, 10)")),
            SQLITE_OK);

  PendingMaintenance p;
  p.records = conn->OpenRecordset(QStringLiteral("SELECT * FROM Servisy WHERE Id_z = 1 order by datum"),
                                  db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  p.records->Delete();
  // The deletion is given twice: as a Delete on the recordset and as the id in deletedIds.
  p.deletedIds << vb::Variant(static_cast<int32_t>(400));
  p.records->AddNew();
  p.records->field(QStringLiteral("Id")).setValue(vb::Variant(static_cast<int32_t>(401)));
  p.records->field(QStringLiteral("Id_z")).setValue(vb::Variant(static_cast<int32_t>(1)));
  p.records->field(QStringLiteral("Typ")).setValue(vb::Variant("R"));
  p.records->field(QStringLiteral("Datum")).setValue(vb::Variant(QDate(2025, 3, 1)));
  p.records->field(QStringLiteral("Id_obj")).setValue(vb::Variant(static_cast<int32_t>(40)));
  p.records->Update();
  auto parts = conn->OpenRecordset(QStringLiteral("SELECT * FROM NahrDily WHERE Id_Servisu = 401 ORDER BY Id"),
                                   db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  parts->AddNew();
  parts->field(QStringLiteral("Id")).setValue(vb::Variant(static_cast<int32_t>(2)));
  parts->field(QStringLiteral("Id_z")).setValue(vb::Variant(static_cast<int32_t>(1)));
  parts->field(QStringLiteral("Id_Servisu")).setValue(vb::Variant(static_cast<int32_t>(401)));
  parts->field(QStringLiteral("Nazev")).setValue(vb::Variant("Čidlo"));
  parts->Update();
  // The parts recordset is keyed by its record's id as text, "401".
  p.spareParts.insert(QStringLiteral("401"), parts);
  p.plans = conn->OpenRecordset(QStringLiteral("SELECT * FROM Plany WHERE Id_z = 1"), db::CursorType::Static,
                                db::LockType::BatchOptimistic, db::CursorLocation::Client);
  p.plans->field(QStringLiteral("DOd")).setValue(vb::Variant(QDate(2025, 3, 1)));
  p.plans->field(QStringLiteral("DPlan")).setValue(vb::Variant(QDate(2026, 3, 1)));
  // The recordset holds only the R plan row inserted above, so the dates go to that row.
  p.plans->Update();

  // The last write of the save is refused.
  ASSERT_EQ(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF DUdrzby ON Zarizeni "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
            SQLITE_OK);
  // Snapshot of record ids, part ids, plan dates, item states and device 1's flag, each row tagged
  // with its table's letter.
  const QStringList before =
      rows(QStringLiteral("SELECT 'S', Id FROM Servisy UNION ALL SELECT 'N', Id FROM NahrDily "
                          "UNION ALL SELECT 'P', ifnull(DPlan, '-') FROM Plany "
                          "UNION ALL SELECT 'O', Stav FROM ObjZarizeni "
                          "UNION ALL SELECT 'Z', ifnull(JeObjednavka, '-') FROM Zarizeni WHERE Id = 1"));
  // After the throw the snapshot must be unchanged. The deletes, inserts and state changes made
  // before the refused device update must therefore all be undone with it.
  EXPECT_ANY_THROW(WriteMaintenance(*conn, 1, p, kToday));
  EXPECT_EQ(rows(QStringLiteral("SELECT 'S', Id FROM Servisy UNION ALL SELECT 'N', Id FROM NahrDily "
                                "UNION ALL SELECT 'P', ifnull(DPlan, '-') FROM Plany "
                                "UNION ALL SELECT 'O', Stav FROM ObjZarizeni "
                                "UNION ALL SELECT 'Z', ifnull(JeObjednavka, '-') FROM Zarizeni WHERE Id = 1")),
            before);

  ASSERT_EQ(exec(QStringLiteral("DROP TRIGGER refuse")), SQLITE_OK);
  // The same pending batch is reused once the trigger is gone.
  const SavedDevice saved = WriteMaintenance(*conn, 1, p, kToday);
  EXPECT_EQ(rows(QStringLiteral("SELECT Id FROM Servisy")), QStringList{QStringLiteral("401")});
  EXPECT_EQ(rows(QStringLiteral("SELECT Id || Nazev FROM NahrDily")), QStringList{QStringLiteral("2Čidlo")});
  EXPECT_EQ(rows(QStringLiteral("SELECT substr(DPlan, 1, 10) FROM Plany")), QStringList{QStringLiteral("2026-03-01")});
  // Record 401, dated 1 March, settles order 40's only item, so the order is finished with today's
  // date.
  EXPECT_EQ(itemState(40, 1, "R"), "V|401|2025-03-01");
  EXPECT_EQ(orderState(40), "V|2025-03-14");
  EXPECT_EQ(saved.JeObjednavka, 0);
  ASSERT_TRUE(saved.planned);
  // The plan date 2026-03-01 minus the plan's HlasitPH of 10 days gives 2026-02-19 (28 February,
  // then 10 days back). The same date and type R are written to the device row.
  EXPECT_EQ(saved.next.date, QDate(2026, 2, 19));
  EXPECT_EQ(
      rows(QStringLiteral("SELECT substr(DUdrzby, 1, 10) || TypUdrzby || JeObjednavka FROM Zarizeni WHERE Id = 1")),
      QStringList{QStringLiteral("2026-02-19R0")});
}

// Runs EXPLAIN QUERY PLAN on each order statement. A step containing "SCAN " fails unless it also
// contains "USING", so scans through an index pass and full table scans are caught.
TEST_F(MaintenanceSaveTest, OrderStatementsUseIndexesOnly) {
  // Every table the order statements reach is searched through an index of the supplied data
  // file, never scanned.
  for (int i = 0; i < kOrderStatementCount; ++i) {
    const QString sql = QString::fromLatin1(OrderStatementTexts()[i]);
    SCOPED_TRACE(sql.toStdString());
    for (const QString& step : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
      EXPECT_FALSE(step.contains(QStringLiteral("SCAN ")) && !step.contains(QStringLiteral("USING")))
          << step.toStdString();
  }
}

}  // namespace
