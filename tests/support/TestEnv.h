#pragma once
// Shared test fixtures: the fixed Czech profile, a fixed clock, temporary folders.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <utility>
#include <vector>

namespace testenv {

// Czech regional profile, the clock at 2026-02-01 10:00:00, settings in a temporary folder.
void installDefaults();

// A fixed "now" for the duration of a scope.
class ClockAt {
 public:
  explicit ClockAt(const QDateTime& t);
  ~ClockAt();
};

// The C library's locale of the process set to `name` (all categories) for a scope, as a
// desktop with that system locale runs the program; the former locale comes back after.
// available() is false when the system lacks the locale.
class CLocale {
 public:
  explicit CLocale(const char* name);
  ~CLocale();
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;
  bool available() const { return m_available; }

 private:
  QByteArray m_former;
  bool m_available = false;
};

// Conversions that each give a text, by name.
using NamedText = std::pair<const char*, std::function<QString()>>;

// What each conversion gives under the plain C locale of the C library. The test fails where
// one gives anything else under the Czech system locale (cs_CZ.UTF-8, decimal comma), or when
// that locale is missing.
QStringList expectSameUnderCzechLocale(const std::vector<NamedText>& conversions);

// The number of the runtime error f raises; 0 when it raises none.
long errorNumberOf(const std::function<void()>& f);

}  // namespace testenv
