// The grid's own message boxes: while one is open the grid's checks do not run again, and
// commands that arrive meanwhile wait for the user's answer instead of stacking more boxes.

#include <QLineEdit>
#include <QPushButton>

#include "tests/controls/grid/GridFixture.h"

#include <QtTest/QTest>

namespace gridtest {
namespace {

class MessageBoxTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    elsewhere = std::make_unique<QLineEdit>();
    QObject::connect(grid, &FlgEdit::RowAdd,
                     [this] { rs->field(QStringLiteral("Kod")).setValue(QStringLiteral("E5")); });
  }
  void TearDown() override {
    elsewhere.reset();
    GridTest::TearDown();
  }
  // Behaves as a real box does: it takes the focus into a window of its own and runs the
  // event loop until the user answers; then the focus goes back where it was.
  void boxesTakeTheFocus(ui::MsgBoxScript& boxes) {
    boxes.onBox = [this](const ui::MsgBoxRecord& r) {
      shown << r.prompt;
      QWidget* before = QApplication::focusWidget();
      elsewhere->show();
      QApplication::setActiveWindow(elsewhere.get());
      elsewhere->setFocus(Qt::ActiveWindowFocusReason);
      for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      elsewhere->hide();
      QApplication::setActiveWindow(window.get());
      if (before) before->setFocus(Qt::ActiveWindowFocusReason);
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
  }
  void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  std::unique_ptr<QLineEdit> elsewhere;
  QStringList shown;
};

TEST_F(MessageBoxTest, AnEmptyRequiredCellIsToldOnceWhenTheRowIsLeft) {
  bind({"Kod", "Nazev"});
  grid->FlgColumns()(QStringLiteral("Nazev"))->setEmptyEnable(false);
  grid->FlgColumns()(QStringLiteral("Nazev"))->setTitle(QStringLiteral("Název zařízení"));
  show();
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  boxesTakeTheFocus(boxes);
  ASSERT_TRUE(grid->AddRow());
  events.clear();
  // Another row clicked: the row cannot be saved, one box tells why.
  grid->MoveRowCol(2, 1);
  EXPECT_EQ(shown, QStringList{QStringLiteral("Položka  'Název zařízení' musí být vyplněna")});
  EXPECT_EQ(grid->Row(), 5);
  EXPECT_EQ(events, (QStringList{"LeaveCell", "EnterCell"}));
  EXPECT_TRUE(grid->flg()->hasFocus());
  // The host's confirm command saves the row first: again one box.
  shown.clear();
  EXPECT_FALSE(grid->UpdateRow());
  EXPECT_EQ(shown.size(), 1);
  // After the box the grid checks again when the focus really leaves it for another control
  // of its window (a box or another window is no leaving).
  shown.clear();
  boxes.answer(ui::vbOK);
  auto* next = new QLineEdit(window.get());
  next->show();
  next->setFocus(Qt::TabFocusReason);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(shown.size(), 1);
}

TEST_F(MessageBoxTest, ARefusedCellValueStopsTheRowButtons) {
  bind({"Kod", "Nazev"});
  grid->FlgColumns()(QStringLiteral("Kod"))->setEmptyEnable(false);
  show();
  bool refuseDeletion = false;
  QObject::connect(grid, &FlgEdit::ForceUpdate, [&](bool* ok, int* typ) {
    if (*typ != usDelete) return;
    ui::MsgBox(QStringLiteral("Kód nelze zrušit."), ui::vbExclamation);
    *ok = false;
    refuseDeletion = true;
  });
  ui::MsgBoxScript boxes{ui::vbOK};
  boxesTakeTheFocus(boxes);
  grid->MoveRowCol(1, 1);
  key(grid->flg(), Qt::Key_Return);
  ASSERT_TRUE(grid->Editing());
  grid->ftb()->txtInput()->selectAll();
  key(grid->ftb()->txtInput(), Qt::Key_Delete);
  click(grid->cmdDel());
  // One box, the editor's; the deletion never starts and the edit stays open.
  EXPECT_EQ(shown, QStringList{QStringLiteral("Pole musí obsahovat nějakou hodnotu.")});
  EXPECT_FALSE(refuseDeletion);
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_TRUE(grid->Editing());
  // With a valid value the button acts: one box again, the host's refusal.
  shown.clear();
  boxes.answer(ui::vbOK);
  typeInEditor(QStringLiteral("A1"));
  click(grid->cmdDel());
  EXPECT_EQ(shown, QStringList{QStringLiteral("Kód nelze zrušit.")});
  EXPECT_TRUE(refuseDeletion);
  EXPECT_EQ(grid->Rows(), 4);
}

}  // namespace
}  // namespace gridtest
