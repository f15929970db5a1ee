// The widget over the core: keys reach the typing rules, the focus colour, Enter moving to
// the next field, validation keeping the focus, the read-only display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/inputbox/FTextBox.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace tamb;

void pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void key(QWidget* w, int k, const QString& text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, k, m, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, m, text);
  QApplication::sendEvent(w, &release);
}

void typeText(QWidget* w, const QString& s) {
  for (const QChar c : s) {
    int k = Qt::Key_unknown;
    if (c.isDigit())
      k = Qt::Key_0 + c.digitValue();
    else if (c.unicode() < 128 && c.isLetter())
      k = Qt::Key_A + (c.toUpper().unicode() - 'A');
    else if (c == QLatin1Char(','))
      k = Qt::Key_Comma;
    else if (c == QLatin1Char('-'))
      k = Qt::Key_Minus;
    key(w, k, QString(c));
  }
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    for (int i = 0; i < 3; ++i) {
      boxes[i] = new FTextBox(&window);
      boxes[i]->setObjectName(QStringLiteral("ftb%1").arg(i));
      layout->addWidget(boxes[i]);
    }
    button = new QPushButton(QStringLiteral("Storno"), &window);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    pump();
  }
  void focus(FTextBox* b) {
    b->txtInput()->setFocus(Qt::TabFocusReason);
    pump();
  }
  QWidget window;
  FTextBox* boxes[3] = {};
  QPushButton* button = nullptr;
  SoundRecorder sound;
};

// The window's menu shortcuts fire only when the focused widget leaves the key to them
// (the shortcut override): the box keeps its own editing keys.
TEST_F(Window, EditingKeysAreNotLeftToTheWindowsShortcuts) {
  focus(boxes[0]);
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    bool boxKeepsIt;
  };
  const Case cases[] = {
      {Qt::Key_V, Qt::ControlModifier, true}, {Qt::Key_X, Qt::ControlModifier, true},
      {Qt::Key_Delete, Qt::NoModifier, true}, {Qt::Key_Home, Qt::NoModifier, true},
      {Qt::Key_Return, Qt::NoModifier, true}, {Qt::Key_Left, Qt::NoModifier, true},
      {Qt::Key_F5, Qt::NoModifier, false},    {Qt::Key_N, Qt::ControlModifier, false},
  };
  for (const Case& c : cases) {
    QKeyEvent override(QEvent::ShortcutOverride, c.key, c.mods);
    override.ignore();
    QApplication::sendEvent(boxes[0]->txtInput(), &override);
    EXPECT_EQ(override.isAccepted(), c.boxKeepsIt) << "key " << c.key;
  }
}

TEST_F(Window, FocusColourWhileEditable) {
  focus(boxes[0]);
  ASSERT_EQ(QApplication::focusWidget(), boxes[0]->txtInput());
  EXPECT_EQ(boxes[0]->txtInput()->palette().color(QPalette::Base), QColor(129, 232, 250));
  focus(boxes[1]);
  EXPECT_NE(boxes[0]->txtInput()->palette().color(QPalette::Base), QColor(129, 232, 250));
}

TEST_F(Window, EnterMovesToTheNextField) {
  focus(boxes[0]);
  key(boxes[0]->txtInput(), Qt::Key_Return);
  pump();
  EXPECT_EQ(QApplication::focusWidget(), boxes[1]->txtInput());
  key(boxes[1]->txtInput(), Qt::Key_Up);
  pump();
  EXPECT_EQ(QApplication::focusWidget(), boxes[0]->txtInput());
}

TEST_F(Window, KeysGoThroughTheTypingRules) {
  FTextBoxProperties p;
  p.InputType = itNum;
  p.FormatStr = QStringLiteral("#,##0.00");
  boxes[0]->configure(p);
  boxes[0]->syncField();
  focus(boxes[0]);
  typeText(boxes[0]->txtInput(), QStringLiteral("12a"));
  EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("12"));
  EXPECT_EQ(sound.events(), QList<SoundRecorder::Event>{SoundRecorder::toneEvent(400, 150)});
  focus(boxes[1]);
  EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("12,00"));
  EXPECT_EQ(boxes[0]->Value(), QStringLiteral("12,00"));
}

TEST_F(Window, TheMiddleButtonPastesNothingPastTheTypingRules) {
  if (!QGuiApplication::clipboard()->supportsSelection()) GTEST_SKIP() << "no selection clipboard";
  FTextBoxProperties p;
  p.InputType = itNum;
  boxes[0]->configure(p);
  focus(boxes[0]);
  typeText(boxes[0]->txtInput(), QStringLiteral("12"));
  QGuiApplication::clipboard()->setText(QStringLiteral("abc"), QClipboard::Selection);
  QLineEdit* edit = boxes[0]->txtInput();
  const QPointF at(edit->width() / 2.0, edit->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::MiddleButton, Qt::MiddleButton,
                    Qt::NoModifier);
  QApplication::sendEvent(edit, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, edit->mapToGlobal(at), Qt::MiddleButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(edit, &release);
  pump();
  EXPECT_EQ(edit->text(), QStringLiteral("12"));
}

TEST_F(Window, PunctuationAndCzechLettersAreTyped) {
  FTextBoxProperties p;
  p.InputType = itNum;
  p.ControlLength = clNone;
  boxes[0]->configure(p);
  focus(boxes[0]);
  typeText(boxes[0]->txtInput(), QStringLiteral("-1,5"));
  EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("-1,5"));
  focus(boxes[1]);
  typeText(boxes[1]->txtInput(), QString::fromUtf8("řěa"));
  EXPECT_EQ(boxes[1]->txtInput()->text(), QString::fromUtf8("řěa"));
}

TEST_F(Window, FailedValidationKeepsTheFocus) {
  FTextBoxProperties p;
  p.EnableEmpty = false;
  p.Label = QStringLiteral("Název");
  boxes[0]->configure(p);
  ui::MsgBoxScript script{ui::vbOK};
  focus(boxes[0]);
  focus(boxes[1]);
  pump();
  EXPECT_EQ(QApplication::focusWidget(), boxes[0]->txtInput());
  ASSERT_EQ(script.boxes().size(), 1);
  EXPECT_EQ(script.last().prompt, QStringLiteral("Pole musí obsahovat nějakou hodnotu."));
  EXPECT_EQ(script.last().title, QStringLiteral("Název"));
  EXPECT_EQ(script.last().icon, ui::vbExclamation);
  // a button that does not cause validation lets the focus go
  button->setProperty("CausesValidation", false);
  button->setFocus(Qt::TabFocusReason);
  pump();
  EXPECT_EQ(QApplication::focusWidget(), button);
  EXPECT_EQ(script.boxes().size(), 1);
}

// A message box takes the focus from the box; while it is open the box is not left. The user
// then clicks into another box of the window: the window comes back with the focus there,
// never passing through the first box, and the first box is left all the same: it checks and
// reformats its value, raises its change event and drops the focus colour.
TEST_F(Window, LeftWhenTheFocusComesBackThroughAMessageBox) {
  FTextBoxProperties p;
  p.InputType = itNum;
  p.FormatStr = QStringLiteral("#,##0.00");
  boxes[0]->configure(p);
  int validated = 0, changed = 0;
  QObject::connect(boxes[0], &FTextBox::ValidateEx, [&](bool*) { ++validated; });
  QObject::connect(boxes[0], &FTextBox::ValueChanged, [&] { ++changed; });
  focus(boxes[0]);
  typeText(boxes[0]->txtInput(), QStringLiteral("12"));
  {
    QMessageBox message(QMessageBox::Warning, QStringLiteral("iZorv"), QStringLiteral("Upozornění"), QMessageBox::Ok,
                        &window);
    message.show();
    QApplication::setActiveWindow(&message);
    message.button(QMessageBox::Ok)->setFocus(Qt::ActiveWindowFocusReason);
    pump();
    ASSERT_EQ(QApplication::focusWidget(), message.button(QMessageBox::Ok));
    EXPECT_EQ(validated, 0);
    EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("12"));
    // the click lands in the second box of the window that is not active yet
    boxes[1]->txtInput()->setFocus(Qt::MouseFocusReason);
  }
  QApplication::setActiveWindow(&window);
  pump();
  ASSERT_EQ(QApplication::focusWidget(), boxes[1]->txtInput());
  EXPECT_EQ(validated, 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("12,00"));
  EXPECT_NE(boxes[0]->txtInput()->palette().color(QPalette::Base), QColor(129, 232, 250));
  EXPECT_EQ(boxes[1]->txtInput()->palette().color(QPalette::Base), QColor(129, 232, 250));
}

TEST_F(Window, OnlyTheLeftBoxValidatesWhenTheFocusComesBack) {
  FTextBoxProperties p;
  p.EnableEmpty = false;
  boxes[0]->configure(p);
  boxes[1]->configure(p);
  ui::MsgBoxScript script{ui::vbOK, ui::vbOK};
  focus(boxes[0]);
  focus(boxes[1]);
  pump();
  EXPECT_EQ(QApplication::focusWidget(), boxes[0]->txtInput());
  EXPECT_EQ(script.boxes().size(), 1);
}

TEST_F(Window, ReadOnlyDisplayUsesTheLabel) {
  FTextBoxProperties p;
  p.VisibleByLbl = true;
  boxes[2]->configure(p);
  boxes[2]->setValue(QStringLiteral("ab  "));
  boxes[2]->setAlfaNumTrim(atNone);
  boxes[2]->setValue(QStringLiteral("ab  "));
  boxes[2]->setDisplayMode(dmVisible);
  boxes[2]->syncField();
  EXPECT_TRUE(boxes[2]->lblVis()->isVisible());
  EXPECT_FALSE(boxes[2]->txtInput()->isEnabled());
  EXPECT_EQ(boxes[2]->lblVis()->text(), QStringLiteral("ab") + QString(2, QChar(0x00A0)));
  boxes[2]->setDisplayMode(dmInvisible);
  EXPECT_FALSE(boxes[2]->isVisible());
  boxes[2]->setDisplayMode(dmChangeable);
  EXPECT_TRUE(boxes[2]->isVisible());
  EXPECT_TRUE(boxes[2]->txtInput()->isEnabled());
}

TEST_F(Window, ValueSetFromCodeIsShown) {
  int changes = 0;
  QObject::connect(boxes[0], &FTextBox::Change, [&] { ++changes; });
  boxes[0]->setValue(QStringLiteral("abc"));
  EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("abc"));
  EXPECT_EQ(changes, 1);
  boxes[0]->Clear();
  EXPECT_EQ(boxes[0]->txtInput()->text(), QString());
  boxes[0]->setInputType(itDate);
  EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("  .  .    "));
}

TEST_F(Window, GroupIsTheBoxesOfTheWindowWithTheSameGroup) {
  boxes[1]->setGroup(1);
  boxes[0]->setValue(QStringLiteral("a"));
  boxes[1]->setValue(QStringLiteral("b"));
  boxes[2]->ClearAll();
  EXPECT_EQ(boxes[0]->Value(), QString());
  EXPECT_EQ(boxes[1]->Value(), QStringLiteral("b"));
}

TEST_F(Window, ListOpensUnderTheBoxAndTakesTheChosenRow) {
  FTextBoxProperties p;
  p.SetList = true;
  p.TextCol = 1;
  boxes[0]->configure(p);
  boxes[0]->AddItem(QStringLiteral("1\tPraha"));
  boxes[0]->AddItem(QStringLiteral("2\tBrno"));
  boxes[0]->InitList();
  int sel = 0;
  QObject::connect(boxes[0], &FTextBox::ListSel, [&] { ++sel; });
  focus(boxes[0]);
  QPoint listAt;
  QTimer::singleShot(0, [&] {
    FTextBoxListWindow* w = boxes[0]->listWindow();
    ASSERT_TRUE(w && w->isVisible());
    listAt = w->pos();
    key(w->lstList(), Qt::Key_Down);
    key(w->lstList(), Qt::Key_Return);
  });
  key(boxes[0]->txtInput(), Qt::Key_PageDown);
  pump();
  EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("Brno"));
  EXPECT_EQ(boxes[0]->Value(), QStringLiteral("2"));
  EXPECT_EQ(sel, 1);
  EXPECT_GE(listAt.y(), boxes[0]->mapToGlobal(QPoint(0, 0)).y() + boxes[0]->height() - 1);  // below the box
  // Esc closes without a choice
  QTimer::singleShot(0, [&] { key(boxes[0]->listWindow()->lstList(), Qt::Key_Escape); });
  key(boxes[0]->txtInput(), Qt::Key_PageDown);
  pump();
  EXPECT_EQ(boxes[0]->Value(), QStringLiteral("2"));
  EXPECT_EQ(sel, 1);
}

// The keys a user presses in the open list reach it as the window system delivers them (to
// the list window, not to a chosen child): the arrows move the current row before Enter.
TEST_F(Window, ArrowKeysMoveInTheOpenListBeforeEnterTakesTheRow) {
  FTextBoxProperties p;
  p.SetList = true;
  p.TextCol = 1;
  boxes[0]->configure(p);
  for (const char* item : {"1\tPraha", "2\tBrno", "3\tOstrava"}) boxes[0]->AddItem(QString::fromUtf8(item));
  boxes[0]->InitList();
  focus(boxes[0]);
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup && popup->windowHandle());
    QTest::keyClick(popup->windowHandle(), Qt::Key_Down);
    QTest::keyClick(popup->windowHandle(), Qt::Key_Down);
    QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
  });
  key(boxes[0]->txtInput(), Qt::Key_PageDown);
  pump();
  EXPECT_EQ(boxes[0]->txtInput()->text(), QStringLiteral("Ostrava"));
  EXPECT_EQ(boxes[0]->Value(), QStringLiteral("3"));
}

// The list is sized when it is shown, not when it was filled: at least as wide as the box is
// then (the window grew after the rows were loaded), and as high as whole rows: every row
// when they fit, else as many whole rows as fit with the scroll bar beside them; a row wider
// than the list leaves room for the horizontal scroll bar below the last row.
TEST_F(Window, ListSizedWhenShownToWholeRows) {
  struct Case {
    int rows;
    int textLength;
    bool verticalBar;
    bool horizontalBar;
  };
  for (const Case c : {Case{3, 10, false, false}, Case{60, 10, true, false}, Case{3, 400, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.textLength);
    FTextBoxProperties p;
    p.SetList = true;
    boxes[0]->configure(p);
    window.resize(200, window.height());
    pump();
    for (int r = 1; r <= c.rows; ++r)
      boxes[0]->AddItem(QString::number(r).leftJustified(c.textLength, QLatin1Char('x')));
    boxes[0]->InitList();
    window.resize(500, window.height());
    pump();
    focus(boxes[0]);
    QSize listSize;
    int viewportHeight = 0, viewportWidth = 0, rowHeight = 0, lastRowBottom = 0, rowRight = 0;
    bool verticalBar = false, horizontalBar = false;
    QTimer::singleShot(0, [&] {
      FTextBoxListWindow* w = boxes[0]->listWindow();
      ASSERT_TRUE(w && w->isVisible());
      pump();
      QTableWidget* list = w->lstList();
      listSize = w->size();
      viewportHeight = list->viewport()->height();
      viewportWidth = list->viewport()->width();
      rowHeight = list->rowHeight(0);
      verticalBar = list->verticalScrollBar()->isVisible();
      horizontalBar = list->horizontalScrollBar()->isVisible();
      list->scrollToTop();
      const QModelIndex last = list->model()->index(std::min(c.rows, viewportHeight / std::max(rowHeight, 1)) - 1, 0);
      lastRowBottom = list->visualRect(last).bottom();
      rowRight = list->visualRect(list->model()->index(0, 0)).right();
      key(list, Qt::Key_Escape);
    });
    key(boxes[0]->txtInput(), Qt::Key_PageDown);
    pump();
    EXPECT_GE(listSize.width(), boxes[0]->width());
    EXPECT_GE(rowHeight, boxes[0]->fontMetrics().height());
    ASSERT_GT(rowHeight, 0);
    EXPECT_EQ(viewportHeight % rowHeight, 0) << "a row cut at the bottom: " << viewportHeight << " / " << rowHeight;
    EXPECT_LT(lastRowBottom, viewportHeight);
    EXPECT_EQ(verticalBar, c.verticalBar);
    EXPECT_EQ(horizontalBar, c.horizontalBar);
    if (!c.verticalBar) {
      EXPECT_EQ(viewportHeight, c.rows * rowHeight);
    } else {
      EXPECT_LE(listSize.height(), boxes[0]->screen()->geometry().height() / 3 + rowHeight);
    }
    if (!c.horizontalBar) {
      EXPECT_GE(rowRight + 1, viewportWidth) << "the row is marked across the list";
    }
  }
}

// Placed in a row of a layout beside a label, a box is as tall as its text needs.
TEST(FTextBoxInLayout, TallEnoughForItsText) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->addWidget(new QLabel(QStringLiteral("IP adresa serveru"), &row));
  auto* box = new FTextBox(&row);
  layout->addWidget(box);
  row.show();
  pump();
  EXPECT_GE(box->txtInput()->height(), box->txtInput()->fontMetrics().height());
}

}  // namespace

namespace {

// The darkest pixel inside a box's frame.
int darkestInside(FTextBox* box) {
  const QImage image = box->grab(box->contentsRect()).toImage();
  int least = 255;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
  return least;
}

// A read-only box shown by its label shows its value in the box's text colour, as readable
// as an editable box's text, whether the box was made read-only before or after its value.
TEST_F(Window, ReadOnlyValueShownByTheLabelIsNotGreyedOut) {
  for (const bool modeFirst : {true, false}) {
    SCOPED_TRACE(modeFirst ? "read-only, then the value" : "the value, then read-only");
    FTextBoxProperties p;
    p.VisibleByLbl = true;
    p.DisplayMode = modeFirst ? dmVisible : dmChangeable;
    boxes[1]->configure(p);
    boxes[1]->setValue(QStringLiteral("Číslo 42"));
    if (!modeFirst) boxes[1]->setDisplayMode(dmVisible);
    boxes[2]->configure(FTextBoxProperties());
    boxes[2]->setValue(QStringLiteral("Číslo 42"));
    pump();
    EXPECT_FALSE(boxes[1]->isEnabled());
    EXPECT_LE(darkestInside(boxes[1]), darkestInside(boxes[2]) + 40);
  }
}

}  // namespace
