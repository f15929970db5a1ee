// The column configuration dialog: the stored set as rows, choosing, deleting and moving
// rows, the default set, OK and Storno.
#include "app/core/Locks.h"
#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/devices/list/ColumnSettings.h"
#include "app/devices/list/frmPrehledPolozky.h"
#include "controls/grid/FlgEdit.h"
#include "tests/app/devices/list/ListWindowsFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::devices;
using listtest::ListWindows;

namespace {

class ColumnDialog : public ListWindows {
 protected:
  // ResetRegistru writes the default set before the dialog is built, and Sekce 2 is stored so the
  // tests can check that it survives.
  void SetUp() override {
    ListWindows::SetUp();
    cRegSuffix = QStringLiteral("\\/opt/izorv");
    ResetRegistru();
    RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(QStringLiteral("Sekce")),
                        vb::Variant(QStringLiteral("2")));
    dialog = std::make_unique<frmPrehledPolozky>(nullptr, w);
    dialog->show();
    settle();
  }
  void TearDown() override {
    // The dialog is destroyed while the registry suffix and the main window still exist.
    dialog.reset();
    cRegSuffix.clear();
    ListWindows::TearDown();
  }
  tamb::FlgEdit* flg() { return dialog->flg(); }
  QStringList fields() {
    QStringList out;
    // Only the first two '|' sections of each row are kept: the row number and the field.
    for (const QString& r : dialog->rowTexts()) out << r.section(QLatin1Char('|'), 0, 1);
    return out;
  }
  // The user picks a field in the current row's "Položka" cell.
  bool choose(int row, const QString& field) {
    flg()->MoveRowCol(row, 1);
    bool enable = true;
    vb::Variant value(field);
    emit flg()->SaveCell(&enable, &value, flg()->FlgColumns()(QStringLiteral("Položka")), nullptr);
    if (!enable) return false;
    flg()->setValueMatrix(row, vb::Variant(QStringLiteral("Položka")), value);
    int type = tamb::usUpdate;
    QString name = QStringLiteral("Položka");
    emit flg()->Edited(&type, &name);
    return true;
  }
  std::unique_ptr<frmPrehledPolozky> dialog;
};

}  // namespace

TEST_F(ColumnDialog, TheStoredSetOpensAsNumberedRowsAndStornoAsksNothing) {
  EXPECT_EQ(fields(), (QStringList{"1|Alarm", "2|Nazev", "3|Typ", "4|InvCis", "5|Dudrzby", "6|TypUdrzby", "7|SerNazev",
                                   "8|Poznamka", "9|Zamek"}));
  EXPECT_EQ(dialog->rowTexts().first(), QStringLiteral("1|Alarm|!|Uprostřed|400"));
  // Freshly loaded rows count as saved, which is why Storno below closes the dialog without
  // asking.
  EXPECT_TRUE(flg()->Saved());
  ui::MsgBoxScript boxes;
  dialog->cmdStorno_Click();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_FALSE(dialog->isVisible());
  // The dialog's own column widths are kept for the user.
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM S_Sirky WHERE GridId = 'PrehPol'")), QStringList{"6"});
}

TEST_F(ColumnDialog, ChoosingAFieldRefusesDuplicatesAndFillsTheRow) {
  ui::MsgBoxScript boxes{ui::vbOK};
  // Row 3 already holds Typ, so choosing it in row 2 is refused with one message box.
  EXPECT_FALSE(choose(2, QStringLiteral("Typ")));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Položka 'Typ' již je v přehledu zařazena."));
  // The row may keep its own field; a new field brings its catalogue title over a typed one.
  EXPECT_TRUE(choose(2, QStringLiteral("Nazev")));
  flg()->setValueMatrix(2, vb::Variant(QStringLiteral("Záhlaví")), vb::Variant(QStringLiteral("Moje")));
  // Choosing Pc replaces the title typed as "Moje" with the catalogue's own title and fills in its
  // alignment and width, without opening another box.
  EXPECT_TRUE(choose(2, QStringLiteral("Pc")));
  EXPECT_EQ(dialog->rowTexts().at(1), QStringLiteral("2|Pc|Poř.cena|Vpravo|1100"));
  EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_F(ColumnDialog, DeletingAndMovingRowsKeepTheNumbering) {
  // Row 3 (Typ) is deleted after a Yes; the later rows move up and are numbered again from 3.
  flg()->MoveRowCol(3, 1);
  ui::MsgBoxScript boxes{ui::vbYes};
  ASSERT_TRUE(flg()->DeleteRow());
  EXPECT_EQ(fields(), (QStringList{"1|Alarm", "2|Nazev", "3|InvCis", "4|Dudrzby", "5|TypUdrzby", "6|SerNazev",
                                   "7|Poznamka", "8|Zamek"}));
  EXPECT_FALSE(flg()->Saved());
  flg()->MoveRowCol(1, 1);
  // Up on the first row does nothing; Down then swaps Alarm and Nazev and the cursor follows to
  // row 2.
  dialog->cmdUp_Click();
  EXPECT_EQ(flg()->Row(), 1);
  dialog->cmdDn_Click();
  EXPECT_EQ(flg()->Row(), 2);
  EXPECT_EQ(fields().mid(0, 2), (QStringList{"1|Nazev", "2|Alarm"}));
  flg()->MoveRowCol(8, 1);
  // Down on the last row, 8, leaves the row and the cursor where they are.
  dialog->cmdDn_Click();
  EXPECT_EQ(flg()->Row(), 8);
  EXPECT_EQ(fields().last(), QStringLiteral("8|Zamek"));
}

TEST_F(ColumnDialog, ResetAndOkStoreTheDefaultSetAndKeepTheSection) {
  // A one-column set is stored and the dialog is built again, so that it opens with that set.
  WriteColumns({{QStringLiteral("Nazev"), QStringLiteral("Název"), QStringLiteral("0"), QStringLiteral("2000"), {}}});
  dialog = std::make_unique<frmPrehledPolozky>(nullptr, w);
  dialog->show();
  settle();
  EXPECT_EQ(dialog->rowTexts(), QStringList{"1|Nazev|Název|Implicitní|2000"});
  ui::MsgBoxScript boxes{ui::vbOK};
  dialog->cmdReset_Click();
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Bude proveden návrat k výchozímu nastavení položek. Pokračovat ?"));
  EXPECT_EQ(dialog->rowTexts().size(), 9);
  // OK stores exactly the default set in catalogue order, and Sekce keeps its value of 2.
  dialog->cmdOk_Click();
  EXPECT_FALSE(dialog->isVisible());
  const QList<ListColumn> stored = StoredColumns();
  QStringList out;
  for (const ListColumn& c : stored)
    out << c.field + QLatin1Char('|') + c.title + QLatin1Char('|') + c.align + QLatin1Char('|') + c.width;
  QStringList expected;
  for (const ListColumn& c : DefaultColumns())
    expected << c.field + QLatin1Char('|') + c.title + QLatin1Char('|') + c.align + QLatin1Char('|') + c.width;
  EXPECT_EQ(out, expected);
  vb::Variant section{QString()};
  RegistryGetValue(HKEY_CURRENT_USER, PFieldsKey(), QStringLiteral("Sekce"), REG_SZ, section, false);
  EXPECT_EQ(section.toString(), QStringLiteral("2"));
}

TEST_F(ColumnDialog, OkRefusesARowWithoutAFieldAndStornoAsksAboutChanges) {
  // The added row is number 10 and has every cell empty.
  flg()->AddRow();
  EXPECT_EQ(dialog->rowTexts().last(), QStringLiteral("10||||"));
  flg()->MoveRowCol(1, 1);
  // The scripted answers go, in order, to the box saying the field is required, to the first
  // Storno question (Cancel keeps the dialog open) and to the second one (OK closes it).
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbCancel, ui::vbOK};
  dialog->cmdOk_Click();
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Pole 'Položka' musí být vyplněno !"));
  // After the refusal the cursor is moved to the empty row 10, and nothing has been stored.
  EXPECT_EQ(flg()->Row(), 10);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(StoredColumns().size(), 9);
  dialog->cmdStorno_Click();
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Ukončit bez uložení provedených změn ?"));
  EXPECT_TRUE(dialog->isVisible());
  dialog->cmdStorno_Click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(StoredColumns().size(), 9);
}

TEST_F(ColumnDialog, AnotherUserWithTheDialogOpenRefusesIt) {
  auto other = db::DbConnection::open(m_path, 500);
  // Another connection creates jana's session table and holds it, and the 'NastPrehl' lock row
  // names her, so the dialog is locked by another user and Run returns false.
  other->Execute(QStringLiteral("CREATE TABLE ") + izorv::SessionTableSql(QStringLiteral("jana")) +
                 QStringLiteral(" ( Lock char(1) )"));
  other->holdTable(izorv::SessionTableName(QStringLiteral("jana")));
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('NastPrehl',NULL,'jana')")), SQLITE_OK);
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(frmPrehledPolozky::Run(nullptr, w));
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Funkce je uzamčena - je využívána uživatelem 'jana'"));
}
