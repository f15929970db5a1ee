/*
 * Sets the shared test defaults and the scope guards that undo them. ClockAt always restores
 * kDefaultNow, not an earlier fixed time, so nested ClockAt scopes do not stack. CLocale saves the
 * current locale name before switching. expectSameUnderCzechLocale runs each conversion first
 * under "C", then under cs_CZ.UTF-8, and compares the results.
 */
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <clocale>

#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Regional.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/support/QtPrinters.h"

namespace testenv {

static const QDateTime kDefaultNow(QDate(2026, 2, 1), QTime(10, 0, 0));

void installDefaults() {
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  vb::Clock::setFixed(kDefaultNow);
  QStandardPaths::setTestModeEnabled(true);
}

ClockAt::ClockAt(const QDateTime& t) { vb::Clock::setFixed(t); }
ClockAt::~ClockAt() { vb::Clock::setFixed(kDefaultNow); }

CLocale::CLocale(const char* name) {
  // Copied at once, because the next setlocale call may overwrite the string it returns.
  m_former = std::setlocale(LC_ALL, nullptr);
  m_available = std::setlocale(LC_ALL, name) != nullptr;
}

CLocale::~CLocale() { std::setlocale(LC_ALL, m_former.constData()); }

QStringList expectSameUnderCzechLocale(const std::vector<NamedText>& conversions) {
  QStringList plain;
  {
    // The inner scope restores the original locale before the Czech one is set, so czech's
    // destructor brings back that original.
    CLocale c("C");
    for (const NamedText& n : conversions) plain << n.second();
  }
  CLocale czech("cs_CZ.UTF-8");
  if (!czech.available()) {
    ADD_FAILURE() << "the cs_CZ.UTF-8 locale is missing (locale-gen cs_CZ.UTF-8)";
    return plain;
  }
  for (size_t i = 0; i < conversions.size(); ++i)
    EXPECT_EQ(conversions[i].second(), plain[qsizetype(i)]) << conversions[i].first;
  return plain;
}

// Only vb::RuntimeError is caught; any other exception leaves this function.
long errorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace testenv
