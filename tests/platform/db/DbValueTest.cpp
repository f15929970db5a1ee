// Dates in the data file: the ISO texts read back into serial dates and written from them.

#include <gtest/gtest.h>

#include "platform/db/DbValue.h"
#include "platform/vbrt/RuntimeError.h"
#include "platform/vbrt/Variant.h"
#include "tests/support/TestEnv.h"

#include <sqlite3.h>
#include <QDate>
#include <cmath>

namespace {

double serialOf(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  const double days = vb::dateToSerial(QDate(y, m, d));
  const double frac = (hh * 3600 + mm * 60 + ss) / 86400.0;
  return days < 0 ? days - frac : days + frac;
}

struct ReadCase {
  const char* text;
  bool ok;
  double serial;
};

TEST(DbValueTest, IsoTextsReadAsSerialDates) {
  const ReadCase cases[] = {
      {"2026-02-01", true, serialOf(2026, 2, 1)},
      {"2026-02-01 08:30:00", true, serialOf(2026, 2, 1, 8, 30)},
      {"2026-2-1 8:30", true, serialOf(2026, 2, 1, 8, 30)},
      {"  2026-02-01T08:30:15.250 ", true, serialOf(2026, 2, 1, 8, 30, 15)},
      {"2024-02-29 23:59:59", true, serialOf(2024, 2, 29, 23, 59, 59)},
      // A clock time that a summer-time change skips locally is still the time written.
      {"2026-03-29 02:30:00", true, serialOf(2026, 3, 29, 2, 30)},
      {"1899-12-29 06:00:00", true, -1.25},  // before day 0 the time counts forward
      {"0100-01-01", true, -657434.0},
      {"9999-12-31 23:59:59", true, serialOf(9999, 12, 31, 23, 59, 59)},
      {"2026-02-30", false, 0},
      {"2023-02-29", false, 0},
      {"2026-13-01", false, 0},
      {"2026-00-10", false, 0},
      {"2026-02-01 24:00", false, 0},
      {"2026-02-01 10:60", false, 0},
      {"2026-02-01 10:5", false, 0},
      {"2026-02-01 10:05:61", false, 0},
      {"0000-01-01", false, 0},
      {"20260-01-01", false, 0},
      {"26-01-01", false, 0},
      {"2026-02-01x", false, 0},
      {"2026-02-01 08:30:00.", false, 0},
      {"2026/02/01", false, 0},
      {"", false, 0},
  };
  for (const ReadCase& c : cases) {
    double serial = -99;
    EXPECT_EQ(db::parseIsoDate(QString::fromLatin1(c.text), serial), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(serial, c.serial, 1e-9) << c.text;
    }
  }
}

TEST(DbValueTest, SerialDatesWrittenAsIsoTextAndReadBack) {
  const struct {
    double serial;
    const char* text;
  } cases[] = {
      {serialOf(2026, 2, 1), "2026-02-01"},
      {serialOf(2026, 2, 1, 8, 30, 15), "2026-02-01 08:30:15"},
      // Whole seconds, as the runtime keeps them; the last second of a day stays in it.
      {serialOf(2026, 2, 1) + 0.4 / 86400.0, "2026-02-01"},
      {serialOf(2026, 2, 1, 10) + 0.6 / 86400.0, "2026-02-01 10:00:01"},
      {serialOf(2026, 2, 1, 23, 59, 59) + 0.6 / 86400.0, "2026-02-01 23:59:59"},
      {-1.25, "1899-12-29 06:00:00"},
      {0, "1899-12-30"},
      {-657434.0, "0100-01-01"},
      {-657434.5, "0100-01-01 12:00:00"},
      {serialOf(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::isoDateText(c.serial), QString::fromLatin1(c.text)) << c.serial;
    double back = 0;
    ASSERT_TRUE(db::parseIsoDate(db::isoDateText(c.serial), back)) << c.text;
    EXPECT_EQ(db::isoDateText(back), QString::fromLatin1(c.text));
  }
}

// A serial that is no date is refused as the runtime refuses it, also when it is bound.
TEST(DbValueTest, SerialsOutsideTheCalendarOverflow) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?", -1, &st, nullptr), SQLITE_OK);
  for (const double serial : {-657435.0, 2958466.0, std::nan("")}) {
    EXPECT_EQ(testenv::errorNumberOf([&] { db::isoDateText(serial); }), vb::errOverflow) << serial;
    EXPECT_EQ(testenv::errorNumberOf([&] { db::bindVariant(st, 1, vb::Variant::Date(serial)); }), vb::errOverflow)
        << serial;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

}  // namespace
