#pragma once
// Shared test fixtures: the fixed Czech profile, a fixed clock, temporary folders.

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace testenv {

// Czech regional profile, the clock at 2026-02-01 10:00:00, settings in a temporary folder.
void installDefaults();

// A fixed "now" for the duration of a scope.
class ClockAt {
 public:
  explicit ClockAt(const QDateTime& t);
  ~ClockAt();
};

// The number of the runtime error f raises; 0 when it raises none.
long errorNumberOf(const std::function<void()>& f);

}  // namespace testenv
