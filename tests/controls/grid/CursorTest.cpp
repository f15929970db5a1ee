// The cell-change protocol: the events of one cursor move, refusals, and the keys and
// buttons that move the cursor.

#include "tests/controls/grid/GridFixture.h"

namespace gridtest {
namespace {

class CursorTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    bind({"Kod", "Nazev", "Pocet"});
    show();
    grid->MoveRowCol(1, 2);
    events.clear();
  }
  // Opens the editor on the current cell with a typed text (left open).
  void edit(const QString& text) {
    typeInGrid(text.left(1));
    typeInEditor(text.mid(1));
    ASSERT_TRUE(grid->Editing());
    events.clear();
  }
};

TEST_F(CursorTest, EventsOfOneMove) {
  const QStringList editEvents{"SaveCell", "EditChange 1", "Edited 1", "LeaveCell"};
  struct Case {
    const char* what;
    int startRow;
    QString typed;  // an open edit before the move, or none
    int row, col;
    bool refuse;
    QStringList expected;
    int endRow;
  } cases[] = {
      {"same row", 1, "", 1, 3, false, {"LeaveCell", "EnterCell"}, 1},
      {"other row", 1, "", 3, 2, false, {"LeaveCell", "EnterCell", "RowChange"}, 3},
      {"other row after an edit", 1, "Xy", 2, 2, false,
       editEvents + QStringList{"ForceUpdate 1", "Updated 1", "EnterCell", "RowChange"}, 2},
      {"row save refused", 1, "Xz", 2, 2, true, editEvents + QStringList{"ForceUpdate 1", "EnterCell"}, 1},
      // Row 0 stands for the first data row; the row left is saved as on any change of row.
      {"row 0 from a changed row", 3, "Zz", 0, 2, false,
       editEvents + QStringList{"ForceUpdate 1", "Updated 1", "EnterCell", "RowChange"}, 1},
      {"row 0 refused", 3, "Zy", 0, 2, true, editEvents + QStringList{"ForceUpdate 1", "EnterCell"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid->MoveRowCol(c.startRow, 2);
    if (!c.typed.isEmpty()) edit(c.typed);
    events.clear();
    refuseSave = c.refuse;
    grid->MoveRowCol(c.row, c.col);
    refuseSave = false;
    EXPECT_EQ(events, c.expected);
    EXPECT_EQ(grid->Row(), c.endRow);
    // Grid and recordset stand on one record.
    EXPECT_EQ(currentKod(), cell(grid->Row(), 1));
    if (!c.typed.isEmpty()) {
      EXPECT_EQ(cell(c.startRow, 2), c.typed);
      EXPECT_EQ(grid->RowStatus(), c.refuse ? usUpdate : usNone);
      EXPECT_EQ(grid->Error(), 0);
      EXPECT_TRUE(grid->IsReady());
    }
    if (c.refuse) {
      // Undo the refused change for the next case.
      rs->CancelUpdate();
      grid->CancelEdit();
    }
  }
}

TEST_F(CursorTest, ArrowKeysRunTheProtocol) {
  key(grid->flg(), Qt::Key_Down);
  EXPECT_EQ(events, (QStringList{"LeaveCell", "EnterCell", "RowChange"}));
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(currentKod(), QStringLiteral("B2"));
  events.clear();
  key(grid->flg(), Qt::Key_Right);
  EXPECT_EQ(events, (QStringList{"LeaveCell", "EnterCell"}));
  EXPECT_EQ(grid->Col(), 2);
  // A refused row save keeps the cursor on the changed row.
  edit(QStringLiteral("Q"));
  refuseSave = true;
  key(grid->ftb()->txtInput(), Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(currentKod(), QStringLiteral("B2"));
}

// Esc that the grid leaves alone reaches its window (a dialog's cancel button); with
// AutoInvisible the grid passes the focus on instead, and the window sees nothing.
TEST_F(CursorTest, EscReachesTheWindowUnlessTheGridTakesIt) {
  struct EscCounter : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++n;
      return false;
    }
  } window_;
  window->installEventFilter(&window_);
  key(grid->flg(), Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_EQ(window_.n, 1);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_TRUE(events.isEmpty()) << events.join(u',').toStdString();

  grid->setAutoInvisible(true);
  window_.n = 0;
  key(grid->flg(), Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_EQ(window_.n, 0);
}

TEST_F(CursorTest, SkipModesAndFirstWritableColumn) {
  grid->FlgColumns()(QStringLiteral("Nazev"))->setEditable(false);
  struct Case {
    int mode, startCol, expectedCol;
  } cases[] = {{smNextWCol, 1, 3}, {smNextCol, 1, 2}, {smNoSkip, 1, 1}, {smNextWCol, 3, 1}};
  for (const Case& c : cases) {
    grid->setCurSkipMode(c.mode);
    grid->MoveRowCol(1, c.startCol);
    typeInGrid(QStringLiteral("7"));
    ASSERT_TRUE(grid->Editing());
    key(grid->ftb()->txtInput(), Qt::Key_Return);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(grid->flg()->col(), c.expectedCol) << "mode " << c.mode << " from " << c.startCol;
  }
}

TEST_F(CursorTest, ANewRowStartsOnTheFirstColumnThatTakesInput) {
  QObject::connect(grid, &FlgEdit::RowAdd, [this] { rs->field(QStringLiteral("Kod")).setValue(QStringLiteral("E5")); });
  auto column = [this](const char* name) { return grid->FlgColumns()(QString::fromLatin1(name)); };
  // A key filled by the host, shown read-only: the user starts in the name.
  column("Kod")->setEditable(false);
  ASSERT_TRUE(grid->AddRow());
  EXPECT_EQ(grid->flg()->col(), 2);
  // Nothing takes input: the first visible read-write column.
  column("Nazev")->setEditable(false);
  column("Pocet")->setEditable(false);
  column("Kod")->setAcces(itROnly);
  grid->MoveRowCol(1, 3);
  ASSERT_TRUE(grid->DeleteRow());
  EXPECT_EQ(grid->flg()->col(), 2);
}

TEST_F(CursorTest, RefreshPositionKeepsTheColumn) {
  grid->MoveRowCol(1, 3);
  grid->RefreshPosition(grid->RowToBookMark(4));
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(currentKod(), QStringLiteral("D4"));
}

TEST_F(CursorTest, AnErrorInAHandlerIsToldNotThrownThroughTheEventLoop) {
  QObject::connect(grid, &FlgEdit::RowChange,
                   [] { vb::raise(5, QStringLiteral("host"), QStringLiteral("Chyba hostitele")); });
  ui::MsgBoxScript boxes{ui::vbOK};
  key(grid->flg(), Qt::Key_Down);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Chyba hostitele"));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Edit"));
  EXPECT_TRUE(grid->IsReady());
}

}  // namespace
}  // namespace gridtest
