#include "tests/support/TestEnv.h"

#include <QStandardPaths>

#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Regional.h"

namespace testenv {

static const QDateTime kDefaultNow(QDate(2026, 2, 1), QTime(10, 0, 0));

void installDefaults() {
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  vb::Clock::setFixed(kDefaultNow);
  QStandardPaths::setTestModeEnabled(true);
}

ClockAt::ClockAt(const QDateTime& t) { vb::Clock::setFixed(t); }
ClockAt::~ClockAt() { vb::Clock::setFixed(kDefaultNow); }

}  // namespace testenv
