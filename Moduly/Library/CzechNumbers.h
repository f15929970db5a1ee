#pragma once
// Czech business numbers: bank account, company identification number (IČO) and birth
// number checks, an amount of money in Czech words, and rounding in three modes.
//
// The checks return 0 for a valid number, otherwise one reason as a power of two:
//   code  TestUcet                   TestICO                        TestRC
//   1     more than ten digits       nine or more characters        not nine or ten digits
//   2     empty                      empty                          empty
//   4     not a digit or "-"         not a digit among first seven  month not 1-12 or 51-62
//   8     weighted sum not mod 11    check digit does not match     no such day in that month
//   16                                                              ten digits not mod 11
//   32                                                              not a digit, "/" not at 7
// The checks never raise.

#include <QDate>
#include <QString>
#include <cstdint>

#include "platform/vbrt/Variant.h"

namespace tamb::czech {

// Bank account number: "-" skipped anywhere, weights 1, 2, 4, 8, 5, 10, 9, 7, 3, 6 from the
// right, the weighted sum divisible by 11.
uint8_t TestUcet(const QString& sUcet);

// Company identification number: padded to eight characters with zeros on the left; the
// eighth is the check digit of the first seven.
uint8_t TestICO(const QString& sICO);

// Birth number (year, month, day, serial). sRC is trimmed in place; on success it is
// rewritten as the first six digits, "/" and the rest, byPohl is 1 for a man and 2 for a
// woman and dtDatNar the date of birth. The century is chosen so that the year of birth is
// never after the current year (vb::Clock). On failure byPohl and dtDatNar keep their values.
uint8_t TestRC(QString& sRC, uint8_t& byPohl, QDate& dtDatNar);
uint8_t TestRC(QString& sRC, uint8_t& byPohl);
uint8_t TestRC(QString& sRC);

// An amount of money (converted to Currency, four decimals) in Czech words, the currency text
// after a blank and the hundredths after " ,": 1234.5 with "Kč" gives
// "jedentisícdvěstětřicetčtyři Kč ,50". The currency text "USD" makes the units masculine.
// Amounts of 10^12 or more give " ???". A negative amount is written as "mínus " followed
// by the words of its absolute value.
QString CastkaSlovy(const vb::Variant& pCastka, const QString& pMena);

// Rounds dNumber to nRad decimals (negative nRad rounds to tens, hundreds, ...):
// byZp 0 half away from zero, 1 away from zero to the next unit, 2 toward zero; any other
// mode gives 0. The scaled value goes through a 15-significant-digit text round trip, which
// removes the floating-point noise of the scaling (1.005 rounds to 1.01). Raises the runtime's
// overflow (6) when the scale or the scaled value leaves the range of a double.
double Okr(double dNumber, int16_t nRad = 0, uint8_t byZp = 0);

}  // namespace tamb::czech
