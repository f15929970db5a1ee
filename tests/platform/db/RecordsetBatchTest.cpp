// Sending a recordset's changes: optimistic checks between two workstations, duplicate
// keys, provisional sends inside a transaction that is rolled back, Resync.

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/db/DbTestFile.h"
#include "tests/support/QtPrinters.h"

#include <functional>

using namespace db;

namespace {

const QStringList kSchema = {
    QStringLiteral("CREATE TABLE Firmy (Id INTEGER NOT NULL PRIMARY KEY, Nazev VARCHAR(10) COLLATE NOCASE NOT NULL "
                   "CHECK (length(Nazev) <= 10), Mesto VARCHAR(20), Zalozeno DATETIME, Aktivni BIT)"),
    QStringLiteral("INSERT INTO Firmy VALUES (1, 'Alfa', 'Brno', NULL, 1), (2, 'Beta', 'Praha', NULL, 0), "
                   "(3, 'Gama', NULL, NULL, 1)"),
};

using testenv::errorNumberOf;

class RecordsetBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = DbConnection::open(file.path(), 200);
    other = DbConnection::open(file.path(), 200);
  }

  std::shared_ptr<Recordset> open() {
    return conn->OpenRecordset(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"), db::CursorType::Static,
                               db::LockType::BatchOptimistic, db::CursorLocation::Client);
  }
  QString stored(const QString& sql) { return dbtest::column(*other, sql); }
  void set(Recordset& rs, const char* field, const vb::Variant& v) { rs.field(QString::fromLatin1(field)).setValue(v); }

  dbtest::TempDataFile file{kSchema};
  std::shared_ptr<DbConnection> conn;
  std::shared_ptr<DbConnection> other;  // a second workstation
};

TEST_F(RecordsetBatchTest, SendsChangesAdditionsAndDeletions) {
  auto rs = open();
  set(*rs, "Mesto", vb::Variant("Olomouc"));
  set(*rs, "Zalozeno", vb::Variant(QDate(2020, 5, 6)));
  set(*rs, "Aktivni", vb::Variant(false));
  rs->MoveNext();
  rs->Delete(adAffectCurrent);
  rs->AddNew();
  set(*rs, "Id", vb::Variant(int32_t(2)));  // the key of the deleted row: deletions go first
  set(*rs, "Nazev", vb::Variant("Nova"));
  set(*rs, "Aktivni", vb::Variant(true));
  rs->Update();
  rs->UpdateBatch(adAffectAll);

  EXPECT_EQ(stored(QStringLiteral("SELECT Id || ':' || Nazev || ':' || ifnull(Mesto, '-') || ':' || "
                                  "ifnull(Zalozeno, '-') || ':' || Aktivni FROM Firmy ORDER BY Id")),
            "1:Alfa:Olomouc:2020-05-06:0|2:Nova:-:-:1|3:Gama:-:-:1");
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  rs->MoveFirst();
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  EXPECT_EQ(rs->field("Mesto").OriginalValue(), vb::Variant("Olomouc"));
  EXPECT_EQ(rs->RecordCount(), 3);
}

TEST_F(RecordsetBatchTest, NewRecordGetsItsIntegerKeyFromTheDatabase) {
  auto rs = open();
  rs->AddNew();
  set(*rs, "Nazev", vb::Variant("Bez klice"));
  rs->UpdateBatch(adAffectCurrent);
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  EXPECT_EQ(rs->field("Id").Value(), vb::Variant(int32_t(4)));
}

TEST_F(RecordsetBatchTest, ConcurrentChangeIsRefusedWithTheDatabaseValuesUnderlying) {
  auto rs = open();
  other->Execute(QStringLiteral("UPDATE Firmy SET Mesto = 'Zlin' WHERE Id = 1"));
  set(*rs, "Mesto", vb::Variant("Olomouc"));
  rs->Update();
  EXPECT_NO_THROW(rs->UpdateBatch(adAffectCurrent));  // the current record: Status tells
  EXPECT_EQ(rs->Status(), adRecModified | adRecConcurrencyViolation);
  EXPECT_EQ(rs->field("Mesto").Value(), vb::Variant("Olomouc"));
  EXPECT_EQ(rs->field("Mesto").OriginalValue(), vb::Variant("Brno"));
  EXPECT_EQ(rs->field("Mesto").UnderlyingValue(), vb::Variant("Zlin"));
  EXPECT_EQ(stored(QStringLiteral("SELECT Mesto FROM Firmy WHERE Id = 1")), "Zlin");

  // All records: the statuses are set, then the call raises.
  EXPECT_EQ(errorNumberOf([&] { rs->UpdateBatch(adAffectAll); }), errRowConflict);
  EXPECT_EQ(rs->Status(), adRecModified | adRecConcurrencyViolation);

  // A change of another column of the record is not a conflict (only changed columns count).
  auto fresh = open();
  other->Execute(QStringLiteral("UPDATE Firmy SET Aktivni = 0 WHERE Id = 1"));
  set(*fresh, "Nazev", vb::Variant("Alfa2"));
  fresh->UpdateBatch(adAffectCurrent);
  EXPECT_EQ(fresh->Status(), adRecUnmodified);

  // Resync with all values takes the database's record and drops the pending change.
  rs->Resync(adAffectCurrent, adResyncAllValues);
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Alfa2"));
  EXPECT_EQ(rs->field("Mesto").OriginalValue(), vb::Variant("Zlin"));
  EXPECT_EQ(rs->field("Aktivni").Value(), vb::Variant(false));
}

TEST_F(RecordsetBatchTest, ConcurrentDeletionIsRefusedAsGone) {
  auto rs = open();
  other->Execute(QStringLiteral("DELETE FROM Firmy WHERE Id IN (1, 2)"));
  set(*rs, "Mesto", vb::Variant("Olomouc"));
  rs->UpdateBatch(adAffectCurrent);
  EXPECT_EQ(rs->Status(), adRecModified | adRecDBDeleted);
  rs->MoveNext();
  rs->Delete(adAffectCurrent);
  rs->UpdateBatch(adAffectCurrent);
  EXPECT_EQ(rs->Status(), adRecDeleted | adRecDBDeleted);

  // A record deleted elsewhere and resynchronised is marked gone, without an error.
  rs->MoveFirst();
  EXPECT_NO_THROW(rs->Resync(adAffectCurrent, adResyncAllValues));
  EXPECT_EQ(rs->Status(), adRecDBDeleted);
}

TEST_F(RecordsetBatchTest, DeletionIsRefusedWhenTheRecordChanged) {
  auto rs = open();
  other->Execute(QStringLiteral("UPDATE Firmy SET Mesto = 'Zlin' WHERE Id = 1"));
  rs->Delete(adAffectCurrent);
  rs->UpdateBatch(adAffectCurrent);
  EXPECT_EQ(rs->Status(), adRecDeleted | adRecConcurrencyViolation);
  EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM Firmy WHERE Id = 1")), "1");
}

TEST_F(RecordsetBatchTest, DuplicateKeyIsReportedInErrorsAndWritesNothing) {
  auto rs = open();
  set(*rs, "Mesto", vb::Variant("Olomouc"));
  rs->AddNew();
  set(*rs, "Id", vb::Variant(int32_t(3)));
  set(*rs, "Nazev", vb::Variant("Kopie"));
  EXPECT_EQ(errorNumberOf([&] { rs->UpdateBatch(adAffectAll); }), errDbCommand);
  ASSERT_FALSE(conn->Errors().isEmpty());
  EXPECT_EQ(conn->Errors().first().number, errDbCommand);
  // Its own transaction was rolled back whole: the change of record 1 is not stored and
  // both records are still pending.
  EXPECT_EQ(conn->transactionLevel(), 0);
  EXPECT_EQ(stored(QStringLiteral("SELECT Mesto FROM Firmy WHERE Id = 1")), "Brno");
  EXPECT_EQ(rs->Status(), adRecNew);
  rs->MoveFirst();
  EXPECT_EQ(rs->Status(), adRecModified);
  EXPECT_EQ(rs->field("Mesto").OriginalValue(), vb::Variant("Brno"));
}

// The host's confirm command: BeginTrans, UpdateBatch(3), CommitTrans; after a failure the
// grid rolls back. A retry must then write every record, also those sent before the failure.
TEST_F(RecordsetBatchTest, RolledBackSendLeavesRecordsPendingAndRetryWritesAll) {
  auto rs = open();
  set(*rs, "Mesto", vb::Variant("Olomouc"));
  rs->MoveNext();
  rs->Delete(adAffectCurrent);
  rs->AddNew();
  set(*rs, "Id", vb::Variant(int32_t(3)));  // duplicate: fails after the others went
  set(*rs, "Nazev", vb::Variant("Nova"));
  rs->Update();
  const double added = rs->Bookmark();

  conn->BeginTrans();
  EXPECT_EQ(errorNumberOf([&] { rs->UpdateBatch(adAffectAll); }), errDbCommand);
  EXPECT_EQ(conn->Errors().first().number, errDbCommand);
  conn->RollbackTrans();
  EXPECT_EQ(errorNumberOf([&] { conn->CommitTrans(); }), errDbNoTransaction);  // nothing left to commit

  rs->MoveFirst();
  EXPECT_EQ(rs->Status(), adRecModified);
  EXPECT_EQ(rs->field("Mesto").OriginalValue(), vb::Variant("Brno"));
  rs->setBookmark(2.0);
  EXPECT_EQ(rs->Status(), adRecDeleted);
  EXPECT_EQ(rs->RecordCount(), 3);

  rs->setBookmark(added);
  set(*rs, "Id", vb::Variant(int32_t(4)));
  conn->BeginTrans();
  rs->UpdateBatch(adAffectAll);
  conn->CommitTrans();
  EXPECT_EQ(stored(QStringLiteral("SELECT Id || ':' || ifnull(Mesto, '-') FROM Firmy ORDER BY Id")),
            "1:Olomouc|3:-|4:-");
  rs->MoveFirst();
  EXPECT_EQ(rs->Status(), adRecUnmodified);
}

// A savepoint rolled back gives back only what was sent inside it.
TEST_F(RecordsetBatchTest, NestedRollbackRestoresOnlyItsOwnSends) {
  auto rs = open();
  conn->BeginTrans();
  set(*rs, "Mesto", vb::Variant("A"));
  rs->UpdateBatch(adAffectCurrent);
  conn->BeginTrans();
  rs->MoveNext();
  set(*rs, "Mesto", vb::Variant("B"));
  rs->UpdateBatch(adAffectCurrent);
  conn->RollbackTrans();
  EXPECT_EQ(rs->Status(), adRecModified);
  rs->MoveFirst();
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  conn->CommitTrans();
  EXPECT_EQ(stored(QStringLiteral("SELECT ifnull(Mesto, '-') FROM Firmy ORDER BY Id")), "A|Praha|-");
}

// A record changed again after a send that is then rolled back keeps the new change and
// compares with the database's values on the next send.
TEST_F(RecordsetBatchTest, ChangeAfterARolledBackSendIsKept) {
  auto rs = open();
  conn->BeginTrans();
  set(*rs, "Mesto", vb::Variant("A"));
  rs->UpdateBatch(adAffectCurrent);
  set(*rs, "Mesto", vb::Variant("B"));
  rs->Update();
  conn->RollbackTrans();
  EXPECT_EQ(rs->Status(), adRecModified);
  EXPECT_EQ(rs->field("Mesto").Value(), vb::Variant("B"));
  EXPECT_EQ(rs->field("Mesto").OriginalValue(), vb::Variant("Brno"));
  rs->UpdateBatch(adAffectCurrent);
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  EXPECT_EQ(stored(QStringLiteral("SELECT Mesto FROM Firmy WHERE Id = 1")), "B");

  // A new record whose key the database numbered gets its empty key back.
  conn->BeginTrans();
  rs->AddNew();
  set(*rs, "Nazev", vb::Variant("Nova"));
  rs->UpdateBatch(adAffectCurrent);
  EXPECT_EQ(rs->field("Id").Value(), vb::Variant(int32_t(4)));
  conn->RollbackTrans();
  EXPECT_EQ(rs->Status(), adRecNew);
  EXPECT_TRUE(rs->field("Id").Value().isNull());
}

TEST_F(RecordsetBatchTest, ConflictInOneRecordKeepsTheWholeBatchUnwritten) {
  auto rs = open();
  set(*rs, "Mesto", vb::Variant("X"));
  rs->MoveNext();
  set(*rs, "Mesto", vb::Variant("Y"));
  rs->Update();
  other->Execute(QStringLiteral("UPDATE Firmy SET Mesto = 'Zlin' WHERE Id = 2"));
  EXPECT_EQ(errorNumberOf([&] { rs->UpdateBatch(adAffectAll); }), errRowConflict);
  EXPECT_EQ(stored(QStringLiteral("SELECT ifnull(Mesto, '-') FROM Firmy ORDER BY Id")), "Brno|Zlin|-");
  EXPECT_EQ(rs->Status(), adRecModified | adRecConcurrencyViolation);
  rs->MoveFirst();
  EXPECT_EQ(rs->Status(), adRecModified);  // sent, then given back with the rollback
}

TEST_F(RecordsetBatchTest, ResyncOfUnderlyingValuesKeepsValueAndOriginal) {
  auto rs = open();
  set(*rs, "Nazev", vb::Variant("Moje"));
  rs->Update();
  other->Execute(QStringLiteral("UPDATE Firmy SET Mesto = NULL WHERE Id = 1"));
  rs->Resync(adAffectCurrent, adResyncUnderlyingValues);
  EXPECT_EQ(rs->Status(), adRecModified);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Moje"));
  EXPECT_EQ(rs->field("Mesto").OriginalValue(), vb::Variant("Brno"));
  EXPECT_TRUE(rs->field("Mesto").UnderlyingValue().isNull());
}

TEST_F(RecordsetBatchTest, CheckConstraintOfTheDatabaseIsAnError) {
  auto rs = conn->OpenRecordset(QStringLiteral("SELECT Id, Nazev || '' AS Nazev2, Mesto FROM Firmy"),
                                db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  rs->AddNew();
  set(*rs, "Id", vb::Variant(int32_t(9)));  // Nazev is NOT NULL and not in the result
  EXPECT_EQ(errorNumberOf([&] { rs->UpdateBatch(adAffectAll); }), errDbIntegrity);
}

TEST_F(RecordsetBatchTest, ImmediateLockSendsAtUpdate) {
  auto rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"), db::CursorType::Keyset,
                                db::LockType::Optimistic, db::CursorLocation::Client);
  set(*rs, "Mesto", vb::Variant("Kolin"));
  rs->MoveNext();  // implicit Update, sent at once
  EXPECT_EQ(stored(QStringLiteral("SELECT Mesto FROM Firmy WHERE Id = 1")), "Kolin");
  rs->Delete(adAffectCurrent);
  EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM Firmy")), "2");
}

}  // namespace

// A send in its own transaction whose COMMIT cannot get the file (another workstation is
// still reading) must not leave that transaction open: nothing is written, the records stay
// pending, and a later send, once the reader is gone, writes them.
TEST_F(RecordsetBatchTest, FailedCommitOfItsOwnTransactionLeavesNothingOpen) {
  auto rs = open();
  set(*rs, "Mesto", vb::Variant("Olomouc"));
  rs->Update();

  sqlite3_stmt* reader = other->prepareOne(QStringLiteral("SELECT Id FROM Firmy"));
  ASSERT_EQ(sqlite3_step(reader), SQLITE_ROW);  // holds its shared lock until finalised
  EXPECT_EQ(errorNumberOf([&] { rs->UpdateBatch(adAffectAll); }), errDbInUse);
  sqlite3_finalize(reader);
  ASSERT_FALSE(conn->Errors().isEmpty());  // the failure, not the clean-up after it
  EXPECT_EQ(conn->Errors().first().number, errDbInUse);

  EXPECT_EQ(conn->transactionLevel(), 0);
  EXPECT_EQ(stored(QStringLiteral("SELECT Mesto FROM Firmy WHERE Id = 1")), "Brno");
  EXPECT_EQ(rs->Status(), adRecModified);
  rs->UpdateBatch(adAffectAll);
  EXPECT_EQ(stored(QStringLiteral("SELECT Mesto FROM Firmy WHERE Id = 1")), "Olomouc");
}

// Names of tables and columns go into the statements quoted: a table and columns whose
// names hold quotes, blanks and accents are written, checked and read again like any other.
TEST_F(RecordsetBatchTest, OddNamesAreQuoted) {
  EXPECT_EQ(QuoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
  conn->Execute(
      QStringLiteral("CREATE TABLE \"Ceník \"\"A\"\"\" (\"Kód\"\"\" INTEGER NOT NULL PRIMARY KEY, "
                     "\"Cena [Kč]\" DOUBLE)"));
  conn->Execute(QStringLiteral("INSERT INTO \"Ceník \"\"A\"\"\" VALUES (1, 10), (2, 20)"));
  auto rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM \"Ceník \"\"A\"\"\" ORDER BY 1"), CursorType::Static,
                                LockType::BatchOptimistic);
  rs->field(QStringLiteral("Cena [Kč]")).setValue(vb::Variant(11.0));
  rs->MoveNext();
  rs->Delete();
  rs->AddNew();
  rs->field(QStringLiteral("Kód\"")).setValue(vb::Variant(int32_t(3)));
  rs->field(QStringLiteral("Cena [Kč]")).setValue(vb::Variant(30.0));
  rs->UpdateBatch(adAffectAll);
  EXPECT_EQ(stored(QStringLiteral("SELECT group_concat(\"Kód\"\"\" || '=' || \"Cena [Kč]\", ',') FROM "
                                  "\"Ceník \"\"A\"\"\"")),
            "1=11.0,3=30.0");

  other->Execute(QStringLiteral("UPDATE \"Ceník \"\"A\"\"\" SET \"Cena [Kč]\" = 12 WHERE \"Kód\"\"\" = 1"));
  rs->MoveFirst();
  rs->Resync(adAffectCurrent, adResyncAllValues);
  EXPECT_EQ(rs->field(QStringLiteral("Cena [Kč]")).Value(), vb::Variant(12.0));
}
