// Stored value, value views, change tracking, output check and validation of the input box.
#include <gtest/gtest.h>

#include "platform/vbrt/Regional.h"
#include "tests/controls/inputbox/BoxTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace tamb;
using vb::Variant;

// No-break space; the "number" case expects it as the group separator in FormValue, so a plain
// space there would not match.
const QString NB(QChar(0x00A0));

// Every box in these tests is labelled "Pole". That label is what follows " | " in each recorded
// message event, so the expected message strings depend on it.
FTextBoxProperties props(int type, const QString& format = QString()) {
  FTextBoxProperties p;
  p.InputType = type;
  p.FormatStr = format;
  p.Label = QStringLiteral("Pole");
  return p;
}

// ---- views per type ----------------------------------------------------------------------

struct ViewCase {
  // Printed by PrintTo, so a failing case is reported under this name.
  const char* name;
  int type;
  // An empty format text leaves the type's own format in force. For example, an empty date shows "
  // .  .    ".
  const char* format;
  bool nullable;
  // The text handed to setValue. The fields after it are the expected results of FormValue, Value,
  // SQLValue, PrecValue and varValue.
  const char* assigned;
  QString formValue;
  QString value;
  QString sqlValue;
  QString precValue;
  // For an empty value, a nullable box is expected to give Variant::Null(). A box that is not
  // nullable gives an empty Variant() for dates and yes/no, int16 zero for numbers, and an empty
  // QString for text.
  Variant varValue;
};

// gtest finds this overload by argument-dependent lookup and names a parameter by its case name
// instead of dumping its bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class Views : public ::testing::TestWithParam<ViewCase> {};

// Each case configures a fresh box and makes a single assignment. Error must stay 0, since every
// listed assigned text is accepted.
TEST_P(Views, OfTheAssignedValue) {
  const ViewCase& c = GetParam();
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p = props(c.type, QString::fromUtf8(c.format));
  p.Nullable = c.nullable;
  box.configure(p);
  box.setValue(QString::fromUtf8(c.assigned));
  EXPECT_EQ(box.FormValue(), c.formValue);
  EXPECT_EQ(box.Value(), c.value);
  EXPECT_EQ(box.SQLValue(), c.sqlValue);
  EXPECT_EQ(box.PrecValue(), c.precValue);
  // On a mismatch, the actual variant's debugText is added to the failure output.
  EXPECT_EQ(box.varValue(), c.varValue) << box.varValue().debugText().toStdString();
  EXPECT_EQ(box.Error(), 0);
}

// In "number", 1234,5 in #,##0.00 shows as 1<NB>234,50 and is stored as 1234,50. Its SQLValue "
// 1234.5" has a leading blank and a dot. In "negative number", -0,125 is rounded to -0,13 in every
// view, and SQLValue drops the leading zero. Without a format, PrecValue of 12,5 is 13. In yes/no
// boxes, A, -1 and True give A; anything else, even x, gives N. A three-part format changes the
// shown words and the stored form, which is -1 as a double or False as a boolean.
INSTANTIATE_TEST_SUITE_P(
    Box, Views,
    ::testing::Values(
        ViewCase{"empty date", itDate, "", false, "", "  .  .    ", "", "", "", Variant()},
        ViewCase{"empty nullable date", itDate, "", true, "", "  .  .    ", "", "", "", Variant::Null()},
        ViewCase{"date", itDate, "dd/mm/yyyy", false, "31.12.2004", "31.12.2004", "31.12.2004", "12/31/2004", "",
                 Variant(QDate(2004, 12, 31))},
        ViewCase{"two-digit year", itDate, "dd.mm.yy", false, "31.12.2004", "31.12.04", "31.12.2004", "12/31/2004", "",
                 Variant(QDate(2004, 12, 31))},
        ViewCase{"two-digit year outside the window", itDate, "dd.mm.yy", false, "1.1.1925", "01.01.25", "01.01.1925",
                 "01/01/1925", "", Variant(QDate(1925, 1, 1))},
        ViewCase{"date in own layout", itDate, "yyyy-mm-dd", false, "5.1.2004", "2004-01-05", "05.01.2004",
                 "01/05/2004", "", Variant(QDate(2004, 1, 5))},
        ViewCase{"empty number", itNum, "#,##0.00", false, "", "", "", "", "", Variant(int16_t(0))},
        ViewCase{"empty nullable number", itNum, "#,##0.00", true, "", "", "", "", "", Variant::Null()},
        ViewCase{"number", itNum, "#,##0.00", false, "1234,5", "1" + NB + "234,50", "1234,50", " 1234.5", "1234,5",
                 Variant(1234.5)},
        ViewCase{"negative number", itNum, "#,##0.00", false, "-0,125", "-0,13", "-0,13", "-.13", "-0,13",
                 Variant(-0.13)},
        ViewCase{"number without format", itNum, "", false, "12,5", "12,5", "12,5", " 12.5", "13", Variant(12.5)},
        ViewCase{"text", itAlfaNum, "", false, "  O'Neil ", "O'Neil", "O'Neil", "O''Neil", "", Variant("O'Neil")},
        ViewCase{"empty text", itAlfaNum, "", false, "", "", "", "", "", Variant(QString())},
        ViewCase{"empty nullable text", itAlfaNum, "", true, "", "", "", "", "", Variant::Null()},
        ViewCase{"yes from A", itBool, "", false, "A", "ANO", "A", "A", "", Variant("A")},
        ViewCase{"no from 0", itBool, "", false, "0", "NE", "N", "N", "", Variant("N")},
        ViewCase{"yes from -1", itBool, "", false, "-1", "ANO", "A", "A", "", Variant("A")},
        ViewCase{"yes from True", itBool, "", false, "True", "ANO", "A", "A", "", Variant("A")},
        ViewCase{"no from False", itBool, "", false, "False", "NE", "N", "N", "", Variant("N")},
        ViewCase{"no from x", itBool, "", false, "x", "NE", "N", "N", "", Variant("N")},
        ViewCase{"storage N", itBool, "ANO;NE;N", false, "A", "ANO", "-1", "-1", "", Variant(-1.0)},
        ViewCase{"storage B", itBool, "Ano;Ne;b", false, "0", "Ne", "False", "False", "", Variant(false)},
        ViewCase{"empty yes/no", itBool, "", false, "", "", "", "", "", Variant()}));

// The format's own separators apply to FormValue and to the edit text. Value keeps the comma
// decimal form "1234,50" whatever the display uses.
TEST(Value, OwnSeparatorsShowAndStoreInTheirPlaces) {
  FTextBoxCore box;
  FTextBoxProperties p = props(itNum, QStringLiteral("#,##0.00"));
  p.FormatDesOddel = QStringLiteral(".");
  p.FormatTisOddel = QStringLiteral(",");
  box.configure(p);
  box.setValue(QStringLiteral("1234,5"));
  EXPECT_EQ(box.FormValue(), QStringLiteral("1,234.50"));
  EXPECT_EQ(box.cEditText(), QStringLiteral("1234.50"));
  EXPECT_EQ(box.Value(), QStringLiteral("1234,50"));
}

// With two decimals, -2,345 becomes -2.35, rounded away from zero rather than to -2.34. An emptied
// number gives precValue 0.
TEST(Value, NumberIsRoundedHalfAwayToTheFormatsDecimals) {
  FTextBoxCore box;
  box.configure(props(itNum, QStringLiteral("0.00")));
  box.setValue(QStringLiteral("-2,345"));
  EXPECT_EQ(box.precValue(), -2.35);
  box.setValue(QString());
  EXPECT_EQ(box.precValue(), 0);
}

// After the valid "12", the refused "12a" leaves Value at 12. The host sees the error, a beep and
// the message, in that order.
TEST(Value, InvalidInputIsRefusedWithItsError) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  box.configure(props(itNum));
  box.setValue(QStringLiteral("12"));
  // Cleared so that only the events of the refused assignment are compared.
  host.events.clear();
  box.setValue(QStringLiteral("12a"));
  EXPECT_EQ(box.Value(), QStringLiteral("12"));
  EXPECT_EQ(box.Error(), 6);
  EXPECT_EQ(host.events, (QStringList{QStringLiteral("error 6"), QStringLiteral("beep"),
                                      QStringLiteral("msg Neplatně zadaná numerická hodnota (12a). | Pole")}));

  // 31.02 is no real day: error 7, and the date box stays empty.
  FTextBoxCore date(&host);
  date.configure(props(itDate));
  date.setValue(QStringLiteral("31.02.2005"));
  EXPECT_EQ(date.Error(), 7);
  EXPECT_EQ(date.Value(), QString());
}

// With EnableEmpty off, emptying is refused with error 1 and the box keeps showing ANO. Messages
// is off, so no text is shown for it. Once EnableEmpty is on, the empty value is taken and
// ListIndex becomes 2.
TEST(Value, EmptyYesNoRefusedWhenNotAllowed) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p = props(itBool);
  p.EnableEmpty = false;
  p.Messages = false;
  box.configure(p);
  box.setValue(QStringLiteral("A"));
  box.setValue(QString());
  EXPECT_EQ(box.Error(), 1);
  EXPECT_EQ(box.FormValue(), QStringLiteral("ANO"));
  p.EnableEmpty = true;
  box.configure(p);
  box.setValue(QString());
  EXPECT_EQ(box.ListIndex(), 2);
}

TEST(Value, ValueChangedOnlyForAChange) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  box.configure(props(itAlfaNum));
  box.setValue(QStringLiteral("a"));
  box.setValue(QStringLiteral("a"));
  box.setValue(QStringLiteral("b"));
  // Assigning "a" twice raises changed only once; "b" raises it a second time.
  EXPECT_EQ(host.count(QStringLiteral("changed")), 2);
  // Empty text turning into Null is a change of its own, seen when the box is left.
  box.setValue(QString());
  box.ExtenderGotFocus();
  // Cleared so that only the events of switching to nullable and leaving the box are counted.
  host.events.clear();
  box.setNullable(true);
  box.FocusLeave();
  EXPECT_EQ(host.count(QStringLiteral("changed")), 1);
}

// Changed is latched. It turns true on the first change and stays true after the value goes back
// to empty, until setChanged(false) resets it. Clear does not set it again.
TEST(Value, ChangedWithinAPeriod) {
  FTextBoxCore box;
  box.configure(props(itAlfaNum));
  EXPECT_FALSE(box.Changed());
  box.setValue(QStringLiteral("x"));
  EXPECT_TRUE(box.Changed());
  box.setValue(QString());
  EXPECT_TRUE(box.Changed());  // stays True until reset
  box.setChanged(false);
  EXPECT_FALSE(box.Changed());
  box.Clear();
  EXPECT_FALSE(box.Changed());
}

// The group calls on a reach b only through host.members, so the list must be filled before they
// are made. FormChanged sees b's change, setFormChanged(false) resets b's Changed,
// setFormCheckValues reaches b's CheckValues, and ClearAll empties b.
TEST(Value, GroupOperations) {
  boxtest::RecordingHost host;
  FTextBoxCore a(&host), b(&host);
  a.configure(props(itAlfaNum));
  b.configure(props(itNum));
  host.members = {&a, &b};
  EXPECT_FALSE(a.FormChanged());
  b.setValue(QStringLiteral("5"));
  EXPECT_TRUE(a.FormChanged());
  a.setFormChanged(false);
  EXPECT_FALSE(b.Changed());
  a.setFormCheckValues(false);
  EXPECT_FALSE(b.CheckValues());
  a.ClearAll();
  EXPECT_EQ(b.Value(), QString());
}

// "12,5" is a valid number, so the change to itNum keeps it, and Nullable stays off. The change to
// itDate is refused with error 7 and alters nothing. After Clear, the same change succeeds and
// brings the date defaults: Nullable on, InsMode on and format dd/mm/yyyy.
TEST(Value, ChangingTheTypeSetsNullableAndKeepsAValidValue) {
  FTextBoxCore box;
  box.configure(props(itAlfaNum));
  box.setValue(QStringLiteral("12,5"));
  box.setInputType(itNum);
  EXPECT_EQ(box.Value(), QStringLiteral("12,5"));
  EXPECT_FALSE(box.Nullable());
  // A snapshot of the saved properties, compared after the refused change to prove that none of
  // them moved.
  const QVariantMap before = box.properties().save();
  box.setInputType(itDate);  // 12,5 is no date: the type stays, and every other property
  EXPECT_EQ(box.Error(), 7);
  EXPECT_EQ(box.InputType(), itNum);
  EXPECT_EQ(box.properties().save(), before);
  EXPECT_FALSE(box.Nullable());
  EXPECT_EQ(box.Value(), QStringLiteral("12,5"));
  box.Clear();
  box.setInputType(itDate);
  EXPECT_EQ(box.InputType(), itDate);
  EXPECT_TRUE(box.Nullable());
  EXPECT_TRUE(box.InsMode());
  EXPECT_EQ(box.FormatStr(), QStringLiteral("dd/mm/yyyy"));
}

// A date shown with a two-digit year keeps its full year while it stands; a year typed anew
// goes through the year window.
TEST(Value, TwoDigitYearDisplayKeepsTheFullYear) {
  // Entering and leaving the box without typing must not re-read 15.06.25 through the year window;
  // SQLValue still says 1925, and the yyyy format shows it. The six digits typed after {C-Y} are
  // new input, so 04 is read as 2004.
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  box.configure(props(itDate, QStringLiteral("dd.mm.yy")));
  box.setValue(QStringLiteral("15.6.1925"));
  box.FocusEnter();
  box.TextFieldGotFocus();
  box.FocusLeave();
  EXPECT_EQ(box.SQLValue(), QStringLiteral("06/15/1925"));
  box.setFormatStr(QStringLiteral("dd.mm.yyyy"));
  EXPECT_EQ(box.FormValue(), QStringLiteral("15.06.1925"));
  box.setFormatStr(QStringLiteral("dd.mm.yy"));
  box.FocusEnter();
  box.TextFieldGotFocus();
  boxtest::type(box, QStringLiteral("{C-Y}311204"));
  box.FocusLeave();
  EXPECT_EQ(box.FormValue(), QStringLiteral("31.12.04"));
  EXPECT_EQ(box.Value(), QStringLiteral("31.12.2004"));
  EXPECT_EQ(box.SQLValue(), QStringLiteral("12/31/2004"));
}

// ---- output check and validation -----------------------------------------------------------

TEST(Validation, OutputCheckCodes) {
  // VystupniKontrola returns 4 for an empty date when EnableEmpty is off and 0 once a date is set.
  // A number box gives 2 for "x". With DisplayMode dmVisible, an empty number box gives 0.
  FTextBoxCore box;
  FTextBoxProperties p = props(itDate);
  p.EnableEmpty = false;
  box.configure(p);
  EXPECT_EQ(box.VystupniKontrola(box.Value()), 4);
  box.setValue(QStringLiteral("1.1.2004"));
  EXPECT_EQ(box.VystupniKontrola(box.Value()), 0);
  p.InputType = itNum;
  box.configure(p);
  EXPECT_EQ(box.VystupniKontrola(QStringLiteral("x")), 2);
  p.DisplayMode = dmVisible;
  box.configure(p);
  EXPECT_EQ(box.VystupniKontrola(QString()), 0);
}

TEST(Validation, MessagesOffLeavesTheResultToTheHost) {
  // The grid's row check relies on this: the check fails, the Error event and property
  // carry the code, no message is shown, and ValidateEx's Cancel alone decides.
  boxtest::RecordingHost host;
  // With Messages off, DoValidate returns true despite error 13. The host gets "error 13" and then
  // "validate", and setting cancelValidate turns the result to false.
  FTextBoxCore box(&host);
  FTextBoxProperties p = props(itAlfaNum);
  p.EnableEmpty = false;
  p.Messages = false;
  box.configure(p);
  EXPECT_TRUE(box.DoValidate());
  EXPECT_EQ(box.Error(), 13);
  EXPECT_EQ(host.events, (QStringList{QStringLiteral("error 13"), QStringLiteral("validate")}));
  host.cancelValidate = true;
  EXPECT_FALSE(box.DoValidate());
}

TEST(Validation, MessagesOnReportsAndSkipsTheHost) {
  // With Messages on, the failure beeps and shows the text, and the host's validate event is not
  // raised. Once the box holds "x", validate is the only event.
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p = props(itAlfaNum);
  p.EnableEmpty = false;
  box.configure(p);
  EXPECT_FALSE(box.DoValidate());
  EXPECT_EQ(host.events, (QStringList{QStringLiteral("error 13"), QStringLiteral("beep"),
                                      QStringLiteral("msg Pole musí obsahovat nějakou hodnotu. | Pole")}));
  host.events.clear();
  box.setValue(QStringLiteral("x"));
  host.events.clear();
  EXPECT_TRUE(box.DoValidate());
  EXPECT_EQ(host.events, QStringList{QStringLiteral("validate")});
}

TEST(Validation, HandlerMayChangeTheShownCode) {
  boxtest::RecordingHost host;
  // The host swaps code 13 for 10 in its error handler. The message, the second event, then
  // carries the text of code 10.
  host.replaceErrorCode = 10;
  FTextBoxCore box(&host);
  FTextBoxProperties p = props(itAlfaNum);
  p.EnableEmpty = false;
  p.Crrr = false;
  box.configure(p);
  box.DoValidate();
  EXPECT_EQ(host.events.value(1), QStringLiteral("msg Údaj není obsažen v seznamu povolených hodnot. | Pole"));
}

// An impossible typed date is error 2 with its completed fields; a year typed in a two-digit
// field keeps its digits there (29.02.05 is not taken for 29.02.2020).
TEST(Validation, ImpossibleTypedDateIsError2) {
  struct Case {
    const char* format;
    const char* typed;
    const char* message;
    const char* shown;
    const char* sql;
  };
  // With the default format, the year is left blank in the field while the message and SQLValue
  // carry a completed year. With dd.mm.yy, the typed 05 stays the year.
  const Case cases[] = {
      {"", "2902", "Neplatně zadané datum (29. 2.2026).", "29.02.    ", "02/29/2026"},
      {"dd.mm.yy", "290205", "Neplatně zadané datum (29. 2.05).", "29.02.05", "02/29/2005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxtest::RecordingHost host;
    FTextBoxCore box(&host);
    FTextBoxProperties p = props(itDate, QString::fromUtf8(c.format));
    p.Messages = false;
    box.configure(p);
    // The field is given focus before typing, so the keystrokes reach it.
    box.TextFieldGotFocus();
    boxtest::type(box, QString::fromUtf8(c.typed));
    EXPECT_TRUE(box.DoValidate());  // Messages off: the host decides
    EXPECT_EQ(box.Error(), 2);
    EXPECT_EQ(box.errorMessage(2, QString()), QString::fromUtf8(c.message));
    EXPECT_EQ(box.field().text, QString::fromUtf8(c.shown));
    EXPECT_EQ(box.SQLValue(), QString::fromUtf8(c.sql));
  }
}

// b and c are empty while EnableEmpty is off. DoValidateAll from a stops at b, so exactly one
// error 13 is raised and c is never checked. ControlAll reports Variant(false) and raises no
// validate event.
TEST(Validation, DoValidateAllStopsAtTheFirstFailure) {
  boxtest::RecordingHost host;
  FTextBoxCore a(&host), b(&host), c(&host);
  FTextBoxProperties p = props(itAlfaNum);
  p.EnableEmpty = false;
  a.configure(p);
  b.configure(p);
  c.configure(p);
  a.setValue(QStringLiteral("x"));
  host.members = {&a, &b, &c};
  host.events.clear();
  EXPECT_FALSE(a.DoValidateAll());
  EXPECT_EQ(host.count(QStringLiteral("error 13")), 1);
  host.events.clear();
  EXPECT_EQ(a.ControlAll(), Variant(false));
  EXPECT_EQ(host.count(QStringLiteral("validate")), 0);
}

TEST(Validation, UnknownSwitchNameIsAProgrammerError) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  box.configure(props(itAlfaNum));
  // An unknown name gives false and a programmer-error message, although the box itself has no
  // error.
  EXPECT_FALSE(box.IsSet(QStringLiteral("Foo")));
  EXPECT_EQ(host.events,
            QStringList{QStringLiteral("msg Chyba programátora. Neznámý parametr funkce IsSet (Foo). | Pole")});
  // The switch name is trimmed and matched without regard to case.
  EXPECT_TRUE(box.IsSet(QStringLiteral(" enableempty ")));
}

// ---- message texts -------------------------------------------------------------------------

TEST(Messages, TextsOfTheFourteenErrors) {
  // The message table is traced for codes 1 to 14. Codes 1, 6, 7 and 11 insert the given text "x";
  // codes 2 and 12 insert the edit text "5,00" instead. Code 8 shows the format's 2 decimals, and
  // code 14 shows MaxLength 10. The double blank before each number is part of the expected text.
  FTextBoxCore box;
  FTextBoxProperties p = props(itNum, QStringLiteral("#,##0.00"));
  p.MaxLength = 10;
  box.configure(p);
  box.setValue(QStringLiteral("5"));  // cEditText "5,00"
  const QString x = QStringLiteral("x");
  const QStringList expected = {QStringLiteral("Neplatně zadaná hodnota (x)."),
                                QStringLiteral("Neplatně zadané datum (5,00)."),
                                QStringLiteral("Neplatně zadaný numerický formátovací řetězec."),
                                QStringLiteral("Neplatně zadaný alfanumerický formátovací řetězec."),
                                QStringLiteral("Neplatně zadaný datumový formátovací řetězec."),
                                QStringLiteral("Neplatně zadaná numerická hodnota (x)."),
                                QStringLiteral("Neplatně zadané datum (x)."),
                                QStringLiteral("Do tohoto pole nelze vložit za desetinnou čárku více znaků než  2."),
                                QStringLiteral("Do tohoto pole nelze vložit před desetinnou čárku více znaků než  4."),
                                QStringLiteral("Údaj není obsažen v seznamu povolených hodnot."),
                                QStringLiteral("Neplatně zadaná numerická hodnota (x)."),
                                QStringLiteral("Neplatně zadané datum (5,00)."),
                                QStringLiteral("Pole musí obsahovat nějakou hodnotu."),
                                QStringLiteral("Do tohoto pole nelze vložit více než  10 znaků.")};
  for (int code = 1; code <= 14; ++code) EXPECT_EQ(box.errorMessage(code, x), expected[code - 1]) << code;
  // Codes past 14 have no text.
  EXPECT_EQ(box.errorMessage(15, x), QString());
}

// ---- list boxes --------------------------------------------------------------------------

class ListBox : public ::testing::Test {
 protected:
  // Column 0 holds the stored value and column 1 the shown text. ParseListFormatString runs before
  // the rows are set. Messages are off, so a refusal only sets Error.
  void SetUp() override {
    FTextBoxProperties p = props(itAlfaNum);
    p.SetList = true;
    p.ValueCol = 0;
    p.TextCol = 1;
    p.Messages = false;
    box.configure(p);
    box.ParseListFormatString();
    box.setListRows({{QStringLiteral("1"), QStringLiteral("Praha")}, {QStringLiteral("2"), QStringLiteral("Brno")}});
  }
  boxtest::RecordingHost host;
  FTextBoxCore box{&host};
};

TEST_F(ListBox, ValueSelectsTheRow) {
  // The blanks around " 2 " are trimmed. The value selects row index 1, shows "Brno" and raises
  // one list event.
  box.setValue(QStringLiteral(" 2 "));
  EXPECT_EQ(box.FormValue(), QStringLiteral("Brno"));
  EXPECT_EQ(box.Value(), QStringLiteral("2"));
  EXPECT_EQ(box.ListIndex(), 1);
  EXPECT_TRUE(box.ListOK());
  EXPECT_EQ(host.count(QStringLiteral("list")), 1);
}

TEST_F(ListBox, ValueNotInTheListIsRefused) {
  // "9" matches no row: error 1, and the earlier "Praha" stays shown.
  box.setValue(QStringLiteral("1"));
  box.setValue(QStringLiteral("9"));
  EXPECT_EQ(box.Error(), 1);
  EXPECT_EQ(box.FormValue(), QStringLiteral("Praha"));
}

TEST_F(ListBox, WithoutChecksAValueIsFreeText) {
  // With CheckValues off, "9" is kept as free text, and the output check passes it. ListOK is
  // false, since no row matches.
  box.setCheckValues(false);
  box.setValue(QStringLiteral("9"));
  EXPECT_EQ(box.Error(), 0);
  EXPECT_EQ(box.Value(), QStringLiteral("9"));
  EXPECT_EQ(box.VystupniKontrola(box.Value()), 0);
  EXPECT_FALSE(box.ListOK());
}

TEST_F(ListBox, EmptyValueClearsWithValueChangedOnlyUnderTheCheck) {
  // Emptying a selected value clears the shown text. It raises changed once while the list check
  // is on and none after setListCheckValue(false).
  box.setValue(QStringLiteral("1"));
  host.events.clear();
  box.setValue(QString());
  EXPECT_EQ(box.FormValue(), QString());
  EXPECT_EQ(host.count(QStringLiteral("changed")), 1);
  box.setValue(QStringLiteral("1"));
  box.setListCheckValue(false);
  host.events.clear();
  box.setValue(QString());
  EXPECT_EQ(host.count(QStringLiteral("changed")), 0);
}

}  // namespace
