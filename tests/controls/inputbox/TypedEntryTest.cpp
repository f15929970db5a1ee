// The typed-entry engine: a start state (text, caret, selection) and a key script give the
// text field's text and caret, with the refusal beeps, input errors and focus moves.
#include <gtest/gtest.h>

#include "tests/controls/inputbox/BoxTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace tamb;

const QString NB(QChar(0x00A0));

// One scripted entry: type, format and stored start value, the selection set once the focus has
// arrived, the key script, and the expected text, caret and events. The trailing fields have
// defaults, so most cases give only the first ten.
struct EntryCase {
  const char* name;
  int type;
  const char* format;
  const char* start;  // stored value set before the focus arrives
  int selStart;
  int selLength;
  const char* script;
  QString text;        // the text field afterwards
  int caret;           // -1: not checked
  const char* events;  // beeps, errors and focus moves, comma-separated
  // In the "max length" case, 3 lets the field hold three characters and refuses a fourth.
  int maxLength = 0;
  // Which part of a number is checked against the format. clNone drops the decimal check, so
  // "1,2345" passes under "0.00".
  int controlLength = clDecimalPart;
  // When the field fills, the box moves on and records "tab".
  bool autoTab = false;
  // False makes a yes/no box refuse to be emptied by Delete.
  bool enableEmpty = true;
  // The text the host hands over when the script pastes.
  const char* clipboard = "";
  // Passed as FormatTisOddel; the case pasting "1 234,5" sets it to a blank and gets "1234,5".
  const char* tisOddel = "";
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class TypedEntry : public ::testing::TestWithParam<EntryCase> {};

// The value is stored first, then FocusEnter and TextFieldGotFocus are called in that order before
// the selection is placed. The events are cleared so only the script's own beeps, errors and focus
// moves are compared. The final check holds cEditText equal to the field's text after every
// script.
TEST_P(TypedEntry, GivesTextCaretAndSignals) {
  const EntryCase& c = GetParam();
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.InputType = c.type;
  p.FormatStr = QString::fromUtf8(c.format);
  p.Messages = false;
  p.MaxLength = c.maxLength;
  p.ControlLength = c.controlLength;
  p.AutoTab = c.autoTab;
  p.EnableEmpty = c.enableEmpty;
  p.FormatTisOddel = QString::fromUtf8(c.tisOddel);
  box.configure(p);
  box.setValue(QString::fromUtf8(c.start));
  box.FocusEnter();
  box.TextFieldGotFocus();
  box.setSelection(c.selStart, c.selLength);
  host.events.clear();
  host.clipboard = QString::fromUtf8(c.clipboard);
  // Names in braces such as {Back} or {C-V} stand for keys; every other character of the script is
  // typed.
  boxtest::type(box, QString::fromUtf8(c.script));
  EXPECT_EQ(box.field().text, c.text);
  if (c.caret >= 0) {
    EXPECT_EQ(box.field().selStart, c.caret);
  }
  EXPECT_EQ(host.events.join(QLatin1Char(',')), QString::fromUtf8(c.events));
  EXPECT_EQ(box.cEditText(), box.field().text);
}

// A sign is taken only as the first character, and '.' is typed as the decimal comma. The format's
// decimals bound the decimal part: "0.00" refuses a third decimal with a beep and error 8, and an
// empty format allows none, so "1,5" stops at "1,". With clBoth, "000" refuses a fourth integer
// digit with error 9. A paste containing a letter is refused whole.
INSTANTIATE_TEST_SUITE_P(
    Number, TypedEntry,
    ::testing::Values(EntryCase{"sign then digit", itNum, "#,##0.00", "", 0, 0, "-5", "-5", 2, ""},
                      EntryCase{"second sign", itNum, "#,##0.00", "", 0, 0, "-5-", "-5", 2, "beep"},
                      EntryCase{"plus after digit", itNum, "#,##0.00", "", 0, 0, "5+", "5", 1, "beep"},
                      EntryCase{"minus after digit", itNum, "#,##0.00", "", 0, 0, "5-", "5", 1, "beep"},
                      EntryCase{"digit before sign", itNum, "", "-5", 0, 0, "1", "-5", 0, "beep"},
                      EntryCase{"point is the decimal comma", itNum, "#,##0.00", "", 0, 0, "1.5", "1,5", 3, ""},
                      EntryCase{"second separator", itNum, "#,##0.00", "", 0, 0, "1,5.", "1,5", 3, "beep"},
                      EntryCase{"third decimal", itNum, "0.00", "", 0, 0, "1,234", "1,23", 4, "beep,error 8"},
                      EntryCase{"no decimal check", itNum, "0.00", "", 0, 0, "1,2345", "1,2345", 6, "", 0, clNone},
                      EntryCase{"empty format has no decimals", itNum, "", "", 0, 0, "1,5", "1,", 2, "beep,error 8"},
                      EntryCase{"integer places", itNum, "000", "", 0, 0, "1234", "123", 3, "beep,error 9", 0, clBoth},
                      EntryCase{"auto tab when full", itNum, "000", "", 0, 0, "123", "123", 3, "tab", 0, clIntegerPart,
                                true},
                      EntryCase{"letter refused", itNum, "", "", 0, 0, "a", "", 0, "beep"},
                      EntryCase{"blank refused", itNum, "", "", 0, 0, " ", "", 0, "beep"},
                      EntryCase{"backspace", itNum, "", "123", 1, 0, "{Back}", "23", 0, ""},
                      EntryCase{"delete", itNum, "", "123", 1, 0, "{Del}", "13", 1, ""},
                      EntryCase{"ctrl+y empties", itNum, "", "123", 1, 0, "{C-Y}", "", 0, ""},
                      EntryCase{"paste with thousands", itNum, "#,##0.00", "", 0, 0, "{C-V}", "1234,5", 6, "", 0,
                                clDecimalPart, false, true, "1 234,5", " "},
                      EntryCase{"paste a letter", itNum, "#,##0.00", "", 0, 0, "{C-V}", "", 0, "beep", 0, clDecimalPart,
                                false, true, "12a"},
                      EntryCase{"cut", itNum, "", "1234", 1, 2, "{C-X}", "14", 1, ""}));

// The field always shows the mask "  .  .    ", with blanks in the empty places. A separator typed
// after one digit jumps to the next part, e.g. "3." leaves "3 ." with the caret at 3. Typing
// "3102" stops at "31.0" with a beep, because the month 02 cannot hold day 31. A paste must fit at
// the caret: "01-02" changes nothing silently, while "1234" and "31.02" beep. With "yyyy-mm-dd"
// the year is filled first, yet the field still shows dots.
INSTANTIATE_TEST_SUITE_P(
    Date, TypedEntry,
    ::testing::Values(
        EntryCase{"partial date refused", itDate, "", "", 0, 0, "3102", "31.0 .    ", 4, "beep"},
        EntryCase{"separator jumps", itDate, "", "", 0, 0, "3.", "3 .  .    ", 3, ""},
        EntryCase{"date typed with its separators", itDate, "", "", 0, 0, "12.12.2026", "12.12.2026", 10, ""},
        EntryCase{"separator behind a separator stays", itDate, "", "", 0, 0, "1..", "1 .  .    ", 3, ""},
        EntryCase{"whole date", itDate, "", "", 0, 0, "01022005", "01.02.2005", 10, ""},
        EntryCase{"letter refused", itDate, "", "", 0, 0, "x", "  .  .    ", 0, "beep"},
        EntryCase{"delete in the day", itDate, "", "12.05.2004", 0, 1, "{Del}", "2 .05.2004", 0, ""},
        EntryCase{"backspace over the separator", itDate, "", "12.05.2004", 3, 1, "{Back}", "1 .05.2004", 1, ""},
        EntryCase{"ctrl+y gives the mask", itDate, "", "12.05.2004", 3, 1, "{C-Y}", "  .  .    ", 0, ""},
        EntryCase{"paste a date", itDate, "", "", 0, 0, "{C-V}", "01.02.2005", 10, "", 0, clDecimalPart, false, true,
                  "01.02.2005"},
        EntryCase{"paste other characters", itDate, "", "", 0, 0, "{C-V}", "  .  .    ", 0, "", 0, clDecimalPart, false,
                  true, "01-02"},
        EntryCase{"paste digits over a separator", itDate, "", "", 0, 0, "{C-V}", "  .  .    ", 0, "beep", 0,
                  clDecimalPart, false, true, "1234"},
        EntryCase{"paste a year into its place", itDate, "", "", 6, 0, "{C-V}", "  .  .2004", 10, "", 0, clDecimalPart,
                  false, true, "2004"},
        EntryCase{"paste an impossible day", itDate, "", "", 0, 0, "{C-V}", "  .  .    ", 0, "beep", 0, clDecimalPart,
                  false, true, "31.02"},
        EntryCase{"auto tab at the end", itDate, "", "", 0, 0, "01022005", "01.02.2005", 10, "tab", 0, clDecimalPart,
                  true},
        EntryCase{"own layout", itDate, "yyyy-mm-dd", "", 0, 0, "20040229", "2004.02.29", 10, ""}));

// Format "1>" makes the first letter capital and the rest small, so "pRAHA" becomes "Praha". A max
// length of 3 refuses a fourth character with a beep and error 14, and a paste that would pass it
// is refused whole. Backspace at the start and F1 change nothing, and Enter moves on without
// touching the text.
INSTANTIATE_TEST_SUITE_P(
    Text, TypedEntry,
    ::testing::Values(
        EntryCase{"typed", itAlfaNum, "", "", 0, 0, "abc", "abc", 3, ""},
        EntryCase{"max length", itAlfaNum, "", "abc", 3, 0, "d", "abc", 3, "beep,error 14", 3},
        EntryCase{"selection replaced", itAlfaNum, "", "abc", 0, 3, "x", "x", 1, "", 3},
        EntryCase{"auto tab at max length", itAlfaNum, "", "", 0, 0, "ab", "ab", 2, "tab", 2, clDecimalPart, true},
        EntryCase{"capitalised", itAlfaNum, "1>", "", 0, 0, "pRAHA", "Praha", 5, ""},
        EntryCase{"backspace", itAlfaNum, "", "abc", 1, 0, "{Back}", "bc", 0, ""},
        EntryCase{"backspace at start", itAlfaNum, "", "abc", 0, 0, "{Back}", "abc", 0, ""},
        EntryCase{"delete", itAlfaNum, "", "abc", 1, 0, "{Del}", "ac", 1, ""},
        EntryCase{"home and end", itAlfaNum, "", "abc", 1, 0, "{End}x{Home}y", "yabcx", 1, ""},
        EntryCase{"control character", itAlfaNum, "", "", 0, 0, "\x07", "", 0, "beep"},
        EntryCase{"f1 does nothing", itAlfaNum, "", "abc", 1, 0, "{F1}", "abc", 1, ""},
        EntryCase{"paste", itAlfaNum, "", "ad", 1, 0, "{C-V}", "abcd", 3, "", 0, clDecimalPart, false, true, "bc"},
        EntryCase{"paste too long", itAlfaNum, "", "ad", 1, 0, "{C-V}", "ad", 1, "beep", 3, clDecimalPart, false, true,
                  "bc"},
        // A one-line field takes the clipboard's first line; other control characters are refused.
        EntryCase{"paste two lines", itAlfaNum, "", "ad", 1, 0, "{C-V}", "abcd", 3, "", 0, clDecimalPart, false, true,
                  "bc\r\nxy"},
        EntryCase{"paste a tab", itAlfaNum, "", "ad", 1, 0, "{C-V}", "ad", 1, "beep", 0, clDecimalPart, false, true,
                  "b\tc"},
        EntryCase{"enter moves on", itAlfaNum, "", "abc", 1, 0, "{Enter}", "abc", 1, "tab"}));

// The field shows one of the two texts with the caret at 0, and a typed letter picks one of them.
// From stored "0", an unknown letter beeps and leaves the text it showed. Delete and Ctrl+Y empty
// the box unless empty values are off.
INSTANTIATE_TEST_SUITE_P(YesNo, TypedEntry,
                         ::testing::Values(EntryCase{"a is yes", itBool, "", "", 0, 0, "a", "ANO", 0, ""},
                                           EntryCase{"N is no", itBool, "", "", 0, 0, "N", "NE", 0, ""},
                                           EntryCase{"other letter", itBool, "", "0", 0, 0, "x", "NE", 0, "beep"},
                                           EntryCase{"delete empties", itBool, "", "A", 0, 0, "{Del}", "", 0, ""},
                                           EntryCase{"delete refused", itBool, "", "A", 0, 0, "{Del}", "ANO", 0, "beep",
                                                     0, clDecimalPart, false, false},
                                           EntryCase{"ctrl+y as delete", itBool, "", "A", 0, 0, "{C-Y}", "", 0, ""}));

// With aaAllTab each arrow is reported with its key code (37 to 40). Left and Up then move the
// focus back ("shifttab"), and Right and Down move it forward. The first Right tabs even with the
// caret at the start, and End records nothing.
TEST(TypedEntryFlow, ArrowKeysMoveTheFocusByArrowAction) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.ArrowAction = aaAllTab;
  box.configure(p);
  box.setValue(QStringLiteral("ab"));
  box.TextFieldGotFocus();
  box.setSelection(0, 0);
  host.events.clear();
  boxtest::type(box, QStringLiteral("{Left}{Right}{End}{Right}{Up}{Down}"));
  EXPECT_EQ(host.events.join(QLatin1Char(',')),
            QStringLiteral("arrow 37,shifttab,arrow 39,tab,arrow 38,shifttab,arrow 40,tab"));
}

// {Shift} sets the anchor at the caret, and shifted arrows move the other end of the selection.
// From 2, Right twice then Left leaves 2..3; Left twice then Right leaves 1..2, which selects "b".
TEST(TypedEntryFlow, ShiftArrowsGrowAndShrinkFromTheAnchor) {
  FTextBoxCore box;
  box.configure(FTextBoxProperties{});
  box.setValue(QStringLiteral("abcd"));
  box.TextFieldGotFocus();
  box.setSelection(2, 0);
  boxtest::type(box, QStringLiteral("{Shift}{S-Right}{S-Right}{S-Left}"));
  EXPECT_EQ(box.field().selStart, 2);
  EXPECT_EQ(box.field().selLength, 1);
  box.setSelection(2, 0);
  boxtest::type(box, QStringLiteral("{Shift}{S-Left}{S-Left}{S-Right}"));
  EXPECT_EQ(box.field().selStart, 1);
  EXPECT_EQ(box.field().selLength, 1);
  EXPECT_EQ(box.SelText(), QStringLiteral("b"));
}

// With aaNoneTab each arrow is reported but no focus move follows.
TEST(TypedEntryFlow, NoArrowActionDropsTheKey) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.ArrowAction = aaNoneTab;
  box.configure(p);
  box.TextFieldGotFocus();
  boxtest::type(box, QStringLiteral("{Up}{Down}"));
  EXPECT_EQ(host.events.join(QLatin1Char(',')), QStringLiteral("arrow 38,arrow 40"));
}

// Enter clears from the caret to the end while keeping the mask: caret 3 in "12.05.2004" gives
// "12.  .    ", then the focus moves on.
TEST(TypedEntryFlow, EnterClearsTheRestOfADate) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.InputType = itDate;
  p.EnterAction = eaClearRest;
  box.configure(p);
  box.setValue(QStringLiteral("12.05.2004"));
  box.TextFieldGotFocus();
  box.setSelection(3, 0);
  host.events.clear();
  boxtest::type(box, QStringLiteral("{Enter}"));
  EXPECT_EQ(box.field().text, QStringLiteral("12.  .    "));
  EXPECT_EQ(host.events, QStringList{QStringLiteral("tab")});
}

// In text, eaClearRest cuts the text at the caret ("abcdef" at 3 gives "abc") and moves on. After
// switching to eaDefault, Enter at the start leaves the text and records no event here.
TEST(TypedEntryFlow, EnterClearsTheRestOfAText) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.EnterAction = eaClearRest;
  box.configure(p);
  box.setValue(QStringLiteral("abcdef"));
  box.TextFieldGotFocus();
  box.setSelection(3, 0);
  host.events.clear();
  boxtest::type(box, QStringLiteral("{Enter}"));
  EXPECT_EQ(box.field().text, QStringLiteral("abc"));
  EXPECT_EQ(host.events, QStringList{QStringLiteral("tab")});
  box.setEnterAction(eaDefault);
  host.events.clear();
  boxtest::type(box, QStringLiteral("{Home}{Enter}"));
  EXPECT_EQ(box.field().text, QStringLiteral("abc"));
  EXPECT_TRUE(host.events.isEmpty());
}

// setInsertToggle is static and read when the field gets the focus, so it is switched on just for
// TextFieldGotFocus and off right after. In overtype, MouseDown selects the character at the
// caret, and a typed 'x' replaces 'a' and selects 'b'. Backspace then removes the 'x' before the
// selection.
TEST(TypedEntryFlow, OvertypeKeepsOneCharacterSelected) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  box.configure(FTextBoxProperties{});
  box.setValue(QStringLiteral("abc"));
  FTextBoxCore::setInsertToggle(true);
  box.TextFieldGotFocus();
  FTextBoxCore::setInsertToggle(false);
  box.setSelection(0, 0);
  box.MouseDown();
  EXPECT_EQ(box.field().selLength, 1);
  boxtest::type(box, QStringLiteral("x"));
  EXPECT_EQ(box.field().text, QStringLiteral("xbc"));
  EXPECT_EQ(box.field().selStart, 1);
  EXPECT_EQ(box.field().selLength, 1);
  boxtest::type(box, QStringLiteral("{Back}"));
  EXPECT_EQ(box.field().text, QStringLiteral("bc"));
}

// In dmLandable mode the box keeps its text, and each of the five edits in the script is refused
// with its own beep.
TEST(TypedEntryFlow, LandableRefusesEveryEdit) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.DisplayMode = dmLandable;
  box.configure(p);
  box.setValue(QStringLiteral("abc"));
  box.TextFieldGotFocus();
  box.setSelection(1, 0);
  boxtest::type(box, QStringLiteral("x{Del}{Back}{C-V}{C-X}"));
  EXPECT_EQ(box.field().text, QStringLiteral("abc"));
  EXPECT_EQ(host.count(QStringLiteral("beep")), 5);
}

// DoKeyPress runs a character through the typing filter: '7' is kept and 'x' is refused with a
// beep.
TEST(TypedEntryFlow, DoKeyPressPassesTheFilterWithoutKeyPressEvent) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.InputType = itNum;
  box.configure(p);
  box.TextFieldGotFocus();
  box.DoKeyPress('7');
  box.DoKeyPress('x');
  EXPECT_EQ(box.field().text, QStringLiteral("7"));
  EXPECT_EQ(host.events, QStringList{QStringLiteral("beep")});
}

// With SetList on, PageDown asks the host to show the list ("showlist") rather than editing the
// text.
TEST(TypedEntryFlow, PageDownOpensTheList) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p;
  p.SetList = true;
  box.configure(p);
  boxtest::type(box, QStringLiteral("{PgDn}"));
  EXPECT_EQ(host.events, QStringList{QStringLiteral("showlist")});
}

}  // namespace
