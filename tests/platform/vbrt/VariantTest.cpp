/*
 * Tests the Variant value itself: the varType code each constructor gives, Empty and Null as
 * different values, the day-serial epoch behind dates, and Currency as a scaled whole number. CStr
 * of Empty gives an empty string, while CStr of Null throws RuntimeError.
 */
#include <gtest/gtest.h>

#include "platform/vbrt/Runtime.h"
#include "tests/support/QtPrinters.h"

using namespace vb;

TEST(Variant, EmptyAndNullAreDistinct) {
  Variant e, n = Variant::Null();
  EXPECT_EQ(e.varType(), vbEmpty);
  EXPECT_EQ(n.varType(), vbNull);
  EXPECT_NE(e, n);
  EXPECT_EQ(CStr(e), QString());
  EXPECT_THROW(CStr(n), RuntimeError);
}

TEST(Variant, VarTypeCodes) {
  struct Case {
    Variant v;
    int type;
  };
  const Case cases[] = {
      {Variant(int16_t(1)), vbInteger},
      {Variant(int32_t(1)), vbLong},
      {Variant(1.5f), vbSingle},
      {Variant(1.5), vbDouble},
      {Variant::Currency(1.5), vbCurrency},
      {Variant(QDate(2026, 1, 1)), vbDate},
      {Variant("x"), vbString},
      {Variant(true), vbBoolean},
      {Variant::Byte(7), vbByte},
      {Variant::Decimal(1), vbDecimal},
      {Variant::Array({Variant(1.0)}), vbArray | vbVariant},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.varType(), c.type) << c.v.debugText().toStdString();
}

TEST(Variant, DateSerialRoundTrip) {
  const QDateTime dt(QDate(2026, 2, 1), QTime(13, 45, 30));
  EXPECT_EQ(Variant(dt).toDateTime(), dt);
  // Serial 0 is 30 Dec 1899, so 1 Jan 1900 is two days later.
  EXPECT_EQ(Variant(QDate(1899, 12, 30)).rawDouble(), 0);
  EXPECT_EQ(Variant(QDate(1900, 1, 1)).rawDouble(), 2);
  // Before the epoch the fraction still counts from midnight.
  EXPECT_EQ(serialToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

TEST(Variant, CurrencyRoundsToFourPlaces) {
  // Currency stores ten-thousandths: 1.23456 becomes 12345.6 and rounds to 12346. 0.00005 becomes
  // exactly 0.5 and rounds to the even 0. 1e16 does not fit and throws.
  EXPECT_EQ(Variant::Currency(1.23456).currencyScaled(), 12346);
  EXPECT_EQ(Variant::Currency(0.00005).currencyScaled(), 0);  // half to even
  EXPECT_THROW(Variant::Currency(1e16), RuntimeError);
}
