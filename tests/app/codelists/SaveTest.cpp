// Saving a code list: one transaction, nothing half-written, edits kept after a failure; the
// service types only while nobody else works; the organisations' deletion rules; the locks.
#include "tests/app/codelists/CodeListFixture.h"

#include "app/core/Locks.h"
#include "platform/ui/MsgBox.h"

using namespace cltest;

namespace {

class SaveTest : public CodeListTest {};

TEST_F(SaveTest, AFailedSaveWritesNothingKeepsEveryEditAndCanBeRepeated) {
  sql("INSERT INTO C_Premist VALUES(3,'Lůžko')");
  CodeListEditor& e = editor(ListId::Premist);
  FakeGrid& g = grid();
  g.go(1);
  g.rs->field("Nazev").setValue(vb::Variant("Pojízdné"));
  g.rs->Update();
  g.add();
  g.rs->field("Kod").setValue(vb::Variant(int32_t(4)));
  g.rs->field("Nazev").setValue(vb::Variant("Nový"));
  g.rs->Update();
  g.saved = false;
  // Meanwhile the same code arrives from elsewhere: the new row's insert fails.
  sql("INSERT INTO C_Premist VALUES(4,'Cizí')");

  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  EXPECT_FALSE(e.Save());
  // The message, and on its own line what the data file said.
  const QStringList lines = boxes.last().prompt.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 2) << boxes.last().prompt.toStdString();
  EXPECT_EQ(lines[0], u("Při ukládání změn došlo k chybě."));
  EXPECT_FALSE(lines[1].trimmed().isEmpty());
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  EXPECT_EQ(boxes.last().title, u("Číselník kódů přemístitelnosti"));
  EXPECT_EQ(sound.events(), QList{SoundRecorder::beepEvent()});
  EXPECT_FALSE(g.saved);
  EXPECT_EQ(rows("SELECT Kod, Nazev FROM C_Premist ORDER BY Kod"), (QStringList{u("3|Lůžko"), u("4|Cizí")}));

  // The user corrects the code and saves again: both changes arrive.
  g.go(2);
  g.rs->field("Kod").setValue(vb::Variant(int32_t(5)));
  g.rs->Update();
  // Another workstation holds the data file for writing: the save says so and writes nothing.
  sql("BEGIN IMMEDIATE");
  EXPECT_FALSE(e.Save());
  EXPECT_TRUE(boxes.last().prompt.contains(u("jiným uživatelem"))) << boxes.last().prompt.toStdString();
  EXPECT_FALSE(g.saved);
  sql("ROLLBACK");
  EXPECT_TRUE(e.Save());
  EXPECT_TRUE(g.saved);
  EXPECT_EQ(rows("SELECT Kod, Nazev FROM C_Premist ORDER BY Kod"),
            (QStringList{u("3|Pojízdné"), u("4|Cizí"), u("5|Nový")}));
}

TEST_F(SaveTest, ADeviceTypeWithoutAClassIsStoredWithAnEmptyClass) {
  CodeListEditor& e = editor(ListId::Zarizeni);
  FakeGrid& g = grid();
  g.add();
  e.RowAdd();
  g.rs->field("Nazev").setValue(vb::Variant("Defibrilátor"));
  g.rs->Update();
  EXPECT_TRUE(e.Save());
  EXPECT_EQ(rows("SELECT Nazev, Trida IS NULL, length(Trida) FROM C_Zarizeni"), QStringList{u("Defibrilátor|0|0")});
}

TEST_F(SaveTest, TechniciansWithoutAKeyMayRepeatAndAreSavedOneByOne) {
  sql(QStringList{"INSERT INTO C_Technici(Technik,RevTechnik,Pristroj) VALUES('Jan','J. Novák','Metr')",
                  "INSERT INTO C_Technici(Technik,RevTechnik,Pristroj) VALUES('Jan','J. Novák','Metr')"});
  CodeListEditor& e = editor(ListId::Technici);
  FakeGrid& g = grid();
  g.go(2);
  g.rs->field("Pristroj").setValue(vb::Variant("Nový metr"));
  g.rs->Update();
  g.add();
  g.rs->field("Pristroj").setValue(vb::Variant("Jen přístroj"));
  g.rs->Update();
  EXPECT_TRUE(e.Save());
  EXPECT_EQ(rows("SELECT Technik, Pristroj FROM C_Technici ORDER BY Pristroj"),
            (QStringList{u("<null>|Jen přístroj"), u("Jan|Metr"), u("Jan|Nový metr")}));
}

TEST_F(SaveTest, ServiceTypesAreSavedOnlyWhileNoOtherSessionLives) {
  sql("INSERT INTO S_Prihlaseni(Uzivatel) VALUES('anna')");
  auto bob = session("bob", true);
  auto eva = session("eva", false);  // ended without logging out
  CodeListEditor& e = editor(ListId::Servisy);
  FakeGrid& g = grid();
  g.add();
  g.rs->field("Kod").setValue(vb::Variant("Z"));
  g.rs->field("Nazev").setValue(vb::Variant("Zkouška"));
  g.rs->Update();
  g.saved = false;

  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(e.Save());
  EXPECT_EQ(boxes.last().prompt, u("Změny v systémovém číselníku nelze uložit - s programem pracují další uživatelé."));
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  EXPECT_EQ(sound.events(), QList{SoundRecorder::beepEvent()});
  EXPECT_FALSE(g.saved);
  EXPECT_TRUE(rows("SELECT Kod FROM C_Servisy WHERE Kod = 'Z'").isEmpty());
  // The dead session lost its login row and its table on the way; the living one kept both.
  EXPECT_EQ(rows("SELECT Uzivatel FROM S_Prihlaseni ORDER BY Uzivatel"), (QStringList{"anna", "bob"}));
  EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE name = 'S_Log_eva'").isEmpty());

  // Bob's program ends without logging out: the next save goes through.
  bob->Close();
  EXPECT_TRUE(e.Save());
  EXPECT_EQ(rows("SELECT Nazev FROM C_Servisy WHERE Kod = 'Z'"), QStringList{u("Zkouška")});
  EXPECT_EQ(rows("SELECT Uzivatel FROM S_Prihlaseni"), QStringList{"anna"});
}

// A login is a value, never part of a statement's text.
TEST_F(SaveTest, ALoginWithQuotesIsTestedAsAnyOther) {
  sql("INSERT INTO S_Prihlaseni(Uzivatel) VALUES('anna')");
  auto odd = session(u("o'neil\"x;"), false);
  CodeListEditor& e = editor(ListId::Servisy);
  EXPECT_TRUE(e.noOtherUsers());
  EXPECT_EQ(rows("SELECT Uzivatel FROM S_Prihlaseni"), QStringList{"anna"});
}

// ---- organisations -------------------------------------------------------------------

TEST_F(SaveTest, AnOrganisationThatADeviceNamesInAnyColumnCannotBeDeleted) {
  sql(QStringList{"INSERT INTO C_Organ(ID,Nazev) VALUES(5,'Medika')",
                  "INSERT INTO C_SOrgan(ID,Nazev) VALUES(6,'Nemocnice')",
                  // supplier only, no manufacturer: counted all the same
                  "INSERT INTO Zarizeni(Id,Sekce,Vyrobce,Dodavatel) VALUES(1,0,NULL,5)",
                  "INSERT INTO Zarizeni(Id,Sekce,ServisOrg) VALUES(2,0,6)"});
  struct Case {
    ListId list;
    const char* message;
  };
  const Case cases[] = {
      {ListId::Org, "Organizaci 'Medika' nelze zrušit - je uvedena u jednoho nebo více zařízení."},
      {ListId::SOrg, "Organizaci umístění 'Nemocnice' nelze zrušit - je uvedena u jednoho nebo více zařízení."},
  };
  for (const Case& c : cases) {
    CodeListEditor& e = editor(c.list);
    grid().go(1);
    ui::MsgBoxScript boxes{ui::vbOK};
    sound.clear();
    EXPECT_FALSE(e.ForceUpdate(3));
    EXPECT_EQ(boxes.last().prompt, u(c.message));
    EXPECT_EQ(sound.events(), QList{SoundRecorder::toneEvent(400, 150)});
  }
}

TEST_F(SaveTest, ANamelessOrganisationsReferencesAreClearedOnlyWhenItsDeletionIsSaved) {
  sql(QStringList{"INSERT INTO C_Organ(ID,Nazev) VALUES(5,'  ')", "INSERT INTO C_Organ(ID,Nazev) VALUES(6,'Jiná')",
                  "INSERT INTO Zarizeni(Id,Sekce,Vyrobce,Dodavatel) VALUES(1,0,5,5)",
                  "INSERT INTO Zarizeni(Id,Sekce,Vyrobce,Dodavatel) VALUES(2,0,6,5)"});
  const QString devices = QStringLiteral("SELECT Vyrobce, Dodavatel FROM Zarizeni ORDER BY Id");
  {
    CodeListEditor& e = editor(ListId::Org);
    FakeGrid& g = grid();
    g.go(1);
    ASSERT_TRUE(e.ForceUpdate(3));
    g.rs->Delete();
    EXPECT_EQ(rows(devices), (QStringList{"5|5", "6|5"}));
    e.discard();  // Storno
  }
  EXPECT_EQ(rows(devices), (QStringList{"5|5", "6|5"}));
  EXPECT_EQ(rows("SELECT count(*) FROM C_Organ"), QStringList{"2"});
  {
    // The grid asked, but the row stayed: the save keeps the references.
    CodeListEditor& e = editor(ListId::Org);
    grid().go(1);
    ASSERT_TRUE(e.ForceUpdate(3));
    EXPECT_TRUE(e.Save());
    EXPECT_EQ(rows(devices), (QStringList{"5|5", "6|5"}));
  }

  CodeListEditor& e = editor(ListId::Org);
  FakeGrid& g = grid();
  g.go(1);
  ASSERT_TRUE(e.ForceUpdate(3));
  g.rs->Delete();
  EXPECT_TRUE(e.Save());
  EXPECT_EQ(rows(devices), (QStringList{"0|0", "6|0"}));
  EXPECT_EQ(rows("SELECT ID FROM C_Organ"), QStringList{"6"});
}

// Clearing the references fails (a trigger raises): the deletion is not written either, and the
// same save goes through once the data file lets it.
TEST_F(SaveTest, AFailedReferenceClearingKeepsTheOrganisationToo) {
  sql(QStringList{"INSERT INTO C_Organ(ID,Nazev) VALUES(5,'')",
                  "INSERT INTO Zarizeni(Id,Sekce,Vyrobce,Dodavatel) VALUES(1,0,5,5)",
                  "CREATE TRIGGER Refuse BEFORE UPDATE ON Zarizeni BEGIN SELECT RAISE(ABORT, 'refused'); END"});
  CodeListEditor& e = editor(ListId::Org);
  FakeGrid& g = grid();
  g.go(1);
  ASSERT_TRUE(e.ForceUpdate(3));
  g.rs->Delete();
  g.saved = false;
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(e.Save());
  EXPECT_TRUE(boxes.last().prompt.startsWith(u("Při ukládání změn došlo k chybě.")));
  EXPECT_FALSE(g.saved);
  EXPECT_EQ(rows("SELECT count(*) FROM C_Organ WHERE ID = 5"), QStringList{"1"});
  EXPECT_EQ(rows("SELECT Vyrobce, Dodavatel FROM Zarizeni"), QStringList{"5|5"});
  sql("DROP TRIGGER Refuse");
  EXPECT_TRUE(e.Save());
  EXPECT_EQ(rows("SELECT count(*) FROM C_Organ WHERE ID = 5"), QStringList{"0"});
  EXPECT_EQ(rows("SELECT Vyrobce, Dodavatel FROM Zarizeni"), QStringList{"0|0"});
}

TEST_F(SaveTest, OnlyLocationContactsThatADeviceNamesAreKept) {
  sql(QStringList{"INSERT INTO C_Kontakty(ID,ID_Organ,Jmeno) VALUES(4,1,'Dvořák')",
                  "INSERT INTO C_SKontakty(ID,ID_SOrgan,Jmeno) VALUES(4,1,'Novák')",
                  "INSERT INTO Zarizeni(Id,Sekce,ServisKon) VALUES(1,0,4)"});
  ui::MsgBoxScript boxes{ui::vbOK};
  // A manufacturer's contact that happens to share the number is not in use.
  CodeListEditor& kont = editor(ListId::Kont, 1);
  grid().go(1);
  EXPECT_TRUE(kont.ForceUpdate(3));
  CodeListEditor& skont = editor(ListId::SKont, 1);
  grid().go(1);
  EXPECT_FALSE(skont.ForceUpdate(3));
  EXPECT_EQ(boxes.last().prompt,
            u("Kontakt 'Novák' nelze zrušit - jsou na něm evidován jeden nebo více servisních zásahů."));
}

// ---- opening: rights and locks --------------------------------------------------------

TEST_F(SaveTest, ASecondEditorIsRefusedWithTheHoldersNameAViewerIsNot) {
  liveAsAnna();
  auto bob = session("bob", true);
  CodeListEditor& mine = editor(ListId::Premist);
  bool readOnly = true;
  ASSERT_TRUE(mine.acquire(readOnly));
  EXPECT_FALSE(readOnly);
  EXPECT_EQ(rows("SELECT Funkce, Id, Uzivatel FROM S_Lock"), QStringList{"CisKodPre|<null>|anna"});

  // Bob, at his workstation, may change the list: refused.
  CodeListEditor& his = editor(ListId::Premist);
  his.setConnection(bob);
  his.setLogin("bob");
  oPristupy->setLogin("bob");
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  EXPECT_FALSE(his.acquire(readOnly));
  EXPECT_EQ(boxes.last().prompt, u("Funkce je uzamčena - je využívána uživatelem 'anna'"));
  EXPECT_EQ(boxes.last().title, u("Řízení přístupu"));

  // With the view right only he opens it read-only and takes no lock.
  sql("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES('CisKodPre','bob',1)");
  EXPECT_TRUE(his.acquire(readOnly));
  EXPECT_TRUE(readOnly);
  his.release();
  EXPECT_EQ(rows("SELECT Uzivatel FROM S_Lock"), QStringList{"anna"});

  // Without any right the list does not open.
  sql("UPDATE Pristupy SET Pristup = 0 WHERE Uzivatel = 'bob'");
  EXPECT_FALSE(his.acquire(readOnly));
  EXPECT_EQ(boxes.last().prompt, u("K funkci nemáte přiděleno přístupové právo."));

  oPristupy->setLogin("anna");
  mine.release();
  EXPECT_TRUE(rows("SELECT * FROM S_Lock").isEmpty());
}

TEST_F(SaveTest, ContactListsLockOneOrganisationEach) {
  liveAsAnna();
  auto bob = session("bob", true);
  CodeListEditor& mine = editor(ListId::SKont, 6);
  bool readOnly = false;
  ASSERT_TRUE(mine.acquire(readOnly));
  CodeListEditor& his = editor(ListId::SKont, 7);
  his.setConnection(bob);
  his.setLogin("bob");
  EXPECT_TRUE(his.acquire(readOnly));
  CodeListEditor& same = editor(ListId::SKont, 6);
  same.setConnection(bob);
  same.setLogin("bob");
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(same.acquire(readOnly));
  EXPECT_EQ(boxes.last().prompt, u("Záznam je uzamčen - je využíván uživatelem 'anna'"));
  EXPECT_EQ(rows("SELECT Funkce, Id, Uzivatel FROM S_Lock ORDER BY Id"),
            (QStringList{"CisSKont|6|anna", "CisSKont|7|bob"}));
}

}  // namespace
