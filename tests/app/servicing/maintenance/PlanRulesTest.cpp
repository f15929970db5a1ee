// The plan date rule, the last maintenance dates per type and the next maintenance, over
// plain rows.
#include <gtest/gtest.h>

#include "app/servicing/PlanDates.h"

using namespace izorv::servicing;

namespace {
// Shorthand for building the dates in the tables below.
QDate d(int y, int m, int day) { return QDate(y, m, day); }
}  // namespace

// IntervalPH divided by VytizeniPH, truncated toward zero, counts as months. For example, 1000/200
// gives 5 months, and 2004-03-10 becomes 2004-08-10, earlier than the 12-month date. 150/200
// truncates to 0, so DOd itself is returned. Month steps clamp to the month's end (31 January plus
// 1 month is 28 February). Zero use, a zero interval or no DOd gives no date.
TEST(PlanRules, PlanDateTable) {
  struct Case {
    const char* what;
    std::optional<QDate> DOd;
    long Interval, IntervalPH, VytizeniPH;
    std::optional<QDate> expected;
  };
  const Case cases[] = {
      {"month end", d(2005, 1, 31), 1, 0, 0, d(2005, 2, 28)},
      {"leap year", d(2004, 1, 31), 1, 0, 0, d(2004, 2, 29)},
      {"30-day month", d(2005, 3, 31), 1, 0, 0, d(2005, 4, 30)},
      {"over the year end", d(2005, 8, 31), 6, 0, 0, d(2006, 2, 28)},
      {"negative months", d(2005, 3, 15), -2, 0, 0, d(2005, 1, 15)},
      {"hours earlier than months", d(2004, 3, 10), 12, 1000, 200, d(2004, 8, 10)},
      {"hours below one month", d(2004, 3, 10), 0, 150, 200, d(2004, 3, 10)},
      {"negative hours truncate toward zero", d(2004, 3, 10), 0, -500, 200, d(2004, 1, 10)},
      {"hours without use (empty as zero)", d(2004, 3, 10), 0, 1000, 0, std::nullopt},
      {"no interval", d(2004, 3, 10), 0, 0, 0, std::nullopt},
      {"no last date", std::nullopt, 12, 1000, 200, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlanDate({c.DOd, c.Interval, c.IntervalPH, c.VytizeniPH}), c.expected);
  }
}

// Types match regardless of case: the "r" record of 5 May beats the "R" records for R. Records
// without a date are skipped, and so are types not in the set.
TEST(PlanRules, LastDatesTakeTheLatestDatedRecordOfAKnownType) {
  const QSet<QString> types{QStringLiteral("R"), QStringLiteral("K")};
  const QList<RecordDate> records{
      {QStringLiteral("R"), d(2024, 3, 3)}, {QStringLiteral("r"), d(2024, 5, 5)},
      {QStringLiteral("R"), d(2024, 4, 4)}, {QStringLiteral("K"), std::nullopt},  // unreadable date
      {QStringLiteral("X"), d(2025, 1, 1)},                                       // type no longer in the code list
  };
  const QHash<QString, QDate> last = LastDates(records, types);
  EXPECT_EQ(last.value(QStringLiteral("R")), d(2024, 5, 5));
  EXPECT_FALSE(last.contains(QStringLiteral("K")));
  EXPECT_FALSE(last.contains(QStringLiteral("X")));
}

// R takes 5 May as DOd and gets a DPlan 12 months later. K has no record any more, so DOd is
// cleared but DPlan stays. O gets its DOd, but with no usable interval its old DPlan is kept. Z is
// not a known type and is left untouched.
TEST(PlanRules, ApplyingLastDatesRecomputesPlansAndNeverClearsAPlanDate) {
  const QSet<QString> types{QStringLiteral("R"), QStringLiteral("K"), QStringLiteral("O")};
  QList<PlanRow> plans{
      {QStringLiteral("R"), d(2020, 1, 1), d(2021, 1, 1), 12, 0, 0},  // recomputed from the record
      {QStringLiteral("K"), d(2020, 1, 1), d(2021, 6, 1), 12, 0, 0},  // no record any more
      {QStringLiteral("O"), std::nullopt, d(2022, 2, 2), 0, 0, 0},    // no usable interval
      {QStringLiteral("Z"), d(2019, 9, 9), d(2020, 9, 9), 12, 0, 0},  // unknown type: left alone
  };
  const QHash<QString, QDate> last{{QStringLiteral("R"), d(2024, 5, 5)}, {QStringLiteral("O"), d(2024, 1, 1)}};
  ApplyLastDates(plans, last, types);
  EXPECT_EQ(plans[0].DOd, d(2024, 5, 5));
  EXPECT_EQ(plans[0].DPlan, d(2025, 5, 5));
  EXPECT_EQ(plans[1].DOd, std::nullopt);
  EXPECT_EQ(plans[1].DPlan, d(2021, 6, 1));
  EXPECT_EQ(plans[2].DOd, d(2024, 1, 1));
  EXPECT_EQ(plans[2].DPlan, d(2022, 2, 2));
  EXPECT_EQ(plans[3].DOd, d(2019, 9, 9));
  EXPECT_EQ(plans[3].DPlan, d(2020, 9, 9));
}

// Each plan is announced on its DPlan minus its notice days, and the earliest announcement is
// returned along with its type. B's 10 June minus 30 days is 11 May, earlier than A's 18 May. On a
// tie the first row wins, and a negative notice moves the announcement after the plan date.
TEST(PlanRules, NextMaintenanceTable) {
  struct Case {
    const char* what;
    QList<PlanDue> plans;
    std::optional<QDate> date;
    QString typ;
  };
  const Case cases[] = {
      {"earliest announcement wins", {{"A", d(2024, 6, 1), 14}, {"B", d(2024, 6, 10), 30}}, d(2024, 5, 11), "B"},
      {"ties go to the first row", {{"A", d(2024, 6, 1), 0}, {"B", d(2024, 6, 11), 10}}, d(2024, 6, 1), "A"},
      {"negative notice falls after the plan", {{"A", d(2024, 6, 1), -5}}, d(2024, 6, 6), "A"},
      {"undated plans are ignored", {{"A", std::nullopt, 0}, {"B", d(2024, 1, 1), 0}}, d(2024, 1, 1), "B"},
      {"no dated plan", {{"A", std::nullopt, 3}}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NextDue next = NextMaintenance(c.plans);
    EXPECT_EQ(next.date, c.date);
    EXPECT_EQ(next.Typ, c.typ);
  }
}
