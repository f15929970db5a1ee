#pragma once
// The runtime's value functions, with its exact rules, under the regional profile.

#include "platform/vbrt/Regional.h"
#include "platform/vbrt/RuntimeError.h"
#include "platform/vbrt/Variant.h"

#include <optional>

namespace vb {

// Val: the leading number of a text, full stop as decimal mark, blanks skipped anywhere,
// E/D exponents, &H and &O prefixes. Never raises for bad text (gives 0).
double Val(const QString& text);

// Str: invariant number text with a leading blank for non-negative numbers
// (Str(0.5) = " .5", Str(-0.5) = "-.5"); dates and Booleans as CStr gives them.
QString Str(const Variant& v);

// Number text without the leading blank, invariant form as Str gives it ("1234567.25", ".5").
QString NumberText(double d);
// The same for a numeric value of any storage type: a Single with 7 significant digits,
// a Currency with all its digits, the others with 15. Raises 13 for a value that is no number.
QString NumberText(const Variant& v);

int16_t CInt(const Variant& v);
int32_t CLng(const Variant& v);
double CDbl(const Variant& v);
QString CStr(const Variant& v);
bool CBool(const Variant& v);
Variant CDate(const Variant& v);

// Rounds half to even to a whole number; raises overflow when outside [lo, hi].
double RoundHalfEven(double d);

// DateSerial with the runtime's carry: month 13 is January of the next year, day 0 the
// last day of the month before; two-digit years go through the year window.
Variant DateSerial(int year, int month, int day);
Variant TimeSerial(int hour, int minute, int second);

// IsNumeric / IsDate under the regional profile ("1,5" is numeric with a decimal comma).
bool IsNumeric(const Variant& v);
bool IsDate(const Variant& v);

// Locale-aware readers used by the conversions. Return false when the text is not one.
bool ParseLocaleNumber(const QString& text, double& out);
bool ParseLocaleDate(const QString& text, double& serialOut);

// The comparison of two values by the runtime's rules for variants: numbers (Boolean, Date
// included) by value, texts by character codes, a number below any text, Empty as 0 beside a
// number and as "" beside a text. -1, 0 or 1; no value when either side is Null (the
// comparison is Null, which a condition takes as false). Arrays and objects raise 13.
std::optional<int> Compare(const Variant& a, const Variant& b);

// Array bounds: 13 (type mismatch) for a value that is no array.
int LBound(const Variant& a);
int UBound(const Variant& a);
// ReDim Preserve to lowerBound .. upper keeping the contents (new elements Empty). The
// lower bound never changes; upper may be lowerBound - 1 (no elements). 13 for no array,
// 9 for an upper bound below that.
void ReDimPreserve(Variant& a, int upper);

// Text functions with the runtime's meaning (1-based positions).
QString Left(const QString& s, int n);
QString Right(const QString& s, int n);
QString Mid(const QString& s, int start, int length = -1);
int InStr(int start, const QString& s, const QString& find);
QString Trim(const QString& s);  // blanks only (space), like the runtime
QString LTrim(const QString& s);
QString RTrim(const QString& s);
QString Space(int n);
QString UCase(const QString& s);
QString LCase(const QString& s);

int Year(const Variant& d);
int Month(const Variant& d);
int Day(const Variant& d);
int Weekday(const Variant& d);  // Sunday = 1
Variant Now();
Variant Date();

}  // namespace vb
