// The runtime's Format under the Czech profile: number, date and text codes, sections,
// named formats, Null and Empty.
#include <gtest/gtest.h>

#include "platform/vbrt/Format.h"
#include "platform/vbrt/Regional.h"
#include "platform/vbrt/Runtime.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <limits>

namespace {

using vb::Format;
using vb::Variant;

// Concatenated into the expected texts, so a grouped number such as "1" + NB + "234,50" is
// compared character by character. A "," group in a format writes this no-break space. A literal
// space in a format, as in "# ### ##0.00", comes out as a plain space instead.
const QString NB(QChar(0x00A0));  // the Czech thousands separator

// One row of the parametrised table: the value handed to Format, the format code as UTF-8 bytes,
// and the exact text expected. The test converts the format with fromUtf8, so Czech letters inside
// quoted literals reach Format intact.
struct Case {
  Variant value;
  const char* format;
  QString expected;
};

// gtest finds this overload by argument-dependent lookup. A failing row is then named by its value
// and format rather than by a byte dump of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.value.debugText().toStdString() << " with \"" << c.format << "\"";
}

// The fixture holds no state. Each INSTANTIATE_TEST_SUITE_P below adds a named group of rows, and
// every row runs through Writes.
class FormatTable : public ::testing::TestWithParam<Case> {};

TEST_P(FormatTable, Writes) {
  const Case& c = GetParam();
  // The whole string is compared, so leading padding, signs and a trailing separator all count.
  EXPECT_EQ(Format(c.value, QString::fromUtf8(c.format)), c.expected);
}

// "#" positions drop zeros, so 0.5 with "#,###.#" gives ",5", and 1.0 with "#.##" keeps a bare
// "1,". Halves round away from zero: 2.5 gives "3" and -2.5 gives "-3". A trailing "," divides by
// a thousand: 123456 gives "123". -0.001 rounds to "0,00" with no sign. Unused "#" in
// space-grouped codes become spaces, as the two leading spaces for 1234.5 show. The text "1234,5"
// is read as a number, while "abc" passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FormatTable,
    ::testing::Values(
        Case{1234.5, "#,##0.00", "1" + NB + "234,50"}, Case{1001.1, "#,###.#", "1" + NB + "001,1"},
        Case{1234567.891, "#,##0.00", "1" + NB + "234" + NB + "567,89"}, Case{0.5, "#,##0.00", "0,50"},
        Case{0.5, "#,###.#", ",5"}, Case{1.0, "#.##", "1,"}, Case{1.5, "0.0#", "1,5"}, Case{1.25, "0.0#", "1,25"},
        Case{0.0, "###", ""}, Case{0.0, "#0", "0"}, Case{7.0, "#000", "007"}, Case{1234.0, "#000", "1234"},
        Case{123456.0, "##", "123456"}, Case{2.5, "0", "3"}, Case{-2.5, "0", "-3"}, Case{1.005, "0.00", "1,01"},
        Case{0.125, "0.00", "0,13"}, Case{-0.001, "0.00", "0,00"}, Case{1234.5, "# ### ### ##0.00", "  1 234,50"},
        Case{1234567.0, "## ### ##0.00", "1 234 567,00"}, Case{5.0, "# ##0.00", " 5,00"},
        Case{123456.0, "#,##0,", "123"}, Case{0.256, "0.0%", "25,6%"}, Case{12345.0, "0.00E+00", "1,23E+04"},
        Case{0.00012, "0.0E-0", "1,2E-4"}, Case{5.0, "\"Kč \"0", "Kč 5"}, Case{5.0, "0\\%", "5%"},
        Case{Variant::Currency(12.5), "0.00", "12,50"}, Case{true, "0", "-1"},
        Case{"1234,5", "#,##0.00", "1" + NB + "234,50"}, Case{"abc", "0.00", "abc"}, Case{12.5, "#", "13"},
        Case{0.0, "#", ""}, Case{123.0, "######", "123"}, Case{42.0, "####", "42"},
        Case{1234567.5, "### ### ### ##0.00", " 1 234 567,50"}, Case{-1234.5, "# ### ##0.00", "- 1 234,50"}));

// Sections are positive;negative;zero;Null. -5 with "(0.00)" as its section gives "(5,00)" with no
// minus. An empty second section falls back to the first and keeps the minus (-3 gives "-3"). An
// empty third section makes zero use the first. Null with no fourth section gives "", and so does
// Empty.
INSTANTIATE_TEST_SUITE_P(Sections, FormatTable,
                         ::testing::Values(Case{5.0, "0.00;(0.00)", "5,00"}, Case{-5.0, "0.00;(0.00)", "(5,00)"},
                                           Case{0.0, "0.00;(0.00)", "0,00"}, Case{0.0, "0;-0;\"nula\"", "nula"},
                                           Case{-3.0, "0;;\"nula\"", "-3"}, Case{0.0, "0;;", "0"},
                                           Case{Variant::Null(), "0;-0;\"nula\";\"nic\"", "nic"},
                                           Case{Variant::Null(), "0.00", ""}, Case{Variant(), "0.00", ""},
                                           Case{Variant(), "", ""}, Case{Variant::Null(), "", ""}));

// "/" in a code is written as the profile's date separator ".". "mm" right after "hh" means
// minutes. Upper-case codes act as lower-case ones. For Sunday 1 Feb 2026, "q y w" gives quarter
// 1, day of year 32 and weekday 1. Texts in d/m/y, d.m.y and ISO forms are read as dates, 38352 is
// taken as a serial, and "text" passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Dates, FormatTable,
    ::testing::Values(Case{QDate(2004, 12, 31), "dd.mm.yyyy", "31.12.2004"},
                      Case{QDate(2004, 12, 31), "dd/mm/yyyy", "31.12.2004"},
                      Case{QDate(2004, 1, 5), "d/m/yy", "5.1.04"}, Case{QDate(2004, 1, 5), "yyyymmdd", "20040105"},
                      Case{QDate(2004, 1, 5), "DD.MM.YYYY", "05.01.2004"},
                      Case{QDateTime(QDate(2004, 1, 5), QTime(7, 8, 9)), "dd.mm.yyyy hh:mm:ss", "05.01.2004 07:08:09"},
                      Case{QDateTime(QDate(2004, 1, 5), QTime(7, 8, 9)), "h:n:s", "7:8:9"},
                      Case{QDateTime(QDate(2004, 1, 5), QTime(17, 8, 0)), "hh:nn AM/PM", "05:08 PM"},
                      Case{QDateTime(QDate(2004, 1, 5), QTime(0, 8, 0)), "h:nn am/pm", "12:08 am"},
                      Case{QDate(2026, 2, 1), "ddd dddd mmm mmmm", "ne neděle úno únor"},
                      Case{QDate(2026, 2, 1), "q y w", "1 32 1"}, Case{QDate(2026, 2, 1), "ddddd", "01.02.2026"},
                      Case{QDate(2004, 12, 31), "\"den \"d", "den 31"}, Case{"31/12/1998", "dd/mm/yyyy", "31.12.1998"},
                      Case{"31.12.2004", "yyyymmdd", "20041231"}, Case{"2004-01-05", "yyyymmdd", "20040105"},
                      Case{"2004-01-05 07:08:09", "dd.mm.yyyy hh:mm:ss", "05.01.2004 07:08:09"},
                      Case{38352.0, "dd.mm.yyyy", "31.12.2004"}, Case{"text", "dd.mm.yyyy", "text"}));

// "@" fills from the right and pads unused places with leading spaces. "!" makes it fill from the
// left, and "&" adds no padding. Characters beyond the placeholders are kept ("abcd" with "@@").
// ">" and "<" change case. The second section serves "" and Null. 12.5 is first written as "12,5",
// then padded to five places.
INSTANTIATE_TEST_SUITE_P(Text, FormatTable,
                         ::testing::Values(Case{"ab", "@@@", " ab"}, Case{"ab", "!@@@", "ab "}, Case{"ab", "&&&", "ab"},
                                           Case{"abcd", "@@", "abcd"}, Case{"123456", "@@@-@@@", "123-456"},
                                           Case{"pRAHA", ">", "PRAHA"}, Case{"pRAHA", "<", "praha"},
                                           Case{"ab", "<@@@", " ab"}, Case{"", "@;\"prázdné\"", "prázdné"},
                                           Case{Variant::Null(), "@;\"nic\"", "nic"}, Case{12.5, "@@@@@", " 12,5"}));

// Standard groups with the no-break space and shows two decimals, while Fixed does not group.
// Currency puts " Kč" after the number and the minus before it. Percent shows two decimals.
// Yes/No, True/False and On/Off take any nonzero value, such as 2, as true. Long Date writes the
// month name, General Date writes an unpadded hour, and a text that is no number passes through
// Standard.
INSTANTIATE_TEST_SUITE_P(
    Named, FormatTable,
    ::testing::Values(Case{1234.5, "General Number", "1234,5"}, Case{1234.5, "Standard", "1" + NB + "234,50"},
                      Case{1234.5, "Fixed", "1234,50"}, Case{-1234.5, "Currency", "-1" + NB + "234,50 Kč"},
                      Case{0.256, "Percent", "25,60%"}, Case{12345.0, "Scientific", "1,23E+04"},
                      Case{0.0, "Yes/No", "No"}, Case{-1.0, "True/False", "True"}, Case{2.0, "On/Off", "On"},
                      Case{QDate(2004, 12, 31), "Short Date", "31.12.2004"},
                      Case{QDate(2004, 12, 31), "Long Date", "31. prosinec 2004"},
                      Case{QDateTime(QDate(2004, 12, 31), QTime(8, 5, 0)), "General Date", "31.12.2004 8:05:00"},
                      Case{QDateTime(QDate(2004, 12, 31), QTime(8, 5, 0)), "Short Time", "08:05"},
                      Case{"abc", "Standard", "abc"}));

// With no format code, each type gets its general form: a number ungrouped with a decimal comma, a
// Boolean as "True", a date in the short date form.
TEST(Format, GeneralFormOfEachType) {
  EXPECT_EQ(Format(Variant(1234.5)), QStringLiteral("1234,5"));
  EXPECT_EQ(Format(Variant(true)), QStringLiteral("True"));
  EXPECT_EQ(Format(Variant(QDate(2004, 12, 31))), QStringLiteral("31.12.2004"));
  EXPECT_EQ(Format(Variant("x y")), QStringLiteral("x y"));
}

// A serial that is no date is an overflow wherever it is written as a date; the first and
// last days of the range are written.
TEST(Format, DateOutsideTheRangeIsAnOverflow) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 2958466 is one day past the last serial that is written, and -657435.5 lies before the first.
  // 1e12 and -1e300 are far out of range. The text "1e300" reads as a number and then fails as a
  // date.
  const std::pair<Variant, const char*> overflows[] = {
      {Variant::Date(nan), ""},
      {Variant::Date(nan), "dd.mm.yyyy"},
      {Variant::Date(2958466.0), "General Date"},
      {Variant::Date(-657435.5), "Long Date"},
      {Variant(1e12), "dd.mm.yyyy"},
      {Variant(nan), "Short Date"},
      {Variant(-1e300), "General Date"},
      {Variant("1e300"), "d.m.yy"},
  };
  // The bound names are copied into init-captures, because a C++17 lambda cannot capture a
  // structured binding by name.
  for (const auto& [value, format] : overflows)
    EXPECT_EQ(testenv::errorNumberOf([value = value, format = format] { Format(value, QString::fromUtf8(format)); }),
              vb::errOverflow)
        << value.debugText().toStdString() << " with \"" << format << '"';
  EXPECT_EQ(Format(Variant::Date(-657434.0), QStringLiteral("d.m.")), QStringLiteral("1.1."));
  EXPECT_EQ(vb::Year(Variant::Date(-657434.0)), 100);
  EXPECT_EQ(Format(Variant::Date(2958465.5), QStringLiteral("d.m.yyyy h:nn")), QStringLiteral("31.12.9999 12:00"));
  // the other conversions of a serial to a calendar value
  EXPECT_EQ(testenv::errorNumberOf([&] { vb::CStr(Variant::Date(nan)); }), vb::errOverflow);
  // The serial 3e6 is past 2958465, so conversion to a QDateTime fails too, not only formatting.
  EXPECT_EQ(testenv::errorNumberOf([&] { Variant::Date(3e6).toDateTime(); }), vb::errOverflow);
  EXPECT_EQ(testenv::errorNumberOf([&] { vb::Year(Variant(nan)); }), vb::errOverflow);
  // 100000000 hours is about 4.17 million days, beyond the last serial, so TimeSerial overflows.
  EXPECT_EQ(testenv::errorNumberOf([] { vb::TimeSerial(100000000, 0, 0); }), vb::errOverflow);
}

// An infinite or NaN number, or one that the percent signs make infinite, is an overflow too.
TEST(Format, NumberOutsideTheRangeIsAnOverflow) {
  const double inf = std::numeric_limits<double>::infinity();
  // 1e307 is finite, but "%" multiplies it by 100 to 1e309, which exceeds the largest double and
  // becomes infinite; hence the overflow.
  const std::pair<double, const char*> overflows[] = {
      {inf, "0.00"},       {-inf, "0.00E+00"}, {std::numeric_limits<double>::quiet_NaN(), "#,##0"},
      {inf, "Scientific"}, {1e307, "0.00%"},   {1e307, "0.0%E+00"},
  };
  for (const auto& [value, format] : overflows)
    EXPECT_EQ(
        testenv::errorNumberOf([value = value, format = format] { Format(Variant(value), QString::fromUtf8(format)); }),
        vb::errOverflow)
        << value << " with \"" << format << '"';
  // The largest finite double is still written, rounded to "1,80E+308".
  EXPECT_EQ(Format(Variant(1.7976931348623157e308), QStringLiteral("0.00E+00")), QStringLiteral("1,80E+308"));
}

// Only the three separators differ from the Czech profile: "#,###.#" now groups with "," and uses
// ".", and "/" in a date code writes "/".
TEST(Format, SeparatorsFollowTheProfile) {
  vb::RegionalProfile p = vb::RegionalProfile::czech();
  p.decimalSeparator = QLatin1Char('.');
  p.thousandSeparator = QLatin1Char(',');
  p.dateSeparator = QLatin1Char('/');
  vb::RegionalProfile::setCurrent(p);
  EXPECT_EQ(Format(Variant(1001.1), QStringLiteral("#,###.#")), QStringLiteral("1,001.1"));
  EXPECT_EQ(Format(Variant(QDate(1998, 12, 31)), QStringLiteral("dd/mm/yyyy")), QStringLiteral("31/12/1998"));
  // The Czech profile is put back because the other tests expect it; EXPECT failures do not return
  // early, so this line always runs.
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
}

}  // namespace
