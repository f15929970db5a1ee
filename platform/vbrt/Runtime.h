#pragma once
// The runtime's value functions, with its exact rules, under the regional profile.

#include "platform/vbrt/Variant.h"
#include "platform/vbrt/RuntimeError.h"
#include "platform/vbrt/Regional.h"

namespace vb {

// Val: the leading number of a text, full stop as decimal mark, blanks skipped anywhere,
// E/D exponents, &H and &O prefixes. Never raises for bad text (gives 0).
double Val(const QString& text);

// Str: invariant number text with a leading blank for non-negative numbers
// (Str(0.5) = " .5", Str(-0.5) = "-.5"); dates and Booleans as CStr gives them.
QString Str(const Variant& v);

// Number text without the leading blank, invariant form as Str gives it ("1234567.25", ".5").
QString NumberText(double d);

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

// Text functions with the runtime's meaning (1-based positions).
QString Left(const QString& s, int n);
QString Right(const QString& s, int n);
QString Mid(const QString& s, int start, int length = -1);
int InStr(int start, const QString& s, const QString& find);
QString Trim(const QString& s);   // blanks only (space), like the runtime
QString LTrim(const QString& s);
QString RTrim(const QString& s);
QString Space(int n);

int Year(const Variant& d);
int Month(const Variant& d);
int Day(const Variant& d);
int Weekday(const Variant& d);  // Sunday = 1
Variant Now();
Variant Date();

}  // namespace vb
