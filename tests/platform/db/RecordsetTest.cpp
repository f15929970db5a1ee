// Recordsets over a small data file: opening, metadata and values, navigation, bookmarks,
// clones, the edit buffer and Requery. Sending changes is in RecordsetBatchTest.cpp.

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/db/DbTestFile.h"
#include "tests/support/QtPrinters.h"

#include <functional>
#include <optional>
#include <string>

using namespace db;

namespace {

// Firmy has rows with Id 1 to 3, and its Nazev compares without case. In Typy, row k1 fills every
// column type, while k2 gives only Kod, Dt and Y, so its other columns are Null.
const QStringList kSchema = {
    QStringLiteral("CREATE TABLE Firmy (Id INTEGER NOT NULL PRIMARY KEY, Nazev VARCHAR(10) COLLATE NOCASE NOT NULL, "
                   "Pozn LONGTEXT)"),
    QStringLiteral("CREATE TABLE Typy (Kod VARCHAR(5) NOT NULL PRIMARY KEY, T VARCHAR(20), M LONGTEXT, L INTEGER, "
                   "S SMALLINT, B TINYINT, R REAL, D DOUBLE, C MONEY, N DECIMAL(10,2), Dt DATETIME, Y BIT, Bin BLOB)"),
    QStringLiteral("INSERT INTO Firmy VALUES (1, 'Alfa', NULL), (2, 'Beta', 'b'), (3, 'Gama', NULL)"),
    QStringLiteral("INSERT INTO Typy VALUES ('k1', 'text', 'memo', 70000, -3, 200, 1.5, 2.25, 12.3456, 7.5, "
                   "'2026-02-01 08:30:00', 1, x'0102')"),
    QStringLiteral("INSERT INTO Typy (Kod, Dt, Y) VALUES ('k2', '2026-01-31', 0)"),
};

using testenv::errorNumberOf;

// Each test gets a fresh data file built from kSchema and its own connection, so changes made in
// one test never reach another.
class RecordsetTest : public ::testing::Test {
 protected:
  // SetUp runs after the member initialisers, so file already exists at its path when the
  // connection opens it.
  void SetUp() override { conn = DbConnection::open(file.path(), 200); }

  // A static, client-side, batch-optimistic recordset. This is the kind whose fields the tests
  // edit and whose changes stay in the recordset until UpdateBatch sends them.
  std::shared_ptr<Recordset> batch(const QString& sql) {
    return conn->OpenRecordset(sql, db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  }
  // Walks from MoveFirst to EOF and joins the Nazev values with commas, for example
  // "Alfa,Beta,Gama". Deleted records are skipped. The walk leaves rs at EOF, so callers that need
  // a current record afterwards must move again, as 273 does.
  QString names(Recordset& rs) {
    QStringList out;
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) out << rs.field("Nazev").Value().toString();
    return out.join(QLatin1Char(','));
  }

  // Declared before conn, so the file exists when SetUp opens it. Members are destroyed in reverse
  // order, so the connection goes before the file.
  dbtest::TempDataFile file{kSchema};
  std::shared_ptr<DbConnection> conn;
};

// Checks open state, count and case-insensitive field lookup. It then checks that the rows are a
// snapshot taken at open, and that an unknown field name or navigation after Close raise their own
// errors.
TEST_F(RecordsetTest, OpeningReadsEverythingAndLeavesNoReadOpen) {
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  EXPECT_EQ(rs->State(), adStateOpen);
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_FALSE(rs->isBOF());
  EXPECT_EQ(rs->field("nazev").Value(), vb::Variant("Alfa"));  // case-insensitive lookup
  // Another workstation can write at once: no statement of ours holds a lock.
  auto other = DbConnection::open(file.path(), 200);
  other->BeginTrans();
  other->Execute(QStringLiteral("UPDATE Firmy SET Nazev = 'Zeta' WHERE Id = 3"));
  // The commit succeeds only because the open recordset holds no read on the file.
  EXPECT_NO_THROW(other->CommitTrans());
  EXPECT_EQ(names(*rs), QStringLiteral("Alfa,Beta,Gama"));  // the rows read at open

  // An unknown name raises errItemNotFound instead of returning an empty field.
  EXPECT_EQ(errorNumberOf([&] { rs->field("Neni"); }), errItemNotFound);
  rs->Close();
  EXPECT_EQ(rs->State(), adStateClosed);
  EXPECT_EQ(errorNumberOf([&] { rs->MoveFirst(); }), errClosed);
}

// With no rows, BOF and EOF are both true and there is no current record. Reading a bookmark
// raises errNoCurrentRecord, and so does MoveNext, which does not simply stay at EOF.
TEST_F(RecordsetTest, EmptyResultIsBothBofAndEof) {
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy WHERE Id > 10"));
  EXPECT_TRUE(rs->isBOF());
  EXPECT_TRUE(rs->isEOF());
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_EQ(errorNumberOf([&] { rs->Bookmark(); }), errNoCurrentRecord);
  EXPECT_EQ(errorNumberOf([&] { rs->MoveNext(); }), errNoCurrentRecord);
}

// Moving one step past either end sets only that end's flag. One move back returns to the last or
// first record: after MoveLast and MoveNext, MovePrevious gives Id 3 again.
TEST_F(RecordsetTest, MovingBothWaysAndPastTheEnds) {
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  rs->MoveLast();
  EXPECT_EQ(rs->field("Id").Value(), vb::Variant(int32_t(3)));
  rs->MoveNext();
  EXPECT_TRUE(rs->isEOF());
  EXPECT_FALSE(rs->isBOF());
  rs->MovePrevious();
  EXPECT_EQ(rs->field("Id").Value(), vb::Variant(int32_t(3)));
  rs->MoveFirst();
  rs->MovePrevious();
  EXPECT_TRUE(rs->isBOF());
  rs->MoveNext();
  EXPECT_EQ(rs->field("Id").Value(), vb::Variant(int32_t(1)));
}

TEST_F(RecordsetTest, MaxRecordsLimitsThePreparedRecordset) {
  // PrepareRecordset returns a closed recordset, so options such as setMaxRecords can be set
  // before Open. With a limit of 1, only the first of the three rows is read.
  auto rs = conn->PrepareRecordset(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  EXPECT_EQ(rs->State(), adStateClosed);
  rs->setMaxRecords(1);
  rs->Open();
  EXPECT_EQ(rs->RecordCount(), 1);
}

// Every column type of the data file: type code, size, attributes and the value's type.
TEST_F(RecordsetTest, TypeCodesSizesAndValuesOfEveryColumnType) {
  // Ordered by Kod, so the first record is the fully filled k1 and MoveNext reaches k2.
  auto rs = batch(QStringLiteral("SELECT * FROM Typy ORDER BY Kod"));
  struct Case {
    const char* name;
    int type;
    long size;
    int varType;
  };
  // Fixed-size types report their byte width and VARCHAR its declared length. LONGTEXT and BLOB
  // report 0, and DECIMAL(10,2) reports 16. Bin's value type is a byte array, written as vbArray
  // plus vbByte.
  const Case cases[] = {
      {"Kod", adVarChar, 5, vb::vbString},
      {"T", adVarChar, 20, vb::vbString},
      {"M", adLongVarChar, 0, vb::vbString},
      {"L", adInteger, 4, vb::vbLong},
      {"S", adSmallInt, 2, vb::vbInteger},
      {"B", adUnsignedTinyInt, 1, vb::vbByte},
      {"R", adSingle, 4, vb::vbSingle},
      {"D", adDouble, 8, vb::vbDouble},
      {"C", adCurrency, 8, vb::vbCurrency},
      {"N", adNumeric, 16, vb::vbDecimal},
      {"Dt", adDate, 8, vb::vbDate},
      {"Y", adBoolean, 2, vb::vbBoolean},
      {"Bin", adLongVarBinary, 0, vb::vbArray + vb::vbByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f = rs->field(QString::fromLatin1(c.name));
    EXPECT_EQ(f.Type(), c.type);
    EXPECT_EQ(f.DefinedSize(), c.size);
    EXPECT_EQ(f.Value().varType(), c.varType);
    // Kod is the only NOT NULL column and the only key of Typy. It alone lacks adFldIsNullable,
    // and it alone reports KEYCOLUMN as true.
    EXPECT_EQ(f.Attributes(), QByteArray(c.name) == "Kod" ? adFldUpdatable : adFldUpdatable | adFldIsNullable);
    EXPECT_EQ(f.Properties(QStringLiteral("KEYCOLUMN")), vb::Variant(QByteArray(c.name) == "Kod"));
    EXPECT_EQ(f.Properties(QStringLiteral("BASETABLENAME")), vb::Variant("Typy"));
  }
  EXPECT_EQ(rs->field("L").Value(), vb::Variant(int32_t(70000)));
  // MONEY keeps four decimal places, so the stored 12.3456 compares equal to a Currency with those
  // digits.
  EXPECT_EQ(rs->field("C").Value(), vb::Variant::Currency(12.3456));
  EXPECT_EQ(rs->field("Y").Value(), vb::Variant(true));
  EXPECT_EQ(rs->field("Dt").Value().toDateTime(), QDateTime(QDate(2026, 2, 1), QTime(8, 30)));
  rs->MoveNext();
  EXPECT_TRUE(rs->field("T").Value().isNull());
  EXPECT_EQ(rs->field("Y").Value(), vb::Variant(false));
  // k2's value was stored as a date without a time, so it reads back as a date alone, while k1's,
  // stored with a time, keeps the hours and minutes.
  EXPECT_EQ(rs->field("Dt").Value(), vb::Variant(QDate(2026, 1, 31)));
}

TEST_F(RecordsetTest, ExpressionsReportTheirStorageAndAreNotUpdatable) {
  // Every column is computed. Its type follows the value: a count gives adInteger and a real
  // literal gives adDouble. Text, NULL and concatenation give adVarChar. No column has attributes
  // or a base table, and the recordset as a whole does not support adUpdate.
  auto rs = batch(QStringLiteral("SELECT count(*) AS N, 1.5 AS R, 'x' AS T, NULL AS Z, Nazev || '!' AS J FROM Firmy"));
  const std::pair<const char*, int> cases[] = {
      {"N", adInteger}, {"R", adDouble}, {"T", adVarChar}, {"Z", adVarChar}, {"J", adVarChar}};
  for (const auto& [name, type] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rs->field(QString::fromLatin1(name)).Type(), type);
    EXPECT_EQ(rs->field(QString::fromLatin1(name)).Attributes(), 0);
    EXPECT_TRUE(rs->field(QString::fromLatin1(name)).Properties(QStringLiteral("BASETABLENAME")).isEmpty());
  }
  // A text expression has no declared length and reports 255.
  EXPECT_EQ(rs->field("T").DefinedSize(), 255);
  EXPECT_EQ(rs->field("N").Value(), vb::Variant(int32_t(3)));
  EXPECT_FALSE(rs->Supports(adUpdate));
}

TEST_F(RecordsetTest, ReadOnlyAndJoinedResults) {
  // Given only the SQL, OpenRecordset returns a read-only recordset that still supports bookmarks.
  // Assigning a field of it fails at once with errNotUpdatable.
  auto ro = conn->OpenRecordset(QStringLiteral("SELECT * FROM Firmy"));
  EXPECT_FALSE(ro->Supports(adUpdate));
  EXPECT_TRUE(ro->Supports(adBookmark));
  EXPECT_EQ(ro->Properties(QStringLiteral("Use Bookmarks")), vb::Variant(true));
  EXPECT_EQ(errorNumberOf([&] { ro->field("Nazev").setValue(vb::Variant("x")); }), errNotUpdatable);

  // The table whose whole key is in the result is written; the joined name is not.
  auto rs = batch(QStringLiteral("SELECT t.Kod, t.L, f.Nazev AS FNazev FROM Typy t LEFT JOIN Firmy f ON f.Id = t.L"));
  EXPECT_TRUE(rs->Supports(adUpdate));
  EXPECT_EQ(rs->field("L").Attributes(), adFldUpdatable | adFldIsNullable);
  // FNazev comes from Firmy, whose key is not among the selected columns. Its updatability is
  // therefore unknown, while BASECOLUMNNAME still names the underlying Nazev.
  EXPECT_EQ(rs->field("FNazev").Attributes(), adFldUnknownUpdatable);
  EXPECT_EQ(rs->field("FNazev").Properties(QStringLiteral("BASECOLUMNNAME")), vb::Variant("Nazev"));
  // Client-side writes on any field are allowed; only sending a joined one is refused.
  rs->field("FNazev").setValue(vb::Variant("Nova"));
  EXPECT_EQ(rs->field("FNazev").Value(), vb::Variant("Nova"));
  // Sending the batch fails with errDbFailed. The count at 181 shows no Firmy row received the
  // value.
  EXPECT_EQ(errorNumberOf([&] { rs->UpdateBatch(adAffectAll); }), errDbFailed);
  EXPECT_EQ(dbtest::scalar(*conn, QStringLiteral("SELECT count(*) FROM Firmy WHERE Nazev = 'Nova'")), "0");
}

TEST_F(RecordsetTest, AssignmentConvertsOrRefuses) {
  auto rs = batch(QStringLiteral("SELECT * FROM Typy ORDER BY Kod"));
  // An Empty Variant stored in a nullable column reads back as Null.
  rs->field("T").setValue(vb::Variant());  // Empty
  EXPECT_TRUE(rs->field("T").Value().isNull());
  rs->field("L").setValue(vb::Variant("123"));
  EXPECT_EQ(rs->field("L").Value(), vb::Variant(int32_t(123)));
  rs->field("Dt").setValue(vb::Variant("2.3.2026"));
  EXPECT_EQ(rs->field("Dt").Value(), vb::Variant(QDate(2026, 3, 2)));
  rs->field("Y").setValue(vb::Variant(int32_t(-1)));
  EXPECT_EQ(rs->field("Y").Value(), vb::Variant(true));
  rs->field("C").setValue(vb::Variant(1.23456789));
  EXPECT_EQ(rs->field("C").Value(), vb::Variant::Currency(1.2346));

  struct Refused {
    const char* field;
    vb::Variant value;
  };
  // Each value breaks its column's limit. The text is 21 characters for VARCHAR(20) and "abc" is
  // not a number. 40000 is above the 2-byte SMALLINT range and 256 above the 1-byte unsigned
  // TINYINT range. The date names a day its month does not have.
  const Refused refused[] = {
      {"T", vb::Variant(QString(21, QLatin1Char('x')))},  // wider than VARCHAR(20)
      {"L", vb::Variant("abc")},
      {"S", vb::Variant(int32_t(40000))},
      {"B", vb::Variant(int32_t(256))},
      {"Dt", vb::Variant("31.2.2026")},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.field);
    // Each refusal leaves the field's value as it was and exactly one entry in Errors(). The list
    // therefore holds only the latest failure instead of collecting one entry per loop round.
    const vb::Variant before = rs->field(QString::fromLatin1(r.field)).Value();
    EXPECT_EQ(errorNumberOf([&] { rs->field(QString::fromLatin1(r.field)).setValue(r.value); }), errDbFailed);
    EXPECT_EQ(rs->field(QString::fromLatin1(r.field)).Value(), before);
    ASSERT_EQ(conn->Errors().size(), 1);
    EXPECT_EQ(conn->Errors().first().number, errDbFailed);
  }
  // The length limit is inclusive, so exactly 20 characters are accepted, and LONGTEXT takes 5000.
  EXPECT_NO_THROW(rs->field("T").setValue(vb::Variant(QString(20, QLatin1Char('x')))));
  EXPECT_NO_THROW(rs->field("M").setValue(vb::Variant(QString(5000, QLatin1Char('x')))));
}

TEST_F(RecordsetTest, EditBufferStatusAndEditMode) {
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  EXPECT_EQ(rs->EditMode(), adEditNone);
  rs->field("Nazev").setValue(vb::Variant("A2"));
  EXPECT_EQ(rs->Status(), adRecModified);  // at once, before Update
  EXPECT_EQ(rs->EditMode(), adEditInProgress);
  // CancelUpdate on an open edit restores both the value and Status.
  rs->CancelUpdate();
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Alfa"));

  rs->field("Nazev").setValue(vb::Variant("A2"));
  rs->MoveNext();  // moving commits the edit
  rs->MovePrevious();
  EXPECT_EQ(rs->EditMode(), adEditNone);
  EXPECT_EQ(rs->Status(), adRecModified);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("A2"));
  // The committed change is visible, while OriginalValue and UnderlyingValue still give the stored
  // Alfa, because nothing has been sent.
  EXPECT_EQ(rs->field("Nazev").OriginalValue(), vb::Variant("Alfa"));
  EXPECT_EQ(rs->field("Nazev").UnderlyingValue(), vb::Variant("Alfa"));
  // CancelUpdate discards only the open edit, not committed pending changes.
  rs->field("Nazev").setValue(vb::Variant("A3"));
  rs->CancelUpdate();
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("A2"));

  // AddNew appends a record that takes the next bookmark: 4, after the three rows read at open.
  // Its fields start Null, and Status stays adRecNew through assignments and each Update.
  rs->AddNew();
  EXPECT_EQ(rs->EditMode(), adEditAdd);
  EXPECT_EQ(rs->Status(), adRecNew);
  EXPECT_EQ(rs->Bookmark(), 4);
  EXPECT_TRUE(rs->field("Id").Value().isNull());
  rs->field("Id").setValue(vb::Variant(int32_t(9)));
  EXPECT_EQ(rs->Status(), adRecNew);  // no bit 2 on a new record
  rs->Update();
  EXPECT_EQ(rs->EditMode(), adEditNone);
  EXPECT_EQ(rs->Status(), adRecNew);
  // Assigning after Update opens a new edit on the added record, but Status still reports
  // adRecNew.
  rs->field("Nazev").setValue(vb::Variant("Nova"));
  EXPECT_EQ(rs->Status(), adRecNew);
  rs->Update();
  EXPECT_EQ(rs->RecordCount(), 4);

  rs->AddNew();
  rs->CancelUpdate();  // the new record goes
  EXPECT_EQ(rs->RecordCount(), 4);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Nova"));               // back on the record current before
  // The cancelled record had taken bookmark 5, and setting that bookmark now raises
  // errBadBookmark.
  EXPECT_EQ(errorNumberOf([&] { rs->setBookmark(5.0); }), errBadBookmark);  // never reused either
}

// Delete marks the record adRecDeleted and removes it from RecordCount and from navigation, so
// names skips Beta. setBookmark can still reach it and read its values.
TEST_F(RecordsetTest, DeleteHidesRecordsAndCountsThemOut) {
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  rs->MoveNext();
  rs->Delete(adAffectCurrent);
  EXPECT_EQ(rs->Status(), adRecDeleted);
  EXPECT_EQ(rs->RecordCount(), 2);
  EXPECT_EQ(names(*rs), QStringLiteral("Alfa,Gama"));
  rs->setBookmark(2.0);  // still addressable
  EXPECT_EQ(rs->Status(), adRecDeleted);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Beta"));

  rs->AddNew();
  rs->field("Id").setValue(vb::Variant(int32_t(4)));
  rs->Update();
  EXPECT_EQ(rs->RecordCount(), 3);
  rs->Delete(adAffectCurrent);  // a new record leaves at once: nothing to send
  EXPECT_EQ(rs->RecordCount(), 2);
  // Unlike Beta's bookmark 2, the deleted new record's bookmark 4 no longer exists.
  EXPECT_EQ(errorNumberOf([&] { rs->setBookmark(4.0); }), errBadBookmark);
}

TEST_F(RecordsetTest, BookmarksAreStableAndSharedWithClones) {
  // Bookmarks taken before AddNew, Delete and UpdateBatch still find the same records afterwards.
  // nova is read while its record is still being added.
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  rs->MoveLast();
  const double gama = rs->Bookmark();
  rs->AddNew();
  rs->field("Id").setValue(vb::Variant(int32_t(7)));
  rs->field("Nazev").setValue(vb::Variant("Nova"));
  const double nova = rs->Bookmark();
  rs->Update();
  rs->MoveFirst();
  const double alfa = rs->Bookmark();
  rs->MoveNext();
  rs->Delete(adAffectCurrent);
  // Sends the pending add and delete. The clone then reads the added record as adRecUnmodified.
  rs->UpdateBatch(adAffectAll);

  auto clone = rs->Clone();
  EXPECT_EQ(clone->Bookmark(), alfa);  // the clone starts on the first record
  clone->setBookmark(nova);
  EXPECT_EQ(clone->field("Nazev").Value(), vb::Variant("Nova"));
  EXPECT_EQ(clone->Status(), adRecUnmodified);
  rs->setBookmark(gama);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Gama"));
  // Changes are shared, positions are not.
  clone->field("Nazev").setValue(vb::Variant("Z klonu"));
  // Update on the clone commits into the rows both recordsets share, so rs sees the new name.
  // Closing the clone leaves rs open with that value.
  clone->Update();
  rs->setBookmark(nova);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Z klonu"));
  EXPECT_EQ(rs->RecordCount(), clone->RecordCount());
  clone->Close();
  EXPECT_EQ(rs->State(), adStateOpen);
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Z klonu"));
}

TEST_F(RecordsetTest, RequeryDiscardsPendingChangesAndLeavesClonesTheirRows) {
  // The clone is taken before any change, so it shares the rows that Requery later replaces in rs.
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  auto clone = rs->Clone();
  rs->field("Nazev").setValue(vb::Variant("Zmena"));
  rs->Update();
  rs->MoveNext();
  rs->Delete(adAffectCurrent);
  rs->AddNew();
  rs->field("Id").setValue(vb::Variant(int32_t(8)));
  // Requery drops the open AddNew, the name change and the deletion, none of which were sent. The
  // table still holds three rows.
  rs->Requery();
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  EXPECT_EQ(names(*rs), QStringLiteral("Alfa,Beta,Gama"));
  EXPECT_EQ(dbtest::scalar(*conn, QStringLiteral("SELECT count(*) FROM Firmy")), "3");
  // The clone keeps the old rows, with their pending changes.
  EXPECT_EQ(clone->RecordCount(), 3);
  EXPECT_EQ(clone->field("Nazev").Value(), vb::Variant("Zmena"));
}

// Find converts the value to the field's type, so the text "2" matches Id 2. It looks up the field
// name without case and matches GAMA to Gama.
TEST_F(RecordsetTest, FindSearchesForwardFromTheCurrentRecord) {
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  rs->Find(QStringLiteral("Id"), vb::Variant("2"));
  EXPECT_EQ(rs->field("Nazev").Value(), vb::Variant("Beta"));
  rs->Find(QStringLiteral("nazev"), vb::Variant("GAMA"));
  EXPECT_EQ(rs->field("Id").Value(), vb::Variant(int32_t(3)));
  // The search starts at the current record and goes forward only, so a match behind it leaves the
  // recordset at EOF.
  rs->Find(QStringLiteral("Id"), vb::Variant(int32_t(1)));  // behind the current record
  EXPECT_TRUE(rs->isEOF());
}

// The named options and ADO's numbers (still passed by older code) open the same kind.
TEST_F(RecordsetTest, PessimisticRecordsetHoldsItsTable) {
  const QString sql = QStringLiteral("SELECT * FROM S_Log_jan");
  const std::function<std::shared_ptr<Recordset>()> opens[] = {
      [&] { return conn->OpenRecordset(sql, CursorType::ForwardOnly, LockType::Pessimistic); },
      [&] { return conn->OpenRecordset(sql, adOpenForwardOnly, adLockPessimistic); },
  };
  auto other = DbConnection::open(file.path(), 200);
  for (const auto& openHeld : opens) {
    conn->Execute(QStringLiteral("CREATE TABLE S_Log_jan (X INTEGER)"));
    auto held = openHeld();
    EXPECT_EQ(held->LockType(), LockType::Pessimistic);
    EXPECT_EQ(errorNumberOf([&] { other->Execute(QStringLiteral("DROP TABLE S_Log_jan")); }), errDbCommand);
    held->Close();
    EXPECT_NO_THROW(other->Execute(QStringLiteral("DROP TABLE S_Log_jan")));
  }
  // Opening without lock arguments, or with 0 for both, gives a ReadOnly recordset.
  EXPECT_EQ(conn->OpenRecordset(QStringLiteral("SELECT * FROM Firmy"))->LockType(), LockType::ReadOnly);
  EXPECT_EQ(conn->OpenRecordset(QStringLiteral("SELECT * FROM Firmy"), 0, 0)->LockType(), LockType::ReadOnly);
}

// An edit keeps the last value assigned to each field, shows it at once and leaves the
// other fields, the original values and the stored rows alone until Update.
TEST_F(RecordsetTest, AssignmentsOfAnOpenEdit) {
  auto rs = batch(QStringLiteral("SELECT * FROM Typy ORDER BY Kod"));
  rs->field("T").setValue(vb::Variant("první"));
  rs->field("L").setValue(vb::Variant(int32_t(5)));
  // A second assignment to T replaces the first within the same open edit.
  rs->field("T").setValue(vb::Variant("druhý"));
  rs->field("M").setValue(vb::Variant::Null());
  EXPECT_EQ(rs->field("T").Value(), vb::Variant("druhý"));
  EXPECT_EQ(rs->field("L").Value(), vb::Variant(int32_t(5)));
  EXPECT_TRUE(rs->field("M").Value().isNull());
  EXPECT_EQ(rs->field("T").OriginalValue(), vb::Variant("text"));
  // R was never assigned and still shows its stored value, 1.5 as a Single.
  EXPECT_EQ(rs->field("R").Value(), vb::Variant(1.5f));
  auto clone = rs->Clone();
  EXPECT_EQ(clone->field("T").Value(), vb::Variant("text"));  // not yet in the shared rows
  rs->Update();
  EXPECT_EQ(clone->field("T").Value(), vb::Variant("druhý"));
  // OriginalValue still gives the stored memo after Update, not the Null assigned, because the
  // change has not been sent.
  EXPECT_EQ(clone->field("M").OriginalValue(), vb::Variant("memo"));
  // Bin was never assigned, so its value and its original value still agree.
  EXPECT_EQ(clone->field("Bin").Value(), rs->field("Bin").OriginalValue());
}

// A stored text read where it lies gives the bytes of exactly the value fieldValue reads as a
// text (an open edit's too); anything else is left to fieldValue.
TEST_F(RecordsetTest, StoredTextsReadWithoutAString) {
  // E adds a text expression and F a numeric one to Typy's columns.
  auto rs = batch(QStringLiteral("SELECT *, Kod || 'x' AS E, L + 1 AS F FROM Typy ORDER BY Kod"));
  // Returns the bytes currentText gives for a column, or nullopt when it gives none. Each time it
  // succeeds, it checks that the bytes decode as UTF-8 to the field's Value text.
  auto text = [&rs](const char* name) -> std::optional<std::string> {
    std::string_view v;
    if (!rs->currentText(rs->fieldIndex(QString::fromLatin1(name)), v)) return std::nullopt;
    EXPECT_EQ(QString::fromUtf8(v.data(), qsizetype(v.size())),
              rs->field(QString::fromLatin1(name)).Value().toString());
    return std::string(v);
  };
  EXPECT_EQ(text("T"), "text");
  EXPECT_EQ(text("M"), "memo");
  EXPECT_EQ(text("E"), "k1x");  // an expression's text
  // Non-text columns and the numeric expression give no bytes.
  for (const char* other : {"L", "R", "Dt", "Y", "Bin", "F"}) EXPECT_EQ(text(other), std::nullopt) << other;
  // The open edit's text is returned as UTF-8, here with non-ASCII letters.
  rs->field("T").setValue(vb::Variant("žluť"));
  EXPECT_EQ(text("T"), "žluť");
  // A Null in the open edit gives no bytes.
  rs->field("T").setValue(vb::Variant::Null());
  EXPECT_EQ(text("T"), std::nullopt);
  rs->CancelUpdate();
  rs->MoveNext();
  EXPECT_EQ(text("T"), std::nullopt);  // Null
  rs->MoveNext();
  // MoveNext from k2 reaches EOF, where there is no record to read, so currentText raises
  // errNoCurrentRecord.
  EXPECT_EQ(errorNumberOf([&] { text("T"); }), errNoCurrentRecord);
}

}  // namespace

// The connection's errors belong to its last failed operation: a recordset that opens (or
// requeries) after a failure leaves none behind.
TEST_F(RecordsetTest, OpeningClearsTheErrorsOfAnEarlierFailure) {
  // Neni is not a table in the schema, so Execute fails with errDbNoTable and leaves entries in
  // Errors().
  EXPECT_EQ(errorNumberOf([&] { conn->Execute(QStringLiteral("SELECT * FROM Neni")); }), errDbNoTable);
  ASSERT_FALSE(conn->Errors().isEmpty());
  auto rs = batch(QStringLiteral("SELECT * FROM Firmy ORDER BY Id"));
  EXPECT_TRUE(conn->Errors().isEmpty());

  EXPECT_EQ(errorNumberOf([&] { conn->Execute(QStringLiteral("SELECT * FROM Neni")); }), errDbNoTable);
  rs->Requery();
  EXPECT_TRUE(conn->Errors().isEmpty());
}
