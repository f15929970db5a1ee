// The row buttons, row mode, the row lock and the marked row's colours.

#include "tests/controls/grid/GridFixture.h"
#include "tests/controls/grid/RowButtonsCheck.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <string>

namespace gridtest {
namespace {

class ButtonsTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    QObject::connect(grid, &FlgEdit::RowEdit, [this](bool* cancel) {
      events << "RowEdit";
      *cancel = cancelRowEdit;
    });
    QObject::connect(grid, &FlgEdit::RowAdd,
                     [this] { rs->field(QStringLiteral("Kod")).setValue(QStringLiteral("N%1").arg(++added)); });
  }
  // A button receives the focus as the user gives it (Tab); it acts and hands the focus back.
  void press(QPushButton* b) {
    b->setFocus(Qt::TabFocusReason);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  bool cancelRowEdit = false;
  int added = 0;
};

TEST_F(ButtonsTest, TabbingOntoTheButtonsAddsAndDeletes) {
  bind({"Kod", "Nazev"});
  show();
  events.clear();
  press(grid->cmdAdd());
  EXPECT_EQ(grid->Rows(), 5);
  EXPECT_TRUE(events.contains(QStringLiteral("Edited 2")));
  EXPECT_TRUE(grid->flg()->hasFocus());
  events.clear();
  press(grid->cmdDel());
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_TRUE(events.contains(QStringLiteral("Edited 3")));
  EXPECT_EQ(grid->cmdAdd()->text(), QStringLiteral("&Přidat"));
}

// A left click on "Zrušit" deletes a new row whose required cell is still empty, also when
// the grid sits in a window that takes the focus on a click (as a child window of the main
// window does): the press gives the focus to the button, not to the window around it.
TEST_F(ButtonsTest, AClickOnZrusitDeletesANewRowWithoutSavingIt) {
  window->setFocusPolicy(Qt::StrongFocus);
  bind({"Kod", "Nazev"});
  grid->FlgColumns()(QStringLiteral("Nazev"))->setEmptyEnable(false);
  show();
  press(grid->cmdAdd());
  ASSERT_EQ(grid->Rows(), 5);
  ui::MsgBoxScript boxes{ui::vbOK};
  QTest::mouseClick(grid->cmdDel(), Qt::LeftButton);
  for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.last().prompt.toStdString();
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_TRUE(grid->flg()->hasFocus());
  // A right click is no command: the row stays and the table has the focus.
  QTest::mouseClick(grid->cmdDel(), Qt::RightButton);
  for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_TRUE(grid->flg()->hasFocus());
}

TEST_F(ButtonsTest, RowModeEditsThroughTheHost) {
  grid->setRowMode(true);
  bind({"Kod", "Nazev"});
  show();
  EXPECT_FALSE(grid->FlgColumns()(QStringLiteral("Nazev"))->Editable());
  EXPECT_TRUE(grid->cmdEdit()->isVisible());
  // "Upravit" refused by the host: the record's pending edit is cancelled, the row re-read.
  grid->MoveRowCol(2, 2);
  rs->field(QStringLiteral("Nazev")).setValue(QStringLiteral("rozepsáno"));
  cancelRowEdit = true;
  events.clear();
  press(grid->cmdEdit());
  EXPECT_EQ(events.first(), QStringLiteral("RowEdit"));
  EXPECT_EQ(rs->EditMode(), db::adEditNone);
  EXPECT_EQ(cell(2, 2), QStringLiteral("Ampérmetr"));
  EXPECT_EQ(grid->RowStatus(), usNone);
  // "Přidat" whose row edit the host cancels drops the new row again.
  press(grid->cmdAdd());
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_EQ(rs->RecordCount(), 4);
  // Let through, the host's row is saved and shown.
  cancelRowEdit = false;
  press(grid->cmdAdd());
  EXPECT_EQ(grid->Rows(), 5);
  EXPECT_EQ(grid->RowStatus(), usNone);
  EXPECT_FALSE(grid->Saved());
}

// "Přidat" of a grid that has not had the focus yet (another box of the window has it) is
// disabled, as are the other row buttons: a click on it adds nothing and leaves the focus
// where it was. After a click into the grid a click on it adds the row; so does Tab from the
// cell editor, and what the editor held is kept.
TEST_F(ButtonsTest, TheAddButtonActsOnceTheGridHasTheFocusAndByTabFromTheEditor) {
  auto* other = new QLineEdit(window.get());
  other->setGeometry(10, 375, 100, 20);
  bind({"Kod", "Nazev"});
  other->setFocus();
  window->show();
  QApplication::setActiveWindow(window.get());
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  for (QPushButton* b : {grid->cmdAdd(), grid->cmdDel(), grid->cmdEdit()}) EXPECT_FALSE(b->isEnabled());
  QTest::mouseClick(grid->cmdAdd(), Qt::LeftButton);
  for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_TRUE(other->hasFocus());
  clickCell(1, 1);
  ASSERT_TRUE(grid->cmdAdd()->isEnabled());
  QTest::mouseClick(grid->cmdAdd(), Qt::LeftButton);
  for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(grid->Rows(), 5);
  EXPECT_TRUE(grid->flg()->hasFocus());

  grid->MoveRowCol(2, 2);
  typeCell(QStringLiteral("Nový"));
  ASSERT_TRUE(grid->Editing());
  key(grid->ftb()->txtInput(), Qt::Key_Tab);
  for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_FALSE(grid->Editing());
  EXPECT_EQ(cell(2, 2), QStringLiteral("Nový"));
  EXPECT_EQ(grid->Rows(), 6);
  EXPECT_EQ(grid->Row(), 6);
  EXPECT_TRUE(grid->flg()->hasFocus());
}

// A row button acts on a focus the user gives it, Tab from the table included. A focus that Qt
// hands on to it because the control holding the focus was disabled or hidden is no command:
// the table takes the focus back and no row is added or deleted. Such a control is "Přidat"
// itself, turned off by the host between the press and its command, or a window's Storno
// (which leaves the grid its focus) placed before "Zrušit" in the tab order.
TEST_F(ButtonsTest, ARowButtonActsOnTheUsersTabButNotOnAFocusHandedOnFromAControlDisabledOrHidden) {
  auto* storno = new QPushButton(QStringLiteral("Storno"), window.get());
  storno->setGeometry(600, 375, 80, 22);
  storno->setProperty("CausesValidation", false);
  bind({"Kod", "Nazev"});
  show();
  // The user clicks Storno, which the window then turns off (and on again) by `set`.
  auto stornoTurnedOff = [this, storno](void (QWidget::*set)(bool)) {
    return [this, storno, set] {
      QWidget::setTabOrder(storno, grid->cmdDel());
      QTest::mouseClick(storno, Qt::LeftButton);
      (storno->*set)(false);
      (storno->*set)(true);
    };
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    int added;
  };
  const Case cases[] = {
      {"Tab from the table onto Přidat", [this] { key(grid->flg(), Qt::Key_Tab); }, 1},
      {"Přidat turned off while it holds the focus of a press",
       [this] {
         QTest::mousePress(grid->cmdAdd(), Qt::LeftButton);
         grid->setEnableAdd(false);
         QTest::mouseRelease(grid->cmdAdd(), Qt::LeftButton);
         grid->setEnableAdd(true);
       },
       0},
      {"Storno before Zrušit disabled while it holds the focus", stornoTurnedOff(&QWidget::setEnabled), 0},
      {"Storno before Zrušit hidden while it holds the focus", stornoTurnedOff(&QWidget::setVisible), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clickCell(1, 1);
    ASSERT_TRUE(grid->cmdDel()->isEnabled());
    const long before = grid->Rows();
    ui::MsgBoxScript none;
    c.act();
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EXPECT_TRUE(none.boxes().isEmpty());
    EXPECT_EQ(grid->Rows(), before + c.added);
    EXPECT_TRUE(grid->flg()->hasFocus());
  }
}

// A window that changes what its grid's row buttons may do as the user clicks from row to row
// (as the device list's items window allows "Zrušit" only while another row is left): the buttons
// follow at once, while the grid keeps the focus.
struct PropertyCase {
  const char* what;
  void (FlgEdit::*set)(bool);
  bool onRow1, onRow3;
  RowButtons row1, row3;
};
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.what; }

class ButtonsFollow : public ButtonsTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(ButtonsFollow, APropertyTheWindowChangesAsTheUserMovesToAnotherRow) {
  const PropertyCase& c = GetParam();
  (grid->*c.set)(c.onRow1);
  QObject::connect(grid, &FlgEdit::RowChange, [this, &c] { (grid->*c.set)(grid->Row() == 3 ? c.onRow3 : c.onRow1); });
  bind({"Kod", "Nazev"});
  show();
  for (int row : {1, 3, 1}) {
    SCOPED_TRACE(row);
    clickCell(row, 1);
    ASSERT_EQ(grid->Row(), row);
    ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
    const RowButtons want = row == 3 ? c.row3 : c.row1;
    EXPECT_EQ(grid->cmdAdd()->isEnabled(), want.add);
    EXPECT_EQ(grid->cmdDel()->isEnabled(), want.del);
    EXPECT_EQ(grid->cmdEdit()->isEnabled(), want.edit);
    clickDisabledRowButtons(*grid);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Properties, ButtonsFollow,
    ::testing::Values(
        PropertyCase{"EnableDel", &FlgEdit::setEnableDel, true, false, {true, true, false}, {true, false, false}},
        PropertyCase{"RowMode", &FlgEdit::setRowMode, false, true, {true, true, false}, {true, true, true}},
        PropertyCase{
            "EnableButtons", &FlgEdit::setEnableButtons, false, true, {false, false, false}, {true, true, false}}),
    [](const ::testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.what); });

TEST_F(ButtonsTest, TheRowLockFollowsABooleanField) {
  bind({"Kod", "Nazev", "Aktivni"});
  show();
  grid->RowLockData(QStringLiteral("Aktivni"));
  grid->MoveRowCol(1, 2);
  EXPECT_TRUE(grid->RowLock());  // A1 is active
  EXPECT_FALSE(grid->cmdDel()->isEnabled());
  typeInGrid(QStringLiteral("x"));
  EXPECT_FALSE(grid->Editing());  // a locked row is not edited
  grid->MoveRowCol(2, 2);
  EXPECT_FALSE(grid->RowLock());
  EXPECT_TRUE(grid->cmdDel()->isEnabled());
  grid->RowLockData(QStringLiteral("Nazev"));  // a text field locks nothing
  grid->MoveRowCol(1, 2);
  EXPECT_FALSE(grid->RowLock());
}

TEST_F(ButtonsTest, AMarkedRowShowsRedWhileTheRowHasAnError) {
  bind({"Kod", "Nazev"});
  grid->MoveRowCol(2, 2);
  grid->MarkRow(false);
  grid->setError(1);
  grid->MarkRow(true);
  EXPECT_EQ(grid->flg()->BackColorSel, QColor(255, 0, 0));
  EXPECT_EQ(grid->flg()->ForeColorSel, QColor(255, 255, 255));
  grid->MarkRow(false);
  grid->setError(0);
  grid->setMarkBack(0x00FFCC99);
  grid->MarkRow(true);
  EXPECT_EQ(grid->flg()->BackColorSel, vbColor(0x00FFCC99));
}

TEST_F(ButtonsTest, MaxRowsLimitsTheAddButton) {
  grid->setMaxRows(5);
  bind({"Kod"});
  show();
  EXPECT_TRUE(grid->cmdAdd()->isEnabled());  // 4 data rows
  press(grid->cmdAdd());
  EXPECT_EQ(grid->Rows(), 5);
  EXPECT_FALSE(grid->cmdAdd()->isEnabled());
}

}  // namespace
}  // namespace gridtest
