#include <gtest/gtest.h>

#include "platform/vbrt/Runtime.h"
#include "tests/support/QtPrinters.h"

using namespace vb;

static long errorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

TEST(Runtime, Val) {
  const std::pair<const char*, double> cases[] = {
      {"12abc", 12}, {"1 2", 12}, {"", 0}, {"abc", 0}, {"&H1F", 31}, {"&HFFFF", -1}, {"&O17", 15},
      {" -3.5e2x", -350}, {"1,5", 1}, {".5", 0.5}, {"1D2", 100}, {"+7", 7}, {"1e", 1},
  };
  for (auto [t, v] : cases) EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(t)), v) << t;
}

TEST(Runtime, StrAndNumberText) {
  EXPECT_EQ(Str(Variant(0.5)), " .5");
  EXPECT_EQ(Str(Variant(-0.5)), "-.5");
  EXPECT_EQ(Str(Variant(1234567.25)), " 1234567.25");
  EXPECT_EQ(Str(Variant(int32_t(0))), " 0");
  EXPECT_EQ(Str(Variant(1e20)), " 1E+20");
  EXPECT_EQ(NumberText(-0.25), "-.25");
}

TEST(Runtime, CStrUsesTheCzechProfile) {
  EXPECT_EQ(CStr(Variant(1.5)), "1,5");
  EXPECT_EQ(CStr(Variant(0.5)), "0,5");
  EXPECT_EQ(CStr(Variant(QDate(2026, 2, 1))), "01.02.2026");
  EXPECT_EQ(CStr(Variant(QDateTime(QDate(2026, 2, 1), QTime(9, 5, 0)))), "01.02.2026 9:05:00");
  EXPECT_EQ(CStr(Variant(true)), "True");
}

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
  EXPECT_EQ(serialToDate(DateSerial(2025, 13, 1).rawDouble()), QDate(2026, 1, 1));
  EXPECT_EQ(serialToDate(DateSerial(2026, 1, 32).rawDouble()), QDate(2026, 2, 1));
  EXPECT_EQ(serialToDate(DateSerial(2026, 3, 0).rawDouble()), QDate(2026, 2, 28));
  EXPECT_EQ(serialToDate(DateSerial(2026, 0, 1).rawDouble()), QDate(2025, 12, 1));
  EXPECT_EQ(serialToDate(DateSerial(99, 12, 31).rawDouble()), QDate(1999, 12, 31));
  EXPECT_EQ(serialToDate(DateSerial(29, 1, 1).rawDouble()), QDate(2029, 1, 1));
}

TEST(Runtime, IsNumericAndIsDateUnderDecimalComma) {
  EXPECT_TRUE(IsNumeric(Variant("1,5")));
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
