/*
 * Tests the runtime's conversions and checks under the Czech profile: reading numbers from text
 * (Val, CDbl), writing them (Str, CStr, NumberText), rounding to whole numbers (CInt, CLng),
 * building and testing dates, comparing Variants, and array bounds. An error case runs the call
 * inside a lambda through errorNumberOf and compares the result with an err constant. The last
 * test runs a set of conversions under both the plain and the Czech C library locale, so results
 * cannot depend on the desktop's locale.
 */
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

#include <functional>
#include <optional>

#include <QStringList>

#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"
#include "tests/support/QtPrinters.h"

using namespace vb;

using testenv::errorNumberOf;

// Val skips spaces ("1 2" gives 12) and stops at the first character that cannot continue a
// number. "," ends the number, so "1,5" gives 1. "D" works as an exponent, and "1e" with no digits
// gives 1. &H and &O read 16-bit values, so &HFFFF wraps to -1.
TEST(Runtime, Val) {
  const std::pair<const char*, double> cases[] = {
      {"12abc", 12},      {"1 2", 12}, {"", 0},     {"abc", 0},   {"&H1F", 31}, {"&HFFFF", -1}, {"&O17", 15},
      {" -3.5e2x", -350}, {"1,5", 1},  {".5", 0.5}, {"1D2", 100}, {"+7", 7},    {"1e", 1},
  };
  for (auto [t, v] : cases) EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(t)), v) << t;
}

TEST(Runtime, StrAndNumberText) {
  // Str always writes "." and drops the zero before it. It puts a space where a non-negative
  // number would have a minus, so 0.5 gives " .5".
  EXPECT_EQ(Str(Variant(0.5)), " .5");
  EXPECT_EQ(Str(Variant(-0.5)), "-.5");
  EXPECT_EQ(Str(Variant(1234567.25)), " 1234567.25");
  EXPECT_EQ(Str(Variant(int32_t(0))), " 0");
  EXPECT_EQ(Str(Variant(1e20)), " 1E+20");
  EXPECT_EQ(NumberText(-0.25), "-.25");
}

TEST(Runtime, CStrUsesTheCzechProfile) {
  // Unlike Str, CStr uses the profile: a decimal comma, a kept leading zero ("0,5"), and an
  // unpadded hour after a date.
  EXPECT_EQ(CStr(Variant(1.5)), "1,5");
  EXPECT_EQ(CStr(Variant(0.5)), "0,5");
  EXPECT_EQ(CStr(Variant(QDate(2026, 2, 1))), "01.02.2026");
  EXPECT_EQ(CStr(Variant(QDateTime(QDate(2026, 2, 1), QTime(9, 5, 0)))), "01.02.2026 9:05:00");
  EXPECT_EQ(CStr(Variant(true)), "True");
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 32767.5 therefore rounds to 32768,
// past the Integer range, and overflows. "1,5" reads as 1.5 and rounds to 2.
TEST(Runtime, CIntRoundsHalfToEvenAndOverflows) {
  EXPECT_EQ(CInt(Variant(2.5)), 2);
  EXPECT_EQ(CInt(Variant(3.5)), 4);
  EXPECT_EQ(CInt(Variant(-2.5)), -2);
  EXPECT_EQ(CInt(Variant("1,5")), 2);
  EXPECT_EQ(errorNumberOf([] { CInt(Variant(32768.0)); }), errOverflow);
  EXPECT_EQ(errorNumberOf([] { CInt(Variant(32767.5)); }), errOverflow);
  EXPECT_EQ(errorNumberOf([] { CInt(Variant("abc")); }), errTypeMismatch);
  EXPECT_EQ(errorNumberOf([] { CInt(Variant::Null()); }), errInvalidUseOfNull);
  EXPECT_EQ(CLng(Variant(2147483647.0)), 2147483647);
}

TEST(Runtime, DateSerialCarries) {
  // Out-of-range parts carry. Month 13 becomes January of the next year, day 32 the next month,
  // and day 0 the last day of the month before (28 Feb, since 2026 is no leap year). Month 0
  // becomes December of the year before.
  EXPECT_EQ(serialToDate(DateSerial(2025, 13, 1).rawDouble()), QDate(2026, 1, 1));
  EXPECT_EQ(serialToDate(DateSerial(2026, 1, 32).rawDouble()), QDate(2026, 2, 1));
  EXPECT_EQ(serialToDate(DateSerial(2026, 3, 0).rawDouble()), QDate(2026, 2, 28));
  EXPECT_EQ(serialToDate(DateSerial(2026, 0, 1).rawDouble()), QDate(2025, 12, 1));
  // Two-digit years are windowed: 99 gives 1999 and 29 gives 2029.
  EXPECT_EQ(serialToDate(DateSerial(99, 12, 31).rawDouble()), QDate(1999, 12, 31));
  EXPECT_EQ(serialToDate(DateSerial(29, 1, 1).rawDouble()), QDate(2029, 1, 1));
}

TEST(Runtime, IsNumericAndIsDateUnderDecimalComma) {
  EXPECT_TRUE(IsNumeric(Variant("1,5")));
  // "." is not the decimal separator in the Czech profile, so "1.5" is no number. Empty counts as
  // numeric, while Null and "" do not.
  EXPECT_FALSE(IsNumeric(Variant("1.5")));
  EXPECT_TRUE(IsNumeric(Variant(" -12 ")));
  EXPECT_FALSE(IsNumeric(Variant("")));
  EXPECT_FALSE(IsNumeric(Variant::Null()));
  EXPECT_TRUE(IsNumeric(Variant()));
  EXPECT_TRUE(IsDate(Variant("1.2.2026")));
  EXPECT_TRUE(IsDate(Variant("2026-02-01")));
  EXPECT_FALSE(IsDate(Variant("31.2.2026")));
  EXPECT_FALSE(IsDate(Variant("abc")));
}

TEST(Runtime, NumberTextFollowsTheStorageType) {
  // Each storage type sets the digits written. A Single uses 7 significant digits, so 1.1f is not
  // written as the exact float value. A Double goes to exponent form at 1e15 but writes the
  // 15-digit 123456789012345 in full, and 1e-5 goes to exponent form while 0.0001 does not.
  // Currency holds a 64-bit count of ten-thousandths, so INT64 max writes as 922337203685477.5807.
  const std::pair<Variant, const char*> cases[] = {
      {Variant(1.1f), " 1.1"},  // a Single has 7 significant digits
      {Variant(1e7f), " 1E+07"},
      {Variant::Currency(1234.5678), " 1234.5678"},  // a Currency keeps all its digits
      {Variant::CurrencyScaled(INT64_C(9223372036854775807)), " 922337203685477.5807"},
      {Variant::Currency(-0.5), "-.5"},
      {Variant(int16_t(-3)), "-3"},
      {Variant(), " 0"},
      {Variant(1e15), " 1E+15"},
      {Variant(123456789012345.0), " 123456789012345"},
      {Variant(0.0001), " .0001"},
      {Variant(1e-5), " 1E-05"},
      {Variant("1,5"), " 1.5"},  // a text is read as a number under the profile first
      {Variant(true), "True"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(Str(v), QString::fromUtf8(text)) << v.debugText().toStdString();
  // A text that is no number cannot be written by Str.
  EXPECT_EQ(errorNumberOf([] { Str(Variant("abc")); }), errTypeMismatch);
  EXPECT_EQ(CStr(Variant::Currency(1234.5)), "1234,5");
  EXPECT_EQ(CStr(Variant::CurrencyScaled(INT64_C(9223372036854775807))), "922337203685477,5807");
  EXPECT_EQ(CStr(Variant(1.1f)), "1,1");
}

TEST(Runtime, ValLimitsAndRadixPrefixes) {
  // A value past the double range overflows, while one too small for it reads as 0.
  EXPECT_EQ(errorNumberOf([] { Val(QStringLiteral("1e400")); }), errOverflow);
  EXPECT_EQ(Val(QStringLiteral("1e-400")), 0);
  // A hex value that fits 16 bits with its top bit set wraps: &H8000 gives -32768. A value needing
  // more than 16 bits is taken as 32-bit, so &H10000 gives 65536 and &HFFFFFFFF gives -1. A prefix
  // with no valid digits gives 0.
  const std::pair<const char*, double> cases[] = {
      {"&HFFFFFFFF", -1}, {"&H10000", 65536}, {"&H8000", -32768}, {"&O177777", -1}, {"&H", 0}, {"&HZZ", 0},
  };
  for (auto [t, v] : cases) EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(t)), v) << t;
  EXPECT_DOUBLE_EQ(CDbl(Variant("&HFFFF")), -1);
}

TEST(Runtime, IsNumericUnderTheCzechProfile) {
  // IsNumeric accepts space grouping and an exponent after the decimal comma, but rejects a second
  // comma and a lone sign or separator. Hex or octal past 32 bits, and 1e400, give false rather
  // than raising an error. A date Variant is not numeric.
  const std::pair<Variant, bool> cases[] = {
      {Variant("&HFF"), true},
      {Variant("&H"), false},
      {Variant("&HZZ"), false},
      {Variant("1 000,5"), true},
      {Variant(","), false},
      {Variant("-"), false},
      {Variant("1,5,5"), false},
      {Variant("1,5e3"), true},
      {Variant(true), true},
      {Variant(QDate(2026, 2, 1)), false},
      {Variant("  "), false},
      // too large for the runtime's numbers: no number, and no error raised
      {Variant("&H7FFFFFFFF"), false},
      {Variant("&H1FFFFFFFFFFFF"), false},
      {Variant("&O7777777777777777"), false},
      {Variant("&HFFFFFFFF"), true},
      {Variant("1e400"), false},
  };
  for (const auto& [v, numeric] : cases) EXPECT_EQ(IsNumeric(v), numeric) << v.debugText().toStdString();
}

TEST(Runtime, CLngAndCIntLimits) {
  EXPECT_EQ(CLng(Variant(2.5)), 2);
  // -2147483648.5 rounds to the even -2147483648, which still fits, while 2147483647.5 rounds up
  // to 2147483648 and overflows. The minimum is written as -2147483647 - 1 because the literal
  // 2147483648 does not fit an int.
  EXPECT_EQ(CLng(Variant(-2147483648.5)), -2147483647 - 1);
  EXPECT_EQ(errorNumberOf([] { CLng(Variant(2147483647.5)); }), errOverflow);
  EXPECT_EQ(CInt(Variant(-32768.5)), -32768);
  EXPECT_EQ(CInt(Variant(true)), -1);
  EXPECT_EQ(CInt(Variant()), 0);
  EXPECT_EQ(errorNumberOf([] { CInt(Variant::Array({})); }), errTypeMismatch);
}

TEST(Runtime, DateSerialRangeAndYearWindow) {
  // Month -12 counts back from month 0, which is December 2025, to December 2024. Feb 30 in the
  // leap year 2024 carries to 1 March.
  EXPECT_EQ(serialToDate(DateSerial(2026, -12, 1).rawDouble()), QDate(2024, 12, 1));
  EXPECT_EQ(serialToDate(DateSerial(2024, 2, 30).rawDouble()), QDate(2024, 3, 1));
  // Years 0 to 29 map to the 2000s and 30 to 99 to the 1900s. From 100 on, a year is taken as
  // written.
  EXPECT_EQ(serialToDate(DateSerial(0, 1, 1).rawDouble()), QDate(2000, 1, 1));
  EXPECT_EQ(serialToDate(DateSerial(30, 1, 1).rawDouble()), QDate(1930, 1, 1));
  EXPECT_EQ(serialToDate(DateSerial(100, 1, 1).rawDouble()), QDate(100, 1, 1));
  // A month carried past year 9999 is an invalid call, not an overflow.
  EXPECT_EQ(errorNumberOf([] { DateSerial(9999, 13, 1); }), errInvalidProcedureCall);
  // CDate accepts the serials from -657434 (1 Jan 100) up to 2958465.5 (31 Dec 9999). 2958466 is
  // one day past that range and overflows.
  EXPECT_EQ(serialToDate(CDate(Variant(2958465.5)).rawDouble()), QDate(9999, 12, 31));
  EXPECT_EQ(serialToDate(CDate(Variant(-657434.0)).rawDouble()), QDate(100, 1, 1));
  EXPECT_EQ(errorNumberOf([] { CDate(Variant(2958466.0)); }), errOverflow);
  EXPECT_EQ(errorNumberOf([] { CDate(Variant::Date(1e12)); }), errOverflow);
  EXPECT_EQ(expandYear(29), 2029);
  EXPECT_EQ(expandYear(99), 1999);
  EXPECT_EQ(expandYear(2026), 2026);
}

TEST(Runtime, IsDateUnderTheCzechProfile) {
  const std::pair<const char*, bool> cases[] = {
      {"31.12.99", true}, {"29.2.2024", true}, {"29.2.2023", false},    {"13.13.2024", false}, {"1.2.", true},
      {"10:30", true},    {"25:00", false},    {"1.2.2026 9:05", true}, {"", false},           {"1,5", false},
  };
  for (auto [t, isDate] : cases) EXPECT_EQ(IsDate(Variant(t)), isDate) << t;
}

TEST(Runtime, CompareFollowsTheVariantRules) {
  // Compare returns nullopt when either side is Null, even against Empty. Empty acts as 0 against
  // a number and as "" against a text. Texts compare by character code, so "a" (97) is above "B"
  // (66). Any text is above any number, even the numeric text "1" against 5. A Boolean compares as
  // -1 or 0.
  const std::tuple<Variant, Variant, std::optional<int>> cases[] = {
      {Variant(1.0), Variant(2.0), -1},
      {Variant(int16_t(5)), Variant(5.0), 0},
      {Variant("a"), Variant("B"), 1},  // character codes: "B" < "a"
      {Variant(5), Variant("a"), -1},   // a number is below any text
      {Variant("1"), Variant(5), 1},
      {Variant(), Variant(0.0), 0},
      {Variant(), Variant(""), 0},
      {Variant(), Variant("a"), -1},
      {Variant(), Variant(-1), 1},
      {Variant(true), Variant(0), -1},  // True is -1
      {Variant(QDate(2026, 1, 1)), Variant(QDate(2025, 1, 1)), 1},
      {Variant::CurrencyScaled(1), Variant::CurrencyScaled(2), -1},
      {Variant::Null(), Variant(1), std::nullopt},
      {Variant(), Variant::Null(), std::nullopt},
  };
  for (const auto& [a, b, r] : cases)
    EXPECT_EQ(Compare(a, b), r) << a.debugText().toStdString() << " " << b.debugText().toStdString();
  EXPECT_EQ(errorNumberOf([] { Compare(Variant::Array({}), Variant(1)); }), errTypeMismatch);
}

TEST(Runtime, ArrayBoundsAndElements) {
  // The last argument sets the lower bound to 1, so valid subscripts are 1 and 2, and 0 and 3 are
  // out of range.
  Variant a = Variant::Array({Variant("a"), Variant("b")}, vbVariant, 1);
  EXPECT_EQ(LBound(a), 1);
  EXPECT_EQ(UBound(a), 2);
  EXPECT_EQ(a.element(2), Variant("b"));
  EXPECT_EQ(errorNumberOf([&] { a.element(0); }), errSubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { a.element(3); }), errSubscriptOutOfRange);
  // UBound of a non-array and element() of a String are type mismatches, not subscript errors.
  EXPECT_EQ(errorNumberOf([] { UBound(Variant()); }), errTypeMismatch);
  EXPECT_EQ(errorNumberOf([] { Variant("x").element(0); }), errTypeMismatch);

  const Variant before = a;
  // The array grows to upper bound 3, keeps its elements and fills the new one with Empty. The
  // copy taken before stays at two elements.
  ReDimPreserve(a, 3);
  EXPECT_EQ(a, Variant::Array({Variant("a"), Variant("b"), Variant()}, vbVariant, 1));
  EXPECT_EQ(before, Variant::Array({Variant("a"), Variant("b")}, vbVariant, 1));  // copies do not share
  // With a lower bound of 1, upper bound 0 leaves an empty array; an upper bound of -1 is
  // rejected.
  ReDimPreserve(a, 0);
  EXPECT_EQ(UBound(a), 0);
  EXPECT_EQ(errorNumberOf([&] { ReDimPreserve(a, -1); }), errSubscriptOutOfRange);
}

// The C library's locale of the desktop (a decimal comma under cs_CZ) plays no part in reading
// or writing numbers: each conversion gives under it what it gives under the plain C locale.
TEST(Runtime, NumberConversionsIgnoreTheSystemLocale) {
  // The results of the plain locale come back in list order: index 0 is "Val", 3 is "Str exponent"
  // and 9 is "Format".
  const QStringList plain = testenv::expectSameUnderCzechLocale({
      {"Val", [] { return NumberText(Val(QStringLiteral(" -3.25e2x"))); }},
      {"Val comma", [] { return NumberText(Val(QStringLiteral("1,5"))); }},
      {"Str", [] { return Str(Variant(1234567.25)); }},
      {"Str exponent", [] { return Str(Variant(1.5e20)); }},
      {"Str Single", [] { return Str(Variant(1.1f)); }},
      {"CDbl", [] { return NumberText(CDbl(Variant("1 234,5"))); }},
      {"CDbl exponent", [] { return NumberText(CDbl(Variant("1,5E-3"))); }},
      {"CStr", [] { return CStr(Variant(0.125)); }},
      {"CInt", [] { return QString::number(CInt(Variant("2,5"))); }},
      {"Format", [] { return Format(Variant(1234.5), QStringLiteral("#,##0.00")); }},
      {"Format scientific", [] { return Format(Variant(1.5e20), QStringLiteral("Scientific")); }},
      {"Format text", [] { return Format(Variant("0,75"), QStringLiteral("0.0%")); }},
      {"IsNumeric", [] { return QString::number(IsNumeric(Variant("1.5"))); }},
  });
  EXPECT_EQ(plain[0], QStringLiteral("-325"));
  EXPECT_EQ(plain[3], QStringLiteral(" 1.5E+20"));
  EXPECT_EQ(plain[9], QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("234,50"));
}
