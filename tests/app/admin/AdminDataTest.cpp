// The administration rules and saves on copies of the supplied data file: the rights rule
// table, only non-default rights stored, the users' list with its orphan rights, the next
// free section and the sections' rewrite; every save all or nothing.

#include <gtest/gtest.h>

#include "app/admin/AdminData.h"
#include "app/core/Globals.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::admin;

namespace {

// The two level names of a right whose maximum is 1. LevelDigit turns them into 0 and 1.
const QString Z = QStringLiteral("Zakázáno");
const QString P = QStringLiteral("Povoleno");

// Admin, one right of each maximum and three sections, levels as given.
QList<RightRow> fixture(const QString& admin, const QString& s1, const QString& s2, const QString& s3) {
  // Each row holds a key, a caption, a maximum level and a stored level. Row 0 is Admin, rows 1
  // and 2 are function rights with maximum 1 and 2, and rows 3 to 5 are the sections; an empty
  // level means LoadUserRights has not filled it.
  return {{"Admin", "Administrace", 1, admin},
          {"NovaKarta", "Nová karta", 1, "1"},
          {"ZaznUdrzby", "Záznamy", 2, "2"},
          {"Sekce1", "S1", 1, s1},
          {"Sekce2", "S2", 1, s2},
          {"Sekce3", "S3", 1, s3}};
}

TEST(RightRules, EditsOfAdminAndSections) {
  struct Case {
    const char* what;
    QList<RightRow> rows;
    int row;
    QString to;
    QString shown;
    RightEdit expected;
  };
  // Each case sets the given row to the given level for the user shown, while the logged-in user
  // is jan. Turning off one's own Admin is refused even when the case differs. Granting Admin
  // while a section is denied asks first. A section cannot be turned off under Admin, even at
  // stored level 5, nor when it is the only allowed one.
  const Case cases[] = {
      {"own Admin off (case differs)", fixture("1", "1", "1", "1"), 0, Z, "JAN", RightEdit::RefuseOwnAdmin},
      {"another user's Admin off", fixture("1", "1", "1", "1"), 0, Z, "eva", RightEdit::Allow},
      {"grant Admin, a section denied", fixture("0", "0", "1", "0"), 0, P, "eva", RightEdit::AskGrantAdmin},
      {"grant Admin, no section denied", fixture("0", "1", "1", "1"), 0, P, "eva", RightEdit::Allow},
      {"section off under Admin", fixture("1", "1", "1", "1"), 4, Z, "eva", RightEdit::RefuseAdminSection},
      {"section off, stored Admin level 5", fixture("5", "1", "1", "1"), 4, Z, "eva", RightEdit::RefuseAdminSection},
      {"last allowed section off", fixture("0", "0", "1", "0"), 4, Z, "eva", RightEdit::RefuseLastSection},
      {"one of two allowed off", fixture("0", "0", "1", "1"), 4, Z, "eva", RightEdit::Allow},
      {"section on", fixture("1", "0", "1", "0"), 3, P, "jan", RightEdit::Allow},
      {"function right off", fixture("1", "1", "1", "1"), 1, Z, "jan", RightEdit::Allow},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckRightEdit(c.rows, c.row, c.to, c.shown, QStringLiteral("jan")), c.expected) << c.what;

  // GrantAllSections sets every section to 1 and returns true because something changed. A second
  // call finds nothing to change and returns false.
  auto rows = fixture("0", "0", "1", "0");
  EXPECT_TRUE(GrantAllSections(rows));
  for (int i = 3; i < 6; ++i) EXPECT_EQ(rows[i].level, "1");
  EXPECT_EQ(rows[1].level, "1");
  EXPECT_FALSE(GrantAllSections(rows));
}

TEST(RightRules, LevelNamesAndDigits) {
  // Levels are named by the right's maximum: under maximum 1, both 1 and 2 read as Povoleno, while
  // under maximum 2 an unknown digit such as 7 has no name.
  struct Case {
    int max;
    QString level;
    QString name;
  } const cases[] = {{1, "", Z},        {1, "0", Z}, {1, "1", P}, {1, "2", P}, {2, "0", Z}, {2, "1", "Prohlížení"},
                     {2, "2", "Změny"}, {2, "7", ""}};
  for (const Case& c : cases) EXPECT_EQ(LevelName(c.max, c.level), c.name) << c.max << " " << c.level.toStdString();
  EXPECT_EQ(LevelDigit("Prohlížení"), "1");
  EXPECT_EQ(LevelDigit(P), "1");
  EXPECT_EQ(LevelDigit("Změny"), "2");
  EXPECT_EQ(LevelDigit(Z), "0");
  EXPECT_EQ(LevelDigit("něco"), "");
  // The choices run from the highest level down to Zakázáno.
  EXPECT_EQ(LevelChoices(2), (QStringList{"Změny", "Prohlížení", Z}));
}

TEST(UserRules, LoginsNormalisedAndFoundWithoutCase) {
  // Dots and blanks become underscores. FindLogin ignores case, and its third argument names a row
  // to skip, so the row being edited does not match itself.
  EXPECT_EQ(NormalizeLogin("ab.cd ef"), "ab_cd_ef");
  const QStringList logins{"jan", "Ab_cd", "eva"};
  EXPECT_EQ(FindLogin(logins, NormalizeLogin("ab.CD")), 1);
  EXPECT_EQ(FindLogin(logins, "AB_CD", 1), -1);  // the row itself
  EXPECT_EQ(FindLogin(logins, "petr"), -1);
}

TEST(SectionRules, NextFreeId) {
  // The smallest positive id missing from the list is returned, whatever the order, and an empty
  // list gives 1.
  EXPECT_EQ(NextFreeSectionId({1, 2, 4}), 3);
  EXPECT_EQ(NextFreeSectionId({1, 2, 4, 3}), 5);
  EXPECT_EQ(NextFreeSectionId({1, 2, 3}), 4);
  EXPECT_EQ(NextFreeSectionId({}), 1);
  EXPECT_EQ(NextFreeSectionId({4, 2}), 1);
}

// Each test works on a fresh copy of the data file. The connection is opened after the copy exists
// and released before the base class tears the copy down.
class AdminSaves : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    conn = db::DbConnection::open(m_path);
  }
  void TearDown() override {
    conn.reset();
    DataFileCopy::TearDown();
  }
  void sql(const QString& s) { ASSERT_EQ(exec(s), SQLITE_OK) << s.toStdString(); }
  // Makes every insert of a row matching `when` fail, as a full disk or a broken file would.
  void failInsert(const QString& table, const QString& when) {
    // The trigger aborts every matching insert, so a save fails partway through and the test can
    // check that none of its earlier steps remained.
    sql(QStringLiteral("CREATE TRIGGER failing BEFORE INSERT ON %1 WHEN %2 BEGIN SELECT RAISE(ABORT,'porucha'); END")
            .arg(table, when));
  }
  QStringList rights(const QString& user) {
    // Lists the user's rights as key|level. Apostrophes in the name are doubled so that it stays
    // inside the SQL literal.
    return rows(QStringLiteral("SELECT Klic, Pristup FROM Pristupy WHERE Uzivatel = '%1' ORDER BY Klic")
                    .arg(QString(user).replace("'", "''")));
  }
  std::shared_ptr<db::DbConnection> conn;
};

TEST_F(AdminSaves, OnlyLevelsOtherThanTheDefaultAreStored) {
  const QString user = QStringLiteral("o'neil");
  // LoadUserRights fills the empty levels with the defaults: 0 for Admin and its maximum for each
  // other right shown. SaveUserRights stores only the levels that differ from these, so the first
  // save leaves nothing, even for a name containing an apostrophe.
  auto list = fixture("", "", "", "");
  LoadUserRights(*conn, user, list);
  EXPECT_EQ(list[0].level, "0");  // Admin defaults to nothing
  EXPECT_EQ(list[2].level, "2");  // the rest to their maximum
  EXPECT_EQ(list[5].level, "1");
  SaveUserRights(*conn, user, list);
  EXPECT_TRUE(rights(user).isEmpty());

  list[0].level = "1";
  list[2].level = "1";
  list[4].level = "0";
  SaveUserRights(*conn, user, list);
  EXPECT_EQ(rights(user), (QStringList{"Admin|1", "Sekce2|0", "ZaznUdrzby|1"}));

  auto again = fixture("", "", "", "");
  LoadUserRights(*conn, user, again);
  EXPECT_EQ(again[2].level, "1");
  EXPECT_EQ(LevelName(2, again[2].level), "Prohlížení");

  // Back to the defaults: the rows go.
  list[0].level = "0";
  list[2].level = "2";
  list[4].level = "1";
  SaveUserRights(*conn, user, list);
  EXPECT_TRUE(rights(user).isEmpty());
}

TEST_F(AdminSaves, StoredLevelIsShownAsStoredAndKeyMatchedWithoutCase) {
  // The key and the user are stored in lower case, yet loading for EVA finds them. Level 7 is kept
  // as stored, although a maximum of 2 gives it no name.
  sql("INSERT INTO Pristupy VALUES ('zaznudrzby','eva',7)");
  auto list = fixture("", "", "", "");
  LoadUserRights(*conn, "EVA", list);
  EXPECT_EQ(list[2].level, "7");
  EXPECT_EQ(LevelName(2, list[2].level), "");
}

TEST_F(AdminSaves, LevelsNeverReadAreNotWritten) {
  sql("INSERT INTO Pristupy VALUES ('Sekce1','eva',0)");
  // The fixture's empty levels count as never loaded, so the save keeps the existing Sekce1 row
  // instead of treating it as a return to the default.
  SaveUserRights(*conn, "eva", fixture("", "", "", ""));
  EXPECT_EQ(rights("eva"), QStringList{"Sekce1|0"});
}

TEST_F(AdminSaves, AFailedRightsSaveWritesNothing) {
  sql("INSERT INTO Pristupy VALUES ('NovaKarta','eva',0)");
  // The save gets as far as inserting Admin and deleting the stored NovaKarta row, then fails on
  // Sekce3. Only the original row remains, so all the steps were undone together.
  failInsert("Pristupy", "NEW.Klic = 'Sekce3'");
  auto list = fixture("1", "1", "1", "0");  // Admin inserted first, NovaKarta row deleted, Sekce3 fails
  list[1].level = "1";
  EXPECT_THROW(SaveUserRights(*conn, "eva", list), vb::RuntimeError);
  EXPECT_EQ(rights("eva"), QStringList{"NovaKarta|0"});
}

TEST_F(AdminSaves, UsersSavedWithTheirOrphanRightsDropped) {
  sql("INSERT INTO Uzivatele VALUES ('jan','Jan',3,null)");
  sql("INSERT INTO Uzivatele VALUES ('eva','Eva',1,null)");
  sql("INSERT INTO Uzivatele VALUES ('petr','Petr',0,null)");
  for (const char* u : {"jan", "eva", "petr"})
    sql(QStringLiteral("INSERT INTO Pristupy VALUES ('Admin','%1',1)").arg(u));
  // A client-side static recordset with batch-optimistic locking collects the edits; SaveUsers
  // writes the rename, the deletion and the new user together.
  auto rs = conn->OpenRecordset("SELECT * FROM Uzivatele", db::CursorType::Static, db::LockType::BatchOptimistic,
                                db::CursorLocation::Client);
  rs->Find("Uzivatel", vb::Variant(QStringLiteral("eva")));
  rs->field("Uzivatel").setValue(vb::Variant(QStringLiteral("eva_nova")));  // renamed
  rs->Update();
  rs->Find("Uzivatel", vb::Variant(QStringLiteral("petr")));
  rs->Delete();
  rs->AddNew();
  rs->field("Uzivatel").setValue(vb::Variant(QStringLiteral("karel")));
  rs->field("Jmeno").setValue(vb::Variant(QStringLiteral("Karel O'Brien")));
  rs->Update();
  SaveUsers(*conn, *rs);
  EXPECT_EQ(rows("SELECT Uzivatel, Jmeno FROM Uzivatele ORDER BY 1"),
            (QStringList{"eva_nova|Eva", "jan|Jan", "karel|Karel O'Brien"}));
  // Rights are kept only for users still present under the same name. Eva's row went with the
  // rename and petr's with the deletion.
  EXPECT_EQ(rows("SELECT Uzivatel FROM Pristupy ORDER BY 1"), QStringList{"jan"});
}

TEST_F(AdminSaves, UsersSaveMeetingAnotherSessionsChangeWritesNothing) {
  sql("INSERT INTO Uzivatele VALUES ('jan','Jan',3,null)");
  sql("INSERT INTO Uzivatele VALUES ('eva','Eva',1,null)");
  sql("INSERT INTO Pristupy VALUES ('Admin','petr',1)");  // an orphan the save would drop
  auto rs = conn->OpenRecordset("SELECT * FROM Uzivatele", db::CursorType::Static, db::LockType::BatchOptimistic,
                                db::CursorLocation::Client);
  rs->Find("Uzivatel", vb::Variant(QStringLiteral("jan")));
  rs->field("Jmeno").setValue(vb::Variant(QStringLiteral("Jan Novák")));
  rs->Update();
  rs->Find("Uzivatel", vb::Variant(QStringLiteral("eva")));
  rs->field("Jmeno").setValue(vb::Variant(QStringLiteral("Eva Malá")));
  rs->Update();
  // This update changes eva's row behind the recordset, so SaveUsers meets a row conflict.
  sql("UPDATE Uzivatele SET Jmeno = 'Eva Velká' WHERE Uzivatel = 'eva'");  // another workstation
  try {
    SaveUsers(*conn, *rs);
    FAIL() << "the save went through";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.number(), db::errRowConflict);
  }
  // Neither the change to jan, whose row came before the conflicting one, nor the removal of
  // petr's orphan right remained; the whole save was undone.
  EXPECT_EQ(rows("SELECT Uzivatel, Jmeno FROM Uzivatele ORDER BY 1"), (QStringList{"eva|Eva Velká", "jan|Jan"}));
  EXPECT_EQ(rows("SELECT Uzivatel FROM Pristupy"), QStringList{"petr"});
}

class SectionSaves : public AdminSaves {
 protected:
  void SetUp() override {
    AdminSaves::SetUp();
    // There are three sections with equipment only in section 1, plus rights for sections 2 and 3
    // and an Admin right. A rewrite without section 3 therefore has rights to drop.
    sql("INSERT INTO S_Sekce VALUES (1,'Chirurgie')");
    sql("INSERT INTO S_Sekce VALUES (2,'Interna')");
    sql("INSERT INTO S_Sekce VALUES (3,'RTG')");
    sql("INSERT INTO Zarizeni(Id,Sekce) VALUES (10,1)");
    for (const char* r : {"('Sekce3','jan',0)", "('Sekce3','eva',0)", "('Sekce2','eva',0)", "('Admin','jan',1)"})
      sql(QStringLiteral("INSERT INTO Pristupy VALUES %1").arg(r));
  }
  QStringList sections() { return rows("SELECT Id, Nazev FROM S_Sekce ORDER BY Id"); }
  QStringList allRights() { return rows("SELECT Klic, Uzivatel FROM Pristupy ORDER BY 1,2"); }
};

TEST_F(SectionSaves, RewriteDropsTheRightsOfVanishedSections) {
  // Section 1 holds equipment and section 3 none, so only 3 may be dropped by the rewrite below.
  EXPECT_TRUE(SectionInUse(*conn, 1));
  EXPECT_FALSE(SectionInUse(*conn, 3));
  // The rewrite renames section 2 and removes section 3 together with both Sekce3 rights. No value
  // comes back, because nothing was refused.
  const auto refused = SaveSections(*conn, {{1, "Chirurgie"}, {2, "Interna d'Or"}});
  EXPECT_FALSE(refused.has_value());
  EXPECT_EQ(sections(), (QStringList{"1|Chirurgie", "2|Interna d'Or"}));
  EXPECT_EQ(allRights(), (QStringList{"Admin|jan", "Sekce2|eva"}));
}

TEST_F(SectionSaves, SectionFilledMeanwhileStopsTheSave) {
  sql("INSERT INTO Zarizeni(Id,Sekce) VALUES (11,3)");  // after the editor let section 3 go
  const QStringList before = sections() + allRights();
  // The rewrite finds equipment in section 3 and returns that section instead of saving, and
  // neither the sections nor the rights change.
  const auto refused = SaveSections(*conn, {{1, "Chirurgie"}, {2, "Nová"}});
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->id, 3);
  EXPECT_EQ(SectionInUseMessage(refused->id, refused->name),
            "V sekci 3 - RTG je evidováno jedno nebo víc zařízení. Sekci nelze zrušit.");
  EXPECT_EQ(sections() + allRights(), before);
}

TEST_F(SectionSaves, AFailedRewriteWritesNothing) {
  // The insert of section 4 fails after the earlier steps of the rewrite have run, and the
  // comparison with the state before shows that none of them stayed.
  failInsert("S_Sekce", "NEW.Id = 4");
  const QStringList before = sections() + allRights();
  EXPECT_THROW(SaveSections(*conn, {{1, "A"}, {2, "B"}, {4, "C"}}), vb::RuntimeError);
  EXPECT_EQ(sections() + allRights(), before);
}

}  // namespace
