// A user clicks into a box and types: the click that brings the focus leaves the text as the
// focus made it (all selected, or the caret at the start of a date's mask), so the typed
// characters replace the shown value instead of extending it where the click landed. A box
// left shows no selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "controls/inputbox/FTextBox.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace tamb;

enum class At { Left, Middle, Right };

struct ClickCase {
  const char* name;
  char type;           // 'N' number, 'C' currency, 'D' date, 'A' text
  const char* format;  // the box's format
  const char* before;  // the value the box shows before the click ("" empty)
  bool selectText;
  At at;
  const char* typed;
  const char* stored;  // Value() after leaving the box
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

// Three boxes in a window: the one under test between two others.
class BoxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    first = new FTextBox(&window);
    box = new FTextBox(&window);
    next = new FTextBox(&window);
    for (FTextBox* b : {first, box, next}) layout->addWidget(b);
    window.resize(300, 120);
  }
  void show() {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(first->txtInput(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), first->txtInput());
  }
  static QPoint point(QLineEdit* edit, At at) {
    const int y = edit->height() / 2;
    switch (at) {
      case At::Left:
        return {2, y};
      case At::Middle:
        return {edit->width() / 2, y};
      default:
        return {edit->width() - 2, y};
    }
  }
  QWidget window;
  FTextBox* first = nullptr;
  FTextBox* box = nullptr;
  FTextBox* next = nullptr;
  SoundRecorder sound;
  // A refused digit shows the box's message; the cases type nothing that may be refused.
  ui::MsgBoxScript messages{ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK};
};

class ClickIntoBox : public BoxWindow, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickIntoBox, TypedTextReplacesTheShownValue) {
  const ClickCase& c = GetParam();
  FTextBoxProperties p;
  p.InputType = c.type == 'C' ? int(itNum) : int(c.type);
  p.FormatStr = QString::fromUtf8(c.format);
  p.SelectText = c.selectText;
  p.Alignment = c.type == 'N' || c.type == 'C' ? vbRightJustify : vbLeftJustify;
  box->configure(p);
  if (*c.before) box->setValue(QString::fromUtf8(c.before));
  ASSERT_NO_FATAL_FAILURE(show());

  QTest::mouseClick(box->txtInput(), Qt::LeftButton, Qt::NoModifier, point(box->txtInput(), c.at));
  ASSERT_EQ(QApplication::focusWidget(), box->txtInput());
  QTest::keyClicks(box->txtInput(), QString::fromUtf8(c.typed));
  QTest::mouseClick(next->txtInput(), Qt::LeftButton);

  EXPECT_EQ(box->Value(), QString::fromUtf8(c.stored));
  EXPECT_TRUE(sound.events().isEmpty()) << "a typed character was refused";
  EXPECT_TRUE(messages.boxes().isEmpty()) << messages.last().prompt.toStdString();
}

// The card's amounts are "# ### ##0.00" and its dates "dd/mm/yyyy"; the clock stands at
// 1 February 2026.
const ClickCase kClicks[] = {
    {"ZeroAmountLeft", 'C', "# ### ##0.00", "0", true, At::Left, "1250,5", "1250,50"},
    {"ZeroAmountMiddle", 'C', "# ### ##0.00", "0", true, At::Middle, "1250,5", "1250,50"},
    {"ZeroAmountRight", 'C', "# ### ##0.00", "0", true, At::Right, "1250,5", "1250,50"},
    {"AmountLeft", 'C', "# ### ##0.00", "1250", true, At::Left, "99", "99,00"},
    {"AmountRight", 'C', "# ### ##0.00", "1250", true, At::Right, "99", "99,00"},
    {"EmptyAmountMiddle", 'C', "# ### ##0.00", "", true, At::Middle, "7,25", "7,25"},
    {"NumberLeft", 'N', "", "40", true, At::Left, "230", "230"},
    {"NumberRight", 'N', "", "40", true, At::Right, "230", "230"},
    {"EmptyDateLeft", 'D', "dd/mm/yyyy", "", true, At::Left, "05032026", "05.03.2026"},
    {"EmptyDateMiddle", 'D', "dd/mm/yyyy", "", true, At::Middle, "05032026", "05.03.2026"},
    {"EmptyDateRight", 'D', "dd/mm/yyyy", "", true, At::Right, "05032026", "05.03.2026"},
    {"DateRight", 'D', "dd/mm/yyyy", "01.02.2026", true, At::Right, "15", "15.02.2026"},
    {"DateMiddleCaretAtStart", 'D', "dd/mm/yyyy", "01.02.2026", false, At::Middle, "2812", "28.12.2026"},
    {"EmptyDateRightCaretAtStart", 'D', "dd/mm/yyyy", "", false, At::Right, "1.3.", "01.03.2026"},
    {"TextLeft", 'A', "", "abc", true, At::Left, "xyz", "xyz"},
    {"TextRight", 'A', "", "abc", true, At::Right, "xyz", "xyz"},
    {"TextMiddleCaretAtStart", 'A', "", "abc", false, At::Middle, "x", "xabc"},
};

INSTANTIATE_TEST_SUITE_P(Boxes, ClickIntoBox, ::testing::ValuesIn(kClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the box has the focus, a click puts the caret where it lands, as in any text field.
TEST_F(BoxWindow, ASecondClickPlacesTheCaret) {
  FTextBoxProperties p;
  box->configure(p);
  box->setValue(QStringLiteral("abcdef"));
  ASSERT_NO_FATAL_FAILURE(show());
  QTest::mouseClick(box->txtInput(), Qt::LeftButton, Qt::NoModifier, point(box->txtInput(), At::Middle));
  EXPECT_EQ(box->txtInput()->selectedText(), QStringLiteral("abcdef"));
  QTest::mouseClick(box->txtInput(), Qt::LeftButton, Qt::NoModifier, point(box->txtInput(), At::Left), 300);
  QTest::keyClicks(box->txtInput(), QStringLiteral("x"));
  QTest::mouseClick(next->txtInput(), Qt::LeftButton);
  EXPECT_EQ(box->Value(), QStringLiteral("xabcdef"));
}

struct LeaveCase {
  const char* name;
  int type;
  const char* value;
  const char* typed;
  bool byTab;  // left by Tab, else by a click into the next box
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveBox : public BoxWindow, public ::testing::WithParamInterface<LeaveCase> {};

// Whatever was selected in the box while it had the focus is not shown once it is left.
TEST_P(LeaveBox, NoSelectionIsShownOnceLeft) {
  const LeaveCase& c = GetParam();
  FTextBoxProperties p;
  p.InputType = c.type;
  box->configure(p);
  if (*c.value) box->setValue(QString::fromUtf8(c.value));
  ASSERT_NO_FATAL_FAILURE(show());
  QTest::mouseClick(box->txtInput(), Qt::LeftButton);
  ASSERT_TRUE(box->txtInput()->hasSelectedText());
  QTest::keyClicks(box->txtInput(), QString::fromUtf8(c.typed));
  if (c.byTab)
    QTest::keyClick(box->txtInput(), Qt::Key_Tab);
  else
    QTest::mouseClick(next->txtInput(), Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), next->txtInput());
  EXPECT_FALSE(box->txtInput()->hasSelectedText()) << box->txtInput()->selectedText().toStdString();
}

const LeaveCase kLeaves[] = {
    {"TypedDateByClick", itDate, "", "0503", false},
    {"TypedDateByTab", itDate, "", "0503", true},
    {"UntouchedDateByClick", itDate, "01.02.2026", "", false},
    {"UntouchedTextByTab", itAlfaNum, "abc", "", true},
};

INSTANTIATE_TEST_SUITE_P(Boxes, LeaveBox, ::testing::ValuesIn(kLeaves),
                         [](const auto& info) { return std::string(info.param.name); });

// Czech letters arrive as X delivers them: the key of the letter's capital and the typed
// character as text (QTest::keyClicks cannot send letters outside Latin-1).
void typeLetters(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    const Qt::Key k = c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : Qt::Key(c.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Click, w, k, QString(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
  }
}

struct CaseCase {
  const char* format;
  const char* typed;
  const char* stored;
};

void PrintTo(const CaseCase& c, std::ostream* os) { *os << '"' << c.format << "\" " << c.typed; }

class LetterCase : public BoxWindow, public ::testing::WithParamInterface<CaseCase> {};

TEST_P(LetterCase, TypedLettersKeepOrTakeTheFormatsCase) {
  const CaseCase& c = GetParam();
  FTextBoxProperties p;
  p.FormatStr = QString::fromUtf8(c.format);
  box->configure(p);
  ASSERT_NO_FATAL_FAILURE(show());
  QTest::mouseClick(box->txtInput(), Qt::LeftButton);
  typeLetters(box->txtInput(), QString::fromUtf8(c.typed));
  QTest::mouseClick(next->txtInput(), Qt::LeftButton);
  EXPECT_EQ(box->Value(), QString::fromUtf8(c.stored));
  EXPECT_EQ(box->txtInput()->text(), QString::fromUtf8(c.stored));
}

INSTANTIATE_TEST_SUITE_P(Formats, LetterCase,
                         ::testing::Values(CaseCase{"", "ČŘŽŠ", "ČŘŽŠ"},
                                           CaseCase{"", "ĚŠčřŽÝÁÍÉÚŮĎŤŇ", "ĚŠčřŽÝÁÍÉÚŮĎŤŇ"},
                                           CaseCase{">", "čřžš", "ČŘŽŠ"}, CaseCase{">", "ČŘŽŠ", "ČŘŽŠ"},
                                           CaseCase{"<", "ČŘŽŠ", "čřžš"}, CaseCase{"1>", "řEKA", "Řeka"},
                                           CaseCase{"1>", "ČŘŽŠ", "Čřžš"}));
// Letters composed by a dead key (the caron, then the letter) arrive from the input method.
TEST_F(BoxWindow, ComposedCapitalsStayCapital) {
  ASSERT_NO_FATAL_FAILURE(show());
  QTest::mouseClick(box->txtInput(), Qt::LeftButton);
  for (const QChar c : QString::fromUtf8("ČŘžŠ")) {
    QInputMethodEvent composed;
    composed.setCommitString(QString(c));
    QApplication::sendEvent(box->txtInput(), &composed);
  }
  QTest::mouseClick(next->txtInput(), Qt::LeftButton);
  EXPECT_EQ(box->Value(), QString::fromUtf8("ČŘžŠ"));
}

}  // namespace
