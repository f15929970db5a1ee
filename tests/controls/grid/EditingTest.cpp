// In-cell editing: the keys that open and close the editor, the host's SaveCell, and
// values that do not fit their column.

#include "platform/sound/Sound.h"
#include "tests/controls/grid/GridFixture.h"

namespace gridtest {
namespace {

class EditingTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    bind({"Kod", "Nazev", "Pocet", "Datum", "Aktivni"});
    show();
    grid->MoveRowCol(2, 2);  // B2, Nazev "Ampérmetr"
    events.clear();
  }
  QString editorText() const { return grid->ftb()->txtInput()->text(); }
};

TEST_F(EditingTest, KeysThatOpenTheEditor) {
  struct Case {
    const char* what;
    std::function<void()> open;
    QString text;
  } cases[] = {
      {"space", [&] { typeInGrid(QStringLiteral(" ")); }, QStringLiteral("Ampérmetr")},
      {"typed character", [&] { typeInGrid(QStringLiteral("7")); }, QStringLiteral("7")},
      {"Enter", [&] { key(grid->flg(), Qt::Key_Return); }, QStringLiteral("Ampérmetr")},
      {"double click", [&] { emit grid->flg()->dblClick(); }, QStringLiteral("Ampérmetr")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    ASSERT_TRUE(grid->Editing());
    EXPECT_EQ(editorText(), c.text);
    // Esc drops what was typed: nothing is stored and nothing is raised.
    typeInEditor(QStringLiteral("xx"));
    key(grid->ftb()->txtInput(), Qt::Key_Escape);
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(cell(2, 2), QStringLiteral("Ampérmetr"));
    EXPECT_EQ(rs->EditMode(), db::adEditNone);
    EXPECT_TRUE(events.isEmpty()) << events.join(u',').toStdString();
  }
}

TEST_F(EditingTest, EnterWithoutAChangeWritesNothing) {
  key(grid->flg(), Qt::Key_Return);
  key(grid->ftb()->txtInput(), Qt::Key_Return);
  EXPECT_FALSE(grid->Editing());
  EXPECT_EQ(events.first(), QStringLiteral("SaveCell"));
  EXPECT_FALSE(events.contains(QStringLiteral("EditChange 1")));
  EXPECT_FALSE(events.contains(QStringLiteral("Edited 1")));
  EXPECT_EQ(grid->Col(), 2);  // the next writable column
  EXPECT_TRUE(grid->Saved());
}

TEST_F(EditingTest, TheHostReplacesOrRefusesTheValue) {
  QObject::connect(grid, &FlgEdit::SaveCell, [](bool* ok, vb::Variant* v, FlgEColumn*, FTextBox*) {
    if (v->toString() == QStringLiteral("zakázáno")) *ok = false;
    if (v->toString() == QStringLiteral("velky")) *v = vb::Variant(QStringLiteral("VELKÝ"));
  });
  typeCell(QStringLiteral("velky"));
  key(grid->ftb()->txtInput(), Qt::Key_Return);
  EXPECT_EQ(cell(2, 2), QStringLiteral("VELKÝ"));
  EXPECT_EQ(rs->field(QStringLiteral("Nazev")).Value().toString(), QStringLiteral("VELKÝ"));
  EXPECT_EQ(grid->RowStatus(), usUpdate);
  EXPECT_FALSE(grid->Saved());
  grid->MoveRowCol(2, 2);
  typeCell(QStringLiteral("zakázáno"));
  key(grid->ftb()->txtInput(), Qt::Key_Return);
  EXPECT_TRUE(grid->Editing());  // refused: the editor stays open
  EXPECT_EQ(grid->Error(), 1);
  EXPECT_EQ(cell(2, 2), QStringLiteral("VELKÝ"));
}

// Tab in the editor stores the cell and goes on to the next column of the same row, as Enter
// does; from the row's last writable column it passes on to "Přidat", which adds the next row;
// a value the host refuses keeps the editor open where it is.
TEST_F(EditingTest, TabGoesOnAlongTheRowAndFromItsLastColumnToTheNextRow) {
  grid->FlgColumns()(QStringLiteral("Aktivni"))->setEditable(false);  // Datum is the row's last
  QObject::connect(grid, &FlgEdit::SaveCell, [](bool* ok, vb::Variant* v, FlgEColumn*, FTextBox*) {
    if (v->toString() == QStringLiteral("zakázáno")) *ok = false;
  });
  struct Case {
    const char* what;
    int col;  // the grid column clicked in row 2
    const char* typed;
    int rows, row, colAfter;  // colAfter: the grid column of the cursor afterwards
    bool editing;
    const char* stored;  // the clicked cell's text afterwards
  } const cases[] = {
      {"the key column", 1, "K7", 4, 2, 2, false, "K7"},
      {"a middle column", 2, "Voltmetr", 4, 2, 3, false, "Voltmetr"},
      {"the last writable column", 4, "01012025", 5, 5, 1, false, "01.01.2025"},
      {"a refused value", 2, "zakázáno", 4, 2, 2, true, "Voltmetr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::MsgBoxScript none;
    clickCell(2, c.col);
    typeKeys(QString::fromUtf8(c.typed));
    ASSERT_TRUE(grid->Editing());
    pressKey(Qt::Key_Tab);
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EXPECT_EQ(grid->Rows(), c.rows);
    EXPECT_EQ(grid->Row(), c.row);
    EXPECT_EQ(grid->Col() + 1, c.colAfter);
    EXPECT_EQ(grid->Editing(), c.editing);
    EXPECT_EQ(QApplication::focusWidget(), c.editing ? static_cast<QWidget*>(grid->ftb()->txtInput()) : grid->flg());
    EXPECT_EQ(cell(2, c.col), QString::fromUtf8(c.stored));
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
    if (grid->Editing()) key(grid->ftb()->txtInput(), Qt::Key_Escape);
    if (grid->Rows() > 4) {
      grid->setError(0);
      ASSERT_TRUE(grid->DeleteRow());  // the new row goes again
    }
  }
}

TEST_F(EditingTest, ValuesThatDoNotFitKeepTheRow) {
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK};
  SoundRecorder tones;
  // A date before 1753 cannot be stored: the message, the old text, the editor open.
  grid->MoveRowCol(1, 4);
  typeCell(QStringLiteral("15031700"));
  key(grid->ftb()->txtInput(), Qt::Key_Return);
  EXPECT_TRUE(grid->Editing());
  EXPECT_EQ(cell(1, 4), QStringLiteral("15.03.2024"));
  EXPECT_EQ(rs->field(QStringLiteral("Datum")).Value().toString(), QStringLiteral("15.03.2024"));
  ASSERT_FALSE(boxes.boxes().isEmpty());
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Do datumové položky nelze uložit datum nižší než 01.01.1753."));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Edit"));
  key(grid->ftb()->txtInput(), Qt::Key_Escape);
  // A text in a number column is refused by the editor's filter: nothing changes.
  grid->MoveRowCol(1, 3);
  typeCell(QStringLiteral("ab"));
  EXPECT_NE(editorText(), QStringLiteral("ab"));
  key(grid->ftb()->txtInput(), Qt::Key_Escape);
  EXPECT_EQ(cell(1, 3), QStringLiteral("3"));
  EXPECT_EQ(rs->EditMode(), db::adEditNone);
  // The editor of a text column takes no more characters than the field holds.
  grid->MoveRowCol(1, 2);
  typeCell(QStringLiteral("123456789012345678901234"));
  key(grid->ftb()->txtInput(), Qt::Key_Return);
  EXPECT_EQ(rs->field(QStringLiteral("Nazev")).Value().toString(), QStringLiteral("12345678901234567890"));
}

// A number field shown as a date: no number shows no date (not 30.12.1899), an emptied cell
// stays empty, and a whole date is stored as its number.
TEST_F(EditingTest, ANumberShownAsADateIsEmptyWithoutANumber) {
  ASSERT_EQ(exec("UPDATE T_Pol SET Pocet = NULL WHERE Kod = 'A1'"), SQLITE_OK);
  rs->Requery();
  FlgEColumn* pocet = grid->FlgColumns()(QStringLiteral("Pocet"));
  pocet->setFtyp(etDate);
  pocet->setFormatStr(QStringLiteral("dd.mm.yyyy"));
  grid->Refresh();
  ui::MsgBoxScript noBoxes;
  EXPECT_EQ(cell(1, 3), QString());
  clickCell(1, 3);
  typeKeys(QStringLiteral("01052004"));
  pressKey(Qt::Key_Return);
  EXPECT_EQ(cell(1, 3), QStringLiteral("01.05.2004"));
  EXPECT_EQ(rs->field(QStringLiteral("Pocet")).Value().toDouble(), vb::Variant(QDate(2004, 5, 1)).toDate());
  clickCell(1, 3);
  pressKey(Qt::Key_Return);
  ASSERT_TRUE(grid->Editing());
  grid->ftb()->txtInput()->selectAll();
  pressKey(Qt::Key_Delete);
  pressKey(Qt::Key_Return);
  EXPECT_FALSE(grid->Editing());
  EXPECT_EQ(cell(1, 3), QString());
  EXPECT_TRUE(rs->field(QStringLiteral("Pocet")).Value().isNull());
  EXPECT_TRUE(noBoxes.boxes().isEmpty());
}

TEST_F(EditingTest, ANumberColumnWithoutAFormatTakesNoPatternFromTheLastOne) {
  grid->FlgColumns()(QStringLiteral("Pocet"))->setFormatStr(QStringLiteral("0.00"));
  grid->MoveRowCol(1, 3);
  key(grid->flg(), Qt::Key_Return);
  EXPECT_EQ(grid->ftb()->FormatStr(), QStringLiteral("0.00"));
  key(grid->ftb()->txtInput(), Qt::Key_Escape);
  grid->FlgColumns()(QStringLiteral("Pocet"))->setFormatStr(QString());
  key(grid->flg(), Qt::Key_Return);
  EXPECT_EQ(grid->ftb()->FormatStr(), QString());
  key(grid->ftb()->txtInput(), Qt::Key_Escape);
}

TEST_F(EditingTest, AListThatCannotBeLoadedIsToldAndEditingGoesOn) {
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  FlgEColumn* nazev = grid->FlgColumns()(QStringLiteral("Nazev"));
  nazev->setListSQL(QStringLiteral("SELECT Nazev FROM C_Organ"));
  nazev->setListDsn(QStringLiteral("Nic"));
  typeInGrid(QStringLiteral("K"));
  EXPECT_TRUE(grid->Editing()) << "after K";
  EXPECT_EQ(boxes.boxes().size(), 1);
  typeInEditor(QStringLiteral("leště"));
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt,
            QStringLiteral("Chybně definovaný listing pro FTextBox - Nic: SELECT Nazev FROM C_Organ"));
  ASSERT_TRUE(grid->Editing());
  key(grid->ftb()->txtInput(), Qt::Key_Escape);
  EXPECT_FALSE(grid->Editing());
  EXPECT_EQ(boxes.boxes().size(), 1);
  typeCell(QStringLiteral("Z"));  // the editor opens again (and says the same of the list)
  EXPECT_TRUE(grid->Editing());
  EXPECT_EQ(boxes.boxes().size(), 2);
}

}  // namespace
}  // namespace gridtest
