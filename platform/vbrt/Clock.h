#pragma once
// "Today" and "now" for the whole program. Tests fix the time.

#include <QDateTime>

namespace vb {

class Clock {
 public:
  static QDateTime now();  // local time, whole seconds
  static QDate today();
  static void setFixed(const QDateTime& dt);  // tests: time stands still
  static void reset();                        // back to the system clock
};

}  // namespace vb
