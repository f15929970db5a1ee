#include "tests/support/TestEnv.h"

#include <QStandardPaths>
#include <clocale>

#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Regional.h"
#include "platform/vbrt/RuntimeError.h"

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
  m_former = std::setlocale(LC_ALL, nullptr);
  m_available = std::setlocale(LC_ALL, name) != nullptr;
}

CLocale::~CLocale() { std::setlocale(LC_ALL, m_former.constData()); }

long errorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace testenv
