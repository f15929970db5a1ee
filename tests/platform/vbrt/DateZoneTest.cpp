// A serial names a wall-clock reading: its day and time of day, and every text made of them,
// are the same whatever the desktop's time zone, including the hour that local time skips.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <cstdlib>
#include <ctime>

#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/Variant.h"

namespace {

class TimeZone {
 public:
  explicit TimeZone(const char* tz) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
    qputenv("TZ", tz);
    tzset();
  }
  ~TimeZone() {
    if (m_had)
      qputenv("TZ", m_old);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  bool m_had;
  QByteArray m_old;
};

QStringList texts(const QList<double>& serials) {
  QStringList out;
  for (double s : serials) {
    // The same reading as a local date and time gives.
    const QDateTime local = vb::serialToDateTime(s);
    EXPECT_EQ(vb::serialToDate(s), local.date()) << s;
    EXPECT_EQ(vb::serialToTime(s), local.time()) << s;
    const vb::Variant v = vb::CDate(vb::Variant(s));
    out << vb::CStr(v) + QLatin1Char('|') + vb::Format(v, QStringLiteral("dd.mm.yyyy hh:nn:ss")) + QLatin1Char('|') +
               QString::number(vb::Year(v)) + QLatin1Char('|') + QString::number(vb::Day(v));
  }
  return out;
}

TEST(DateZone, TheSameTextsInEveryTimeZone) {
  QRandomGenerator rng(20260201);
  QList<double> serials;
  for (int i = 0; i < 20000; ++i) {
    // Whole seconds from 1 January 100 to 31 December 9999, and days of the recent decades.
    const double day = i % 2 ? double(rng.bounded(-657434, 2958465)) : double(rng.bounded(25000, 55000));
    serials << day + double(rng.bounded(86400)) / 86400.0;
  }
  // The spring hour that Central Europe skips, and the autumn hour it repeats.
  serials << 45382.0 + 2.5 / 24 << 45592.0 + 2.5 / 24 << 45382.0 + 2.0 / 24 << 45382.0 + 3.0 / 24;
  QStringList utc, prague;
  {
    TimeZone tz("UTC");
    utc = texts(serials);
  }
  {
    TimeZone tz("Europe/Prague");
    prague = texts(serials);
  }
  ASSERT_EQ(utc.size(), prague.size());
  for (int i = 0; i < utc.size(); ++i) ASSERT_EQ(utc.at(i), prague.at(i)) << "serial " << serials.at(i);
  EXPECT_EQ(vb::Format(vb::CDate(vb::Variant(45382.0 + 2.5 / 24)), QStringLiteral("hh:nn")), QStringLiteral("02:30"));
  EXPECT_EQ(vb::serialToTime(45382.0 + 2.5 / 24), QTime(2, 30));
  EXPECT_EQ(vb::serialToDate(-1.25), QDate(1899, 12, 29));
}

}  // namespace
