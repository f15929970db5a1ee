/*
 * now returns the fixed time while one is set, otherwise local time with the milliseconds dropped;
 * reset empties the fixed time, and today takes now's date.
 */
#include "platform/vbrt/Clock.h"

namespace vb {

static QDateTime& fixedTime() {
  static QDateTime t;
  return t;
}

QDateTime Clock::now() {
  if (fixedTime().isValid()) return fixedTime();
  QDateTime t = QDateTime::currentDateTime();
  t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
  return t;
}

QDate Clock::today() { return now().date(); }

void Clock::setFixed(const QDateTime& dt) { fixedTime() = dt; }

void Clock::reset() { fixedTime() = QDateTime(); }

}  // namespace vb
