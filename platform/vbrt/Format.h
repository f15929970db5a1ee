#pragma once
// The runtime's Format function: a value written by a named or user-defined format text,
// under the regional profile (decimal comma, no-break space for thousands, "." for "/").
//
// User-defined formats:
// - numbers: 0 # (digit places), . (decimal point), , (thousands, or scaling by 1000 right
//   of the last digit place), % (times 100), E+ E- e+ e- (exponent), up to four sections
//   "positive;negative;zero;null" (an empty section borrows the first one);
// - dates and times: d dd ddd dddd ddddd dddddd, w ww, m mm mmm mmmm (m after h, or before s,
//   is the minute), q, y yy yyyy, h hh, n nn, s ss, c, ttttt, AM/PM am/pm A/P a/p AMPM,
//   "/" and ":" written as the profile's date and time separators;
// - text: @ (character or blank), & (character or nothing), < (lower case), > (upper case),
//   ! (fill the places from the left); a second section is used for an empty text or Null;
// - everywhere: "quoted text" and \x are copied; any other character is copied.
// Named formats: General Number, Currency, Fixed, Standard, Percent, Scientific, Yes/No,
// True/False, On/Off, General Date, Long Date, Medium Date, Short Date, Long Time,
// Medium Time, Short Time.
//
// Null gives the null section when the format has one, else the empty text; Empty gives the
// empty text. A text that is neither a number nor a date is given back unchanged by a number
// or date format. Numbers are rounded half away from zero at 15 significant digits. A value
// written as a date that is no date (before 1 January 100, after 31 December 9999, NaN)
// raises the overflow (6), as CDate does; so does a number written by a number format that is
// infinite or NaN, or becomes infinite by its percent signs.

#include <QString>

#include "platform/vbrt/Variant.h"

namespace vb {

QString Format(const Variant& value, const QString& format = QString());

}  // namespace vb
