// Format strings, separators, display formatting, list columns and the stored property set.
#include <gtest/gtest.h>

#include "platform/vbrt/Regional.h"
#include "tests/controls/inputbox/BoxTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace tamb;

const QString NB(QChar(0x00A0));

// Builds a property set in which only the input type and the format string differ from the
// defaults.
FTextBoxProperties props(int type, const QString& format = QString()) {
  FTextBoxProperties p;
  p.InputType = type;
  p.FormatStr = format;
  return p;
}

// A format string with the integer and decimal digit places it is expected to yield.
struct DigitsCase {
  const char* format;
  int intDigits;
  int decDigits;
};

class NumberFormat : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(NumberFormat, DigitPlaces) {
  FTextBoxCore box;
  box.configure(props(itNum, QString::fromUtf8(GetParam().format)));
  EXPECT_EQ(box.nIntDigits(), GetParam().intDigits);
  EXPECT_EQ(box.nDecDigits(), GetParam().decDigits);
}

// Each #, 0 or 9 counts as a place, so #,##0.00 has four places before the point and two after,
// and # ### ### ##0.00 has ten before. For 0;0.000 the expected counts 1 and 3 both match the
// second section. An empty format yields no places.
INSTANTIATE_TEST_SUITE_P(Formats, NumberFormat,
                         ::testing::Values(DigitsCase{"#,##0.00", 4, 2}, DigitsCase{"0;0.000", 1, 3},
                                           DigitsCase{"", 0, 0}, DigitsCase{"# ### ### ##0.00", 10, 2},
                                           DigitsCase{"#000", 4, 0}, DigitsCase{"99.9", 2, 1}));

TEST(FormatState, EqualSeparatorsMakeTheNumberFormatWrong) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  // Setting the decimal separator to the no-break space, which is the thousands separator in
  // force, gives Error 3 and leaves FormatDesOddel empty. The format string, the digit places and
  // the display stay as they were.
  FTextBoxProperties p = props(itNum, QStringLiteral("#,##0.00"));
  p.Messages = false;
  box.configure(p);
  box.setValue(QStringLiteral("1234,5"));
  box.setFormatDesOddel(NB);  // the thousands separator in force
  EXPECT_EQ(box.Error(), 3);
  EXPECT_EQ(box.FormatDesOddel(), QString());
  EXPECT_EQ(box.FormatStr(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(box.nIntDigits(), 4);
  EXPECT_EQ(box.FormValue(), "1" + NB + "234,50");

  box.setFormatDesOddel(QStringLiteral(".x"));  // one character kept
  EXPECT_EQ(box.FormatDesOddel(), QStringLiteral("."));
  EXPECT_EQ(box.FormValue(), "1" + NB + "234.50");
}

// The mask uses a point whatever separator the format string has, with four year places, then
// month, then day.
TEST(FormatState, DateLayoutAndMask) {
  FTextBoxCore box;
  FTextBoxProperties p = props(itDate, QStringLiteral("yyyy-mm-dd"));
  box.configure(p);
  EXPECT_EQ(box.cDateMask(), QStringLiteral("    .  .  "));
  // datePos takes a column, a part, and 0 for the first or 1 for the last position, counted from
  // 1. As the numbers show, part 2 is yyyy at 1 to 4, part 0 is mm at 6 to 7 and part 1 is dd at 9
  // to 10.
  EXPECT_EQ(box.datePos(0, 2, 0), 1);
  EXPECT_EQ(box.datePos(0, 2, 1), 4);
  EXPECT_EQ(box.datePos(0, 0, 0), 6);
  EXPECT_EQ(box.datePos(0, 0, 1), 7);
  EXPECT_EQ(box.datePos(0, 1, 0), 9);
  EXPECT_EQ(box.datePos(0, 1, 1), 10);
  // An empty box shows the bare mask.
  EXPECT_EQ(box.FormValue(), box.cDateMask());
}

TEST(FormatState, OverlappingDateFormatFallsBack) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p = props(itDate, QStringLiteral("dmmd"));
  p.Messages = false;
  box.configure(p);
  // A format whose parts overlap gives Error 5 at configure time, and the format falls back to
  // dd/mm/yyyy.
  EXPECT_EQ(box.Error(), 5);
  EXPECT_EQ(box.FormatStr(), QStringLiteral("dd/mm/yyyy"));
  EXPECT_EQ(box.cDateMask(), QStringLiteral("  .  .    "));
  // set at run time: the old format stays
  box.setFormatStr(QStringLiteral("dd.mm.yyyy"));
  box.setValue(QStringLiteral("1.2.2004"));
  box.setFormatStr(QStringLiteral("dmmd"));
  EXPECT_EQ(box.FormatStr(), QStringLiteral("dd.mm.yyyy"));
  EXPECT_EQ(box.FormValue(), QStringLiteral("01.02.2004"));
}

// The date separator changes only the mask and the display; the stored Value keeps its points.
TEST(FormatState, DateSeparatorProperty) {
  FTextBoxCore box;
  box.configure(props(itDate));
  box.setValue(QStringLiteral("1.2.2004"));
  box.setFormatDatOddel(QStringLiteral("/"));
  EXPECT_EQ(box.cDateMask(), QStringLiteral("  /  /    "));
  EXPECT_EQ(box.FormValue(), QStringLiteral("01/02/2004"));
  EXPECT_EQ(box.Value(), QStringLiteral("01.02.2004"));
}

TEST(FormatState, YesNoFormat) {
  FTextBoxCore box;
  box.configure(props(itBool));
  EXPECT_EQ(box.FormatStr(), QStringLiteral("ANO;NE;A"));
  EXPECT_EQ(box.boolFormat().byStore, QLatin1Char('A'));
  // Lower-case ano yields no stored text, while empty text yields an empty one.
  EXPECT_FALSE(box.BoolToStoredText(QStringLiteral("ano"), box.boolFormat()).has_value());
  EXPECT_EQ(box.BoolToStoredText(QString(), box.boolFormat()), QString());
  // state starts at 9 so the test can see that ParseBoolText writes it: 2 for empty text while
  // empty is allowed, and -1 once EnableEmpty is off.
  int state = 9;
  EXPECT_EQ(box.ParseBoolText(QString(), box.boolFormat(), &state), QString());
  EXPECT_EQ(state, 2);
  box.setEnableEmpty(false);
  box.ParseBoolText(QString(), box.boolFormat(), &state);
  EXPECT_EQ(state, -1);
}

TEST(FormatState, DisplayOfTextAndDates) {
  FTextBoxCore box;
  box.configure(props(itAlfaNum, QStringLiteral("1>")));
  // 1> capitalises the first letter and lowers the rest; > raises every letter.
  EXPECT_EQ(box.FormatForDisplay(QStringLiteral("pRAHA")), QStringLiteral("Praha"));
  box.configure(props(itAlfaNum, QStringLiteral(">")));
  EXPECT_EQ(box.FormatForDisplay(QStringLiteral("praha")), QStringLiteral("PRAHA"));
  box.configure(props(itDate, QStringLiteral("d.m.yyyy")));
  EXPECT_EQ(box.FormatForDisplay(QString()), QStringLiteral(" . .    "));
  // one character shorter than the mask: one blank added
  EXPECT_EQ(box.FormatForDisplay(QStringLiteral("5.1.2004")), QStringLiteral("5.1.2004"));
  box.configure(props(itDate, QStringLiteral("dd.mm.yy")));
  // A two-digit year format shortens 2004 to 04, and day and month are padded to two digits.
  EXPECT_EQ(box.FormatForDisplay(QStringLiteral("5.1.2004")), QStringLiteral("05.01.04"));
}

TEST(FormatState, AlfaNumTrim) {
  FTextBoxCore box;
  FTextBoxProperties p = props(itAlfaNum);
  const QString t = QStringLiteral("  a b  ");
  const QStringList expected = {QStringLiteral("a b"), QStringLiteral("a b  "), QStringLiteral("  a b"), t};
  // The loop indexes expected by the mode value itself, so atLeftRight through atNone must be 0 to
  // 3 in that order: trim both sides, the left, the right, neither.
  for (int mode = atLeftRight; mode <= atNone; ++mode) {
    p.AlfaNumTrim = mode;
    box.configure(p);
    EXPECT_EQ(box.ApplyAlfaNumTrim(t), expected[mode]) << mode;
  }
}

TEST(FormatState, StripLeadingZeros) {
  const QStringList in = {"007", "000", "-007", "-00,5", "-", "", "0,5", "10"};
  const QStringList out = {"7", "0", "-7", "-0,5", "-", "", "0,5", "10"};
  for (int i = 0; i < in.size(); ++i) {
    FTextBoxCore box;
    FTextBoxProperties p = props(itNum);
    p.ControlLength = clNone;
    box.configure(p);
    box.TextFieldGotFocus();
    // Each input is fed one key at a time. Zeros before the first significant digit go, one zero
    // stays when all digits are zero or before a decimal comma, and a lone sign or empty text is
    // left alone.
    for (QChar c : in[i]) box.DoKeyPress(c.unicode());
    box.StripLeadingZeros();
    EXPECT_EQ(box.cEditText(), out[i]) << in[i].toStdString();
  }
}

// ---- list columns ------------------------------------------------------------------------

TEST(ListColumns, ColumnModel) {
  // An empty model reports UpperBound -1 and answers itAlfaNum for a column it does not hold.
  // Setting a format at column 0 grows the model to that column, and an unknown type code also
  // reads as itAlfaNum. setUpperBound(2) then leaves column 0 without its format.
  clsLCP c;
  EXPECT_EQ(c.UpperBound(), -1);
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.DataType(3), itAlfaNum);
  c.setFormatString(0, QStringLiteral("x"));
  EXPECT_EQ(c.UpperBound(), 0);
  c.setDataType(2, 'Q');
  EXPECT_EQ(c.DataType(2), itAlfaNum);
  EXPECT_EQ(c.FormatString(0), QStringLiteral("x"));
  c.setUpperBound(2);
  EXPECT_EQ(c.UpperBound(), 2);
  EXPECT_EQ(c.FormatString(0), QString());
}

TEST(ListColumns, ListFormatString) {
  FTextBoxCore box;
  FTextBoxProperties p = props(itAlfaNum);
  // Columns split at |. Column 0 is empty and reads as itAlfaNum; in column 1 the leading N makes
  // it itNum, and the rest becomes its format.
  p.ListFormatString = QStringLiteral("|N0.00");
  box.configure(p);
  box.ParseListFormatString();
  EXPECT_EQ(box.columns().DataType(0), itAlfaNum);
  EXPECT_EQ(box.columns().DataType(1), itNum);
  EXPECT_EQ(box.columns().FormatString(1), QStringLiteral("0.00"));
  // With TextCol 1, the box's own date type replaces the column's N, and the format becomes
  // dd/mm/yyyy.
  p.TextCol = 1;
  p.InputType = itDate;
  box.configure(p);
  box.ParseListFormatString();
  EXPECT_EQ(box.columns().DataType(1), itDate);
  EXPECT_EQ(box.columns().FormatString(1), QStringLiteral("dd/mm/yyyy"));

  p = props(itAlfaNum);
  p.ListFormatString = QStringLiteral("BAno;Ne;A|BX;Y;N|Ddd.mm.yyyy");
  p.TextCol = 3;
  p.ValueCol = 2;
  box.configure(p);
  // Parsing twice gives the same column formats, so a repeated parse does not build on the last
  // one.
  for (int round = 0; round < 2; ++round) {
    box.ParseListFormatString();
    EXPECT_EQ(box.columns().FormatString(0), QStringLiteral(" 0"));
    EXPECT_EQ(box.columns().FormatString(1), QStringLiteral(" 1"));
  }
  EXPECT_EQ(box.datePos(1, 1, 0), 1);  // day of the value column
  EXPECT_EQ(box.datePos(1, 2, 1), 10);
  // One list row. Column 0 maps Ano to the stored A, and column 1 maps Y to 0 and displays -1 as
  // X.
  box.setListRows({{QStringLiteral("Ano"), QStringLiteral("Y")}});
  EXPECT_EQ(box.TextToStoredValue(QStringLiteral("Ano"), 0), QStringLiteral("A"));
  EXPECT_EQ(box.TextToStoredValue(QStringLiteral("Y"), 1), QStringLiteral("0"));
  EXPECT_EQ(box.FormatForDisplay(QStringLiteral("-1"), 1), QStringLiteral("X"));
}

// HideCol lists column indexes counted from 0, separated by semicolons, with blanks allowed. A
// non-number hides column 0, and an index past the last column hides nothing.
TEST(ListColumns, HideCol) {
  FTextBoxCore box;
  FTextBoxProperties p = props(itAlfaNum);
  p.ListFormatString = QStringLiteral("A|A|A|A");
  struct {
    const char* hide;
    int columns;
    QVector<bool> hidden;
  } cases[] = {
      {"1; 3", 4, {false, true, false, true}}, {"x", 4, {true, false, false, false}}, {"7", 3, {false, false, false}}};
  for (const auto& c : cases) {
    p.HideCol = QString::fromUtf8(c.hide);
    p.ListFormatString = c.columns == 4 ? QStringLiteral("A|A|A|A") : QStringLiteral("A|A|A");
    box.configure(p);
    // Empties the column model so each case parses from nothing.
    box.columns().setUpperBound(-1);
    box.ParseListFormatString();
    box.ParseHideCol();
    for (int i = 0; i < c.columns; ++i) EXPECT_EQ(box.isHiddenColumn(i), c.hidden[i]) << c.hide << " " << i;
  }
}

// Matching trims and ignores case. With ListAddNewItem on, row 0 is passed over, so the ABC at row
// 2 is the one found.
TEST(ListColumns, FindListRowSkipsTheNewItemRow) {
  FTextBoxCore box;
  FTextBoxProperties p = props(itAlfaNum);
  p.ListAddNewItem = true;
  box.configure(p);
  EXPECT_EQ(box.FindListRow(0, QStringLiteral("abc")), -1);  // no list window
  box.setListRows({{QStringLiteral("ABC")}, {QStringLiteral("x")}, {QStringLiteral("ABC")}});
  EXPECT_EQ(box.FindListRow(0, QStringLiteral(" abc ")), 2);
  EXPECT_EQ(box.FindListRow(0, QStringLiteral("y")), -1);
}

TEST(ListColumns, StoredDateCarriesOver) {
  FTextBoxCore box;
  box.configure(props(itDate, QStringLiteral("dd.mm.yyyy")));
  // 2005 has 28 days in February, so 31.02 runs three days into March; the bare mask stores as
  // empty.
  EXPECT_EQ(box.TextToStoredValue(QStringLiteral("31.02.2005")), QStringLiteral("03.03.2005"));
  EXPECT_EQ(box.TextToStoredValue(box.cDateMask()), QString());
}

TEST(ListColumns, SeparatorsTradePlaces) {
  // The system profile uses a point for decimals and a comma for thousands, and the box the
  // reverse with a blank. Stored values follow the system, while the display follows the box.
  vb::RegionalProfile sys = vb::RegionalProfile::czech();
  sys.decimalSeparator = QLatin1Char('.');
  sys.thousandSeparator = QLatin1Char(',');
  vb::RegionalProfile::setCurrent(sys);
  FTextBoxCore box;
  FTextBoxProperties p = props(itNum, QStringLiteral("#,##0.00"));
  p.FormatDesOddel = QStringLiteral(",");
  p.FormatTisOddel = QStringLiteral(" ");
  box.configure(p);
  EXPECT_EQ(box.TextToStoredValue(QStringLiteral("1 234,5")), QStringLiteral("1,234.5"));
  EXPECT_EQ(box.FormatForDisplay(QStringLiteral("1234.5")), QStringLiteral("1 234,50"));
  // The current profile is global, so it is reset to the Czech default for later tests; EXPECT
  // failures are non-fatal, so this still runs after one fails.
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
}

// ---- property set --------------------------------------------------------------------------

TEST(Properties, FortyThreeKeysWrittenOnlyWhenNotDefault) {
  // Default properties save nothing. newBox differs in two keys, saved as 0 and -1 for false and
  // true, and load reads them back. Loading an empty map gives the defaults.
  EXPECT_EQ(FTextBoxProperties::keys().size(), 43);
  EXPECT_TRUE(FTextBoxProperties().save().isEmpty());
  const QVariantMap fresh = FTextBoxProperties::newBox().save();
  EXPECT_EQ(fresh.value(QStringLiteral("EnableEmpty")), QVariant(0));
  EXPECT_EQ(fresh.value(QStringLiteral("VisibleByLbl")), QVariant(-1));
  EXPECT_EQ(fresh.size(), 2);
  const FTextBoxProperties again = FTextBoxProperties::load(fresh);
  EXPECT_FALSE(again.EnableEmpty);
  EXPECT_TRUE(again.VisibleByLbl);
  const FTextBoxProperties none = FTextBoxProperties::load({});
  EXPECT_TRUE(none.EnableEmpty);
  EXPECT_EQ(none.SpecialEffect, fmSpecialEffectSunken);
  EXPECT_EQ(none.ControlLength, clDecimalPart);
  EXPECT_EQ(none.ArrowAction, aaUpDownTab);
}

TEST(Properties, ConfigureStoresRawWhateverTheOrder) {
  // A date box described with Nullable off keeps it (the type setter would switch it on).
  FTextBoxProperties p = props(itDate);
  p.Nullable = false;
  p.FormatDatOddel = QStringLiteral("/-");
  p.FormatStr = QStringLiteral("  dd.mm.yyyy ");
  FTextBoxCore box;
  // configure stores the set as given, so Nullable stays off. The format is trimmed, only the
  // first date separator character is kept and saved, and the edit text becomes the mask with
  // slashes.
  box.configure(p);
  EXPECT_FALSE(box.Nullable());
  EXPECT_EQ(box.FormatStr(), QStringLiteral("dd.mm.yyyy"));
  EXPECT_EQ(box.FormatDatOddel(), QStringLiteral("/"));
  EXPECT_EQ(box.properties().save().value(QStringLiteral("FormatDatOddel")), QVariant(QStringLiteral("/")));
  EXPECT_EQ(box.cEditText(), QStringLiteral("  /  /    "));
  FTextBoxCore set;
  set.setInputType(itDate);
  EXPECT_TRUE(set.Nullable());
}

TEST(Properties, BackColorAlsoSetsOriBC) {
  FTextBoxCore box;
  // setBackColor also records OriBC, which leaving restores after the focus colour.
  box.setBackColor(0x123456);
  EXPECT_EQ(box.OriBC(), 0x123456u);
  box.FocusEnter();
  EXPECT_EQ(box.inputBackColor(), kColorFocus);
  box.FocusLeave();
  EXPECT_EQ(box.inputBackColor(), 0x123456u);
}

}  // namespace
