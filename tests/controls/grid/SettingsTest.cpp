// Column settings from S_FlgEdit and the settings dialog's load, save and reset.

#include "controls/grid/FlgSettings.h"
#include "tests/controls/grid/GridFixture.h"

#include <QPushButton>

namespace gridtest {
namespace {

// Each test starts with five stored rows: four for EditID 'X' and one for O'Brien, whose doubled
// quote in the SQL literal stores a single apostrophe. Sloupec is a column's position counted from
// 0, while grid cells count from 1 with the header in row 0, so row '1' sets Nazev, shown at cell
// column 2.
class SettingsTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // Row '01' has the same number as '1' but not the same text. With three columns bound, no
    // column sits at row '5''s position, so the dialog test expects that row to be deleted.
    ASSERT_EQ(exec("INSERT INTO S_FlgEdit (EditID, Sloupec, Polozka, Ftyp, zahlavi, Format, Predef, EmptyEnable, "
                   "EmptyInput, DispEmpty, Alignment) VALUES "
                   "('X', '1', 'T_Pol.Nazev', 65, 'Název přístroje', '>', ' ', 1, 0, 1, 0), "
                   "('X', '2', 'T_Pol.Pocet', 78, '', '0.00', '5', 0, 0, 1, 4), "
                   "('X', '01', 'T_Pol.Nazev', 65, 'Jinak', '', '', 1, 0, 1, 0), "
                   "('X', '5', '', 65, 'stary', '', '', 1, 0, 1, 0), "
                   "('O''Brien', '0', '', 65, 'Apostrof', '', '', 1, 0, 1, 0)"),
              SQLITE_OK);
  }
};

// setEditId comes before bind, so each column bind adds takes its stored settings as it is made.
TEST_F(SettingsTest, StoredSettingsApplyToNewColumns) {
  grid->setEditId(QStringLiteral("X"));
  bind({"Kod", "Nazev", "Pocet"});
  EXPECT_EQ(cell(0, 2), QStringLiteral("Název přístroje"));  // position 1, not the row "01"
  EXPECT_EQ(cell(1, 2), QStringLiteral("ČERPADLO"));
  FlgEColumn* pocet = grid->FlgColumns()(QStringLiteral("Pocet"));
  EXPECT_EQ(cell(0, 3), QStringLiteral("Pocet"));  // an empty header keeps the name
  EXPECT_EQ(pocet->Format().toString(), QStringLiteral("0.00"));
  // Predef is stored as the text '5', yet this numeric column holds it as the number 5.0; the
  // stored Alignment 4 gives caCenter below.
  EXPECT_EQ(pocet->Predef(), vb::Variant(5.0));
  EXPECT_FALSE(pocet->EmptyEnable());
  EXPECT_EQ(pocet->Alignment(), caCenter);
  // With Format '0.00' the value is shown with two decimals and a comma as the separator.
  EXPECT_EQ(cell(1, 3), QStringLiteral("3,00"));
  // The EditId is a value, never a piece of the statement.
  FlgEdit other;
  other.setEditId(QStringLiteral("O'Brien"));
  // A fresh grid's first virtual column sits at position 0, so it takes O'Brien's Sloupec '0' row
  // as its header.
  other.AddVirtualColumn(QStringLiteral("v"), dtAlfanum, 5, cmEditable);
  EXPECT_EQ(other.flg()->textMatrix(0, 1), QStringLiteral("Apostrof"));
}

// The settings are read with a grid's first column: columns made again after the rows
// changed take the new rows, and another grid's rows are never taken.
TEST_F(SettingsTest, ColumnsMadeAgainTakeTheRowsStoredMeanwhile) {
  grid->setEditId(QStringLiteral("X"));
  bind({"Kod", "Nazev", "Pocet"});
  ASSERT_EQ(cell(0, 2), QStringLiteral("Název přístroje"));
  ASSERT_EQ(exec("UPDATE S_FlgEdit SET zahlavi = 'Přístroj' WHERE EditID = 'X' AND Sloupec = '1'"), SQLITE_OK);
  // Clearing the columns makes the next added column the first again, and that first column reads
  // the settings anew.
  grid->FlgColumns().setCount(0);
  grid->AddVirtualColumn(QStringLiteral("a"), dtAlfanum, 5, cmEditable);
  grid->AddVirtualColumn(QStringLiteral("b"), dtAlfanum, 5, cmEditable);
  // 'X' has no row for position 0, so the first column keeps its name.
  EXPECT_EQ(cell(0, 1), QStringLiteral("a"));
  EXPECT_EQ(cell(0, 2), QStringLiteral("Přístroj"));
  grid->FlgColumns().setCount(0);
  grid->setEditId(QStringLiteral("O'Brien"));
  grid->AddVirtualColumn(QStringLiteral("v"), dtAlfanum, 5, cmEditable);
  grid->AddVirtualColumn(QStringLiteral("w"), dtAlfanum, 5, cmEditable);
  EXPECT_EQ(cell(0, 1), QStringLiteral("Apostrof"));
  // O'Brien has only a position-0 row, so 'w' at position 1 keeps its name instead of taking row
  // '1' of 'X'.
  EXPECT_EQ(cell(0, 2), QStringLiteral("w"));
}

TEST_F(SettingsTest, WithoutTheTableColumnsKeepTheirDefaults) {
  // With the table dropped, bind must still work and leave each header as its column name.
  ASSERT_EQ(exec("DROP TABLE S_FlgEdit"), SQLITE_OK);
  grid->setEditId(QStringLiteral("X"));
  bind({"Kod", "Nazev"});
  EXPECT_EQ(cell(0, 2), QStringLiteral("Nazev"));
}

TEST_F(SettingsTest, TheDialogStoresDeletesStaleRowsAndResets) {
  grid->setEditId(QStringLiteral("X"));
  bind({"Kod", "Nazev", "Pocet"});
  // The current cell is in column 2, so the dialog opens on that column, which is position 1.
  grid->MoveRowCol(1, 2);
  {
    frmFlgCtl dlg(grid);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("FlgEdit - nastavení řídících údajů."));
    EXPECT_EQ(dlg.position(), 1);
    EXPECT_EQ(dlg.box(QStringLiteral("ftbZahlavi"))->Value(), QStringLiteral("Název přístroje"));
    EXPECT_EQ(dlg.box(QStringLiteral("ftbPolozka"))->Value(), QStringLiteral("T_Pol.Nazev"));
    dlg.chooseColumn(0);
    dlg.box(QStringLiteral("ftbZahlavi"))->setValue(QStringLiteral("Kód"));
    dlg.chooseColumn(2);  // choosing another column stores the one on show
    dlg.cmdStorno_Click();
  }
  // Storno: the live column changed, nothing was written, the stale row is still there.
  EXPECT_EQ(cell(0, 1), QStringLiteral("Kód"));
  EXPECT_EQ(rows("SELECT count(*) FROM S_FlgEdit WHERE EditID = 'X' AND Sloupec = '0'"), QStringList{"0"});
  EXPECT_EQ(rows("SELECT count(*) FROM S_FlgEdit WHERE EditID = 'X' AND Sloupec = '5'"), QStringList{"1"});
  {
    frmFlgCtl dlg(grid);
    dlg.chooseColumn(0);
    dlg.box(QStringLiteral("ftbZahlavi"))->setValue(QStringLiteral("Kód zařízení"));
    // Update writes the settings, position 0 included, and removes the row of position 5, which no
    // column has.
    dlg.cmdUpdate_Click();
  }
  EXPECT_EQ(rows("SELECT zahlavi, Polozka FROM S_FlgEdit WHERE EditID = 'X' AND Sloupec = '0'"),
            QStringList{"Kód zařízení|T_Pol.Kod"});
  EXPECT_EQ(rows("SELECT count(*) FROM S_FlgEdit WHERE EditID = 'X' AND Sloupec = '5'"), QStringList{"0"});
  {
    frmFlgCtl dlg(grid);
    // Del removes the rows of this grid's EditID.
    dlg.cmdDel_Click();
  }
  EXPECT_EQ(rows("SELECT count(*) FROM S_FlgEdit WHERE EditID = 'X'"), QStringList{"0"});
  EXPECT_EQ(rows("SELECT count(*) FROM S_FlgEdit"), QStringList{"1"});  // other grids' rows stay
}

TEST_F(SettingsTest, FormatCheckOfAYesNoColumn) {
  grid->setEditId(QStringLiteral("Y"));
  bind({"Kod", "Aktivni"});
  grid->MoveRowCol(1, 2);
  frmFlgCtl dlg(grid);
  // The script answers the message box with OK and records its prompt, so the check runs without a
  // user.
  ui::MsgBoxScript boxes{ui::vbOK};
  dlg.box(QStringLiteral("ftbFormat"))->setValue(QStringLiteral("Ano;Ne"));
  // A yes/no column accepts only a three-part format, so the two-part 'Ano;Ne' is reported and the
  // format field is emptied.
  dlg.checkFormat();
  EXPECT_EQ(boxes.last().prompt,
            QStringLiteral("U logické položky má smysl jen formát tvaru 'Ano;Ne;B' - nastavený formát bude zrušen."));
  EXPECT_EQ(dlg.box(QStringLiteral("ftbFormat"))->Value(), QString());
}

TEST_F(SettingsTest, TheGestureNeedsAnEditIdAndMayBeReserved) {
  bind({"Kod", "Nazev"});
  show();
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    // Without an EditId, the settings gesture only shows a message.
    emit grid->flg()->mouseDownEvent(1, 6, 1, 2);
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Nedefinována property EditID !"));
  }
  grid->setEditId(QStringLiteral("X"));
  bool asked = false;
  // The gate is asked before the dialog opens. Returning false keeps the dialog closed, so the
  // test only checks that the gate was asked.
  setSettingsGate([&] {
    asked = true;
    return false;
  });
  emit grid->flg()->mouseDownEvent(1, 6, 1, 2);  // opens the click window
  typeCell(QStringLiteral("a"));
  emit grid->flg()->mouseDownEvent(1, 6, 1, 2);  // while editing: the dialog, if allowed
  EXPECT_TRUE(asked);
  setSettingsGate(nullptr);
}

}  // namespace
}  // namespace gridtest
