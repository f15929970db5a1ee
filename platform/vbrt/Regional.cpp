/*
 * Keeps one process-wide regional profile; setCurrent overwrites it, and every later current()
 * call and expandYear read the new values.
 */
#include "platform/vbrt/Regional.h"

namespace vb {

static RegionalProfile& currentProfile() {
  static RegionalProfile p = RegionalProfile::czech();
  return p;
}

RegionalProfile RegionalProfile::czech() { return RegionalProfile{}; }

const RegionalProfile& RegionalProfile::current() { return currentProfile(); }

void RegionalProfile::setCurrent(const RegionalProfile& p) { currentProfile() = p; }

int expandYear(int year) {
  // With pivot 30, year 29 gives 2029 and 30 gives 1930; negative years and years of three or more
  // digits pass unchanged.
  if (year >= 0 && year < 100) return year < RegionalProfile::current().twoDigitYearPivot ? 2000 + year : 1900 + year;
  return year;
}

}  // namespace vb
