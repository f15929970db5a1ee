// The key rules of the code lists: a code in use is neither changed nor deleted, a code is
// not entered twice, new rows take their key from the number series.
#include "tests/app/codelists/CodeListFixture.h"

#include "platform/ui/MsgBox.h"

using namespace cltest;

namespace {

// One list with a used code (row usedRow) and a free one (row freeRow), as sorted by the
// list's query.
struct GuardCase {
  ListId list;
  QStringList setup;
  long usedRow;
  long freeRow;
  const char* renameMessage;
  const char* duplicateValue;  // typed into the free row: another row's code
  const char* duplicateMessage;
  const char* deleteMessage;
};

const QList<GuardCase>& guardCases() {
  static const QList<GuardCase> cases = {
      {ListId::Premist,
       {"INSERT INTO C_Premist VALUES(3,'Lůžko')", "INSERT INTO C_Premist VALUES(7,'Stolní')",
        "INSERT INTO Zarizeni(Id,Sekce,Premist) VALUES(1,0,3)"},
       1,
       2,
       "Kód přemístitelnosti '3' nelze změnit - je naveden u jednoho nebo více zařízení.",
       "003",
       "Kód přemístitelnosti 003 již existuje.",
       "Kód přemístitelnosti 'Lůžko' nelze zrušit z číselníku - je u uveden v jednom nebo více zápisech o převzetí "
       "zařízení."},
      {ListId::ZemePuv,
       {"INSERT INTO C_ZemePuv VALUES(5,'Česko')", "INSERT INTO C_ZemePuv VALUES(12,'Německo')",
        "INSERT INTO Zarizeni(Id,Sekce,Zeme) VALUES(2,0,5)"},
       1,
       2,
       "Kód země původu '005' nelze změnit - je naveden u jednoho nebo více zařízení.",
       "5",
       "Kód země původu 5 již existuje.",
       "Zemi původu '005' nelze zrušit z číselníku - je u uvedena v jednom nebo více zápisech o převzetí zařízení."},
      {ListId::Oddeleni,
       {"INSERT INTO C_SOddeleni VALUES('CH','Chirurgie')", "INSERT INTO C_SOddeleni VALUES('IN','Interna')",
        "INSERT INTO Zarizeni(Id,Sekce,Umisteni) VALUES(3,0,'CH')"},
       1,
       2,
       "Kód oddělení 'CH' nelze změnit - je naveden u jednoho nebo více zařízení.",
       "CH",
       "Kód oddělení 'CH' již existuje.",
       "Oddělení 'CH' nelze zrušit z číselníku - je u uvedeno v jednoho nebo více zařízení."},
      // Plans are tested before records: a planned type names the plans.
      {ListId::Servisy,
       {"DELETE FROM C_Servisy", "INSERT INTO C_Servisy VALUES('K','Kalibrace')",
        "INSERT INTO C_Servisy VALUES('R','Revize')", "INSERT INTO C_Servisy VALUES('X','Jiné')",
        "INSERT INTO Plany(Id_z,Typ) VALUES(1,'R')", "INSERT INTO Servisy(Id,Id_z,Typ) VALUES(1,1,'R')"},
       2,
       3,
       "Kód servisu 'R' nelze změnit - je naveden v jednom nebo více plánech.",
       "R",
       "Kód servisu R již existuje.",
       "Servisní úkon s kódem 'R' nelze zrušit - je naplánován."},
      {ListId::Trida,
       {"INSERT INTO C_Trida(Trida,Nazev) VALUES('I','Třída I')",
        "INSERT INTO C_Trida(Trida,Nazev) VALUES('II','Třída II')",
        "INSERT INTO Zarizeni(Id,Sekce,Trida) VALUES(5,0,'I')"},
       1,
       2,
       "Kód třídy zařízení 'I' nelze změnit - je naveden jednoho nebo více zařízení.",
       "I",
       "Kód třídy I již existuje.",
       "Kód třídy zařízení 'I' nelze zrušit - je uveden u jednoho nebo více zařízení."},
  };
  return cases;
}

class KeyRulesTest : public CodeListTest {};

TEST_F(KeyRulesTest, EveryTypedListGuardsItsCodesWithItsOwnMessages) {
  for (const GuardCase& c : guardCases()) {
    SCOPED_TRACE(spec(c.list).window);
    sql(c.setup);
    CodeListEditor& e = editor(c.list);
    FakeGrid& g = grid();
    const QString key = u(spec(c.list).keyField);
    const QString caption = u(spec(c.list).caption);
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK};

    // A used code cannot change, whatever the new value; the system beep.
    g.go(c.usedRow);
    sound.clear();
    EXPECT_FALSE(e.SaveCell(key, vb::Variant("ZZ")));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, u(c.renameMessage));
    EXPECT_EQ(boxes.last().title, caption);
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
    EXPECT_EQ(sound.events(), QList{SoundRecorder::beepEvent()});

    // Another column of the used row is stored at once.
    EXPECT_TRUE(e.SaveCell(QStringLiteral("Nazev"), vb::Variant("cokoli")));

    // A free code may change, but not into another row's code.
    g.go(c.freeRow);
    EXPECT_FALSE(e.SaveCell(key, vb::Variant(u(c.duplicateValue))));
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.last().prompt, u(c.duplicateMessage));
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
    EXPECT_TRUE(e.SaveCell(key, vb::Variant("9")));

    // A used code cannot be deleted: the warning tone, the row marked in the error colour.
    g.go(c.usedRow);
    sound.clear();
    EXPECT_FALSE(e.ForceUpdate(3));
    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_EQ(boxes.last().prompt, u(c.deleteMessage));
    EXPECT_EQ(boxes.last().title, caption);
    EXPECT_EQ(sound.events(), QList{SoundRecorder::toneEvent(400, 150)});
    EXPECT_EQ(g.errors, (QList<int>{1, 0}));
    EXPECT_TRUE(g.marked);

    // A free code can; a row's save and addition are not looked at.
    g.go(c.freeRow);
    EXPECT_TRUE(e.ForceUpdate(3));
    EXPECT_TRUE(e.ForceUpdate(1));
    EXPECT_TRUE(e.ForceUpdate(2));
    EXPECT_EQ(boxes.boxes().size(), 3);
  }
}

// Which stored codes count as no code (no use is looked for) before a change and a deletion.
TEST_F(KeyRulesTest, RowsWithoutACodeSkipTheUseTestAsEachListSays) {
  struct Case {
    ListId list;
    QStringList setup;
    bool renameAllowed;
    bool deleteAllowed;
  };
  const QList<Case> cases = {
      // 0 is no code, also when devices hold 0.
      {ListId::Premist,
       {"INSERT INTO C_Premist VALUES(0,'Nic')", "INSERT INTO Zarizeni(Id,Sekce,Premist) VALUES(1,0,0)"},
       true,
       true},
      {ListId::ZemePuv,
       {"INSERT INTO C_ZemePuv VALUES(0,'Nic')", "INSERT INTO Zarizeni(Id,Sekce,Zeme) VALUES(2,0,0)"},
       true,
       true},
      // A department code of blanks is a code.
      {ListId::Oddeleni,
       {"INSERT INTO C_SOddeleni VALUES('  ','Bez')", "INSERT INTO Zarizeni(Id,Sekce,Umisteni) VALUES(3,0,'  ')"},
       false,
       false},
      // A service code of blanks is tested before a deletion only.
      {ListId::Servisy,
       {"DELETE FROM C_Servisy", "INSERT INTO C_Servisy VALUES(' ','Bez')",
        "INSERT INTO Plany(Id_z,Typ) VALUES(4,' ')"},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(spec(c.list).window);
    sql(c.setup);
    CodeListEditor& e = editor(c.list);
    grid().go(1);
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    EXPECT_EQ(e.SaveCell(u(spec(c.list).keyField), vb::Variant("8")), c.renameAllowed);
    EXPECT_EQ(e.ForceUpdate(3), c.deleteAllowed);
  }
}

TEST_F(KeyRulesTest, DuplicatesAreFoundAmongUnsavedRowsAndTextCodesKeepTheirCase) {
  sql(QStringList{"DELETE FROM C_Servisy", "INSERT INTO C_Servisy VALUES('R','Revize')"});
  CodeListEditor& e = editor(ListId::Servisy);
  FakeGrid& g = grid();
  ui::MsgBoxScript boxes{ui::vbOK};
  g.add();
  g.rs->field("Kod").setValue(vb::Variant("N"));
  g.add();
  EXPECT_TRUE(e.SaveCell("Kod", vb::Variant("r")));  // differs in case only
  EXPECT_FALSE(e.SaveCell("Kod", vb::Variant("N")));
  EXPECT_EQ(boxes.last().prompt, u("Kód servisu N již existuje."));
}

// A series key is taken when the row is added; without the series the row goes again.
TEST_F(KeyRulesTest, NewRowsTakeTheirKeyFromTheSeries) {
  const ListId lists[] = {ListId::Zarizeni, ListId::Org, ListId::Kont, ListId::SOrg, ListId::SKont};
  for (ListId id : lists) {
    const CodeListConfig& s = spec(id);
    SCOPED_TRACE(s.window);
    sql(QStringLiteral("UPDATE S_Id SET Hodnota = 41 WHERE Kod = '%1'").arg(u(s.seriesKey)));
    CodeListEditor& e = editor(id, 17);
    FakeGrid& g = grid();
    g.add();
    e.RowAdd();
    EXPECT_EQ(g.rs->field(u(s.keyField)).Value().toLong(), 42);
    if (s.ownerField) {
      EXPECT_EQ(g.rs->field(u(s.ownerField)).Value().toLong(), 17);
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT Hodnota FROM S_Id WHERE Kod = '%1'").arg(u(s.seriesKey))), QStringList{"42"});

    sql(QStringLiteral("DELETE FROM S_Id WHERE Kod = '%1'").arg(u(s.seriesKey)));
    ui::MsgBoxScript boxes{ui::vbOK};
    sound.clear();
    g.add();
    e.RowAdd();
    EXPECT_EQ(g.deleted, 1);
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Chybí definice číselné řady '%1'").arg(u(s.seriesKey)));
    EXPECT_EQ(boxes.last().icon, ui::vbCritical);
    EXPECT_EQ(boxes.last().title, u(s.caption));
    EXPECT_EQ(sound.events(), QList{SoundRecorder::beepEvent()});
  }
}

// A code with an apostrophe is a value like any other.
TEST_F(KeyRulesTest, CodesGoIntoTheUseTestsAsValues) {
  sql(QStringList{"INSERT INTO C_SOddeleni VALUES('O''','Apostrof')",
                  "INSERT INTO Zarizeni(Id,Sekce,Umisteni) VALUES(1,0,'O''')"});
  CodeListEditor& e = editor(ListId::Oddeleni);
  grid().go(1);
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(e.ForceUpdate(3));
  EXPECT_EQ(boxes.last().prompt,
            u("Oddělení 'O'' nelze zrušit z číselníku - je u uvedeno v jednoho nebo více zařízení."));
}

}  // namespace
