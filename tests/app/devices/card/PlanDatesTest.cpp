// The plan date rule and the next maintenance, as tables of cases.
#include <gtest/gtest.h>

#include "app/servicing/PlanDates.h"

using izorv::servicing::NextMaintenance;
using izorv::servicing::PlanDate;
using izorv::servicing::PlanDue;
using izorv::servicing::PlanInputs;

namespace {

// d() keeps the case tables short.
QDate d(int y, int m, int day) { return QDate(y, m, day); }

// The text in what is printed when a case fails; a want of nullopt means PlanDate gives no date.
struct PlanCase {
  const char* what;
  PlanInputs in;
  std::optional<QDate> want;
};

TEST(PlanDates, PlanDateTable) {
  // As the expected dates show, the third and fourth numbers give months by whole division,
  // truncated toward zero: 1000/200 = 5 months after 10 Mar 2004 is 10 Aug, earlier than the
  // 12-month plan; -500/200 = -2, which gives 10 Jan. A month end that a shorter month lacks is
  // clamped to that month's last day, for example 31 Jan to 28 Feb.
  const PlanCase cases[] = {
      {"month end into February", {d(2005, 1, 31), 1, 0, 0}, d(2005, 2, 28)},
      {"month end into a leap February", {d(2004, 1, 31), 1, 0, 0}, d(2004, 2, 29)},
      {"31 March to 30 April", {d(2005, 3, 31), 1, 0, 0}, d(2005, 4, 30)},
      {"over the year end", {d(2005, 8, 31), 6, 0, 0}, d(2006, 2, 28)},
      {"negative months", {d(2005, 3, 15), -2, 0, 0}, d(2005, 1, 15)},
      {"hours earlier than months", {d(2004, 3, 10), 12, 1000, 200}, d(2004, 8, 10)},
      {"hours under a month give the last date", {d(2004, 3, 10), 0, 150, 200}, d(2004, 3, 10)},
      {"hours truncated toward zero", {d(2004, 3, 10), 0, -500, 200}, d(2004, 1, 10)},
      {"months earlier than hours", {d(2004, 3, 10), 2, 1000, 200}, d(2004, 5, 10)},
      {"hours without use give nothing", {d(2004, 3, 10), 0, 1000, 0}, std::nullopt},
      {"no intervals give nothing", {d(2004, 3, 10), 0, 0, 0}, std::nullopt},
      {"no last maintenance gives nothing", {std::nullopt, 12, 1000, 200}, std::nullopt},
  };
  // Comparing optionals checks that a date is present and that it is the right date.
  for (const PlanCase& c : cases) EXPECT_EQ(PlanDate(c.in), c.want) << c.what;
}

struct NextCase {
  const char* what;
  QList<PlanDue> plans;
  std::optional<QDate> date;
  QString typ;
};

TEST(PlanDates, NextMaintenanceTable) {
  // The date expected is the plan date minus its notice days: S gives 1 Jun - 14 = 18 May, R gives
  // 10 Jun - 30 = 11 May, so R wins. Where two plans fall on the same date, the earlier one in the
  // list is kept.
  const NextCase cases[] = {
      {"notice moves the earlier announcement",
       {{"S", d(2026, 6, 1), 14}, {"R", d(2026, 6, 10), 30}},
       d(2026, 5, 11),
       "R"},
      {"equal dates: the first plan wins", {{"S", d(2026, 6, 1), 0}, {"R", d(2026, 6, 11), 10}}, d(2026, 6, 1), "S"},
      {"negative notice comes after the plan", {{"K", d(2026, 6, 1), -5}}, d(2026, 6, 6), "K"},
      {"undated plans are ignored", {{"S", std::nullopt, 0}, {"O", d(2027, 1, 1), 1}}, d(2026, 12, 31), "O"},
      {"nothing dated", {{"S", std::nullopt, 3}}, std::nullopt, ""},
      {"no plans", {}, std::nullopt, ""},
  };
  for (const NextCase& c : cases) {
    // When nothing is dated, the result has no date and an empty Typ.
    const auto next = NextMaintenance(c.plans);
    EXPECT_EQ(next.date, c.date) << c.what;
    EXPECT_EQ(next.Typ, c.typ) << c.what;
  }
}

}  // namespace
