/*
 * Implements the checks, the amount in words and the rounding declared in the header. Each check
 * trims its input, walks its characters and returns one reason code at the first failure; the
 * shorter TestRC overloads pass throwaway outputs to the full one. CastkaSlovy cuts the whole part
 * into groups of three digits from the right and puts the groupWords of each in front of the
 * result, with the currency and fraction attached to the rightmost group. Okr scales by a power of
 * ten and passes the scaled value through through15Digits before truncating.
 */
#include "Moduly/Library/CzechNumbers.h"

#include <QByteArray>
#include <cmath>

#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Runtime.h"

namespace tamb::czech {

namespace {

// Only the ASCII digits 0 to 9 count, so digits of other scripts fail the checks; digitValue is
// meaningful only after this test.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
int digitValue(QChar c) { return c.unicode() - '0'; }

}  // namespace

// ---- checks -------------------------------------------------------------------------

uint8_t TestUcet(const QString& sUcet) {
  // Each weight is 2 to the power k modulo 11 (16 mod 11 gives the 5), so "19" sums 9·1 + 1·2 = 11
  // and is valid.
  static constexpr int kWeights[10] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
  const QString s = vb::Trim(sUcet);
  if (s.isEmpty()) return 2;
  int sum = 0;
  int k = 0;  // digits met so far, counted from the right
  for (qsizetype i = s.size() - 1; i >= 0; --i) {
    const QChar c = s[i];
    if (c == QLatin1Char('-')) continue;
    if (!isDigit(c)) return 4;
    // An eleventh digit fails here, before its weight would be read past the table; dashes are not
    // counted.
    if (k == 10) return 1;
    sum += digitValue(c) * kWeights[k++];
  }
  return sum % 11 == 0 ? 0 : 8;
}

uint8_t TestICO(const QString& sICO) {
  QString s = vb::Trim(sICO);
  if (s.isEmpty()) return 2;
  // Eight characters at most; shorter input gets leading zeros, so "123" becomes "00000123".
  if (s.size() >= 9) return 1;
  s = QString(8 - s.size(), QLatin1Char('0')) + s;
  int sum = 0;
  for (int i = 0; i < 7; ++i) {
    if (!isDigit(s[i])) return 4;
    // The first seven digits are weighted 8 down to 2.
    sum += digitValue(s[i]) * (8 - i);
  }
  // "25596641": the weighted sum is 176, 176 % 11 is 0, so check is 11, mapped to 1, which matches
  // the eighth digit.
  int check = 11 - sum % 11;
  if (check == 10)
    check = 0;
  else if (check == 11)
    check = 1;
  return vb::Val(s.mid(7, 1)) == check ? 0 : 8;
}

uint8_t TestRC(QString& sRC, uint8_t& byPohl, QDate& dtDatNar) {
  sRC = vb::Trim(sRC);
  if (sRC.isEmpty()) return 2;
  QString digits;
  for (qsizetype i = 0; i < sRC.size(); ++i) {
    const QChar c = sRC[i];
    // A "/" is accepted only as the seventh character (index 6) and is left out of digits; any
    // other non-digit gives 32.
    if (isDigit(c))
      digits += c;
    else if (!(c == QLatin1Char('/') && i == 6))
      return 32;
  }
  if (digits.size() != 9 && digits.size() != 10) return 1;

  const int yy = digits.left(2).toInt();
  const int thisYear = vb::Clock::today().year();
  // A two-digit year above the last two digits of the current year belongs to the previous
  // century, so the year of birth never lies in the future.
  const int century = thisYear / 100 - (yy > thisYear % 100 ? 1 : 0);
  const int year = century * 100 + yy;

  int month = digits.mid(2, 2).toInt();
  uint8_t sex = 1;
  // Months 51 to 62 mark a woman and lose 50 before the date is built, so "57" gives July.
  if (month >= 51 && month <= 62) {
    month -= 50;
    sex = 2;
  } else if (month < 1 || month > 12) {
    return 4;
  }
  const QDate born(year, month, digits.mid(4, 2).toInt());
  // QDate rejects a day the month lacks, such as 30 in February.
  if (!born.isValid()) return 8;
  // Only ten-digit numbers carry this check, the whole number divisible by 11; nine-digit numbers
  // skip it.
  if (digits.size() == 10 && digits.toLongLong() % 11 != 0) return 16;

  // The outputs are written only here, after every check has passed.
  sRC = digits.left(6) + QLatin1Char('/') + digits.mid(6);
  byPohl = sex;
  dtDatNar = born;
  return 0;
}

uint8_t TestRC(QString& sRC, uint8_t& byPohl) {
  QDate unused;
  return TestRC(sRC, byPohl, unused);
}

uint8_t TestRC(QString& sRC) {
  uint8_t unused = 0;
  return TestRC(sRC, unused);
}

// ---- amount in words ----------------------------------------------------------------

namespace {

// Unit words 1 to 19 (index 0 empty) and tens words 2 to 9.
const char* const kUnits[20] = {"",        "jedna",   "dva",      "tři",      "čtyři",    "pět",       "šest",
                                "sedm",    "osm",     "devět",    "deset",    "jedenáct", "dvanáct",   "třináct",
                                "čtrnáct", "patnáct", "šestnáct", "sedmnáct", "osmnáct",  "devatenáct"};
const char* const kTens[10] = {"",        "",        "dvacet",    "třicet",   "čtyřicet",
                               "padesát", "šedesát", "sedmdesát", "osmdesát", "devadesát"};

QString unitWord(int n) { return QString::fromUtf8(kUnits[n]); }
QString tensWord(int n) { return QString::fromUtf8(kTens[n]); }

// The words of one group of three digits; group 1 is the rightmost.
QString groupWords(const QString& group, int g, bool masculineOne) {
  // The group always has three digits: h is the hundreds, n the last two digits as a number.
  const int h = digitValue(group[0]);
  const QString tu = group.mid(1);
  const int n = tu.toInt();
  QString words;

  if (h == 1)
    words += QStringLiteral("sto");
  else if (h == 2)
    words += QStringLiteral("dvěstě");
  else if (h == 3 || h == 4)
    words += unitWord(h) + QStringLiteral("sta");
  else if (h >= 5)
    words += unitWord(h) + QStringLiteral("set");

  // "jeden" goes before the masculine tisíc and milion, or for USD; miliarda is feminine, hence
  // "dvě" for two of them.
  if (n == 1)
    words += (masculineOne || g == 2 || g == 3) ? QStringLiteral("jeden") : QStringLiteral("jedna");
  else if (n == 2 && g == 4)
    words += QStringLiteral("dvě");
  else if (n >= 10 && n <= 19)
    words += unitWord(n);
  else
    words += tensWord(n / 10) + unitWord(n % 10);  // nothing for 00

  // The plural form follows the last two digits only: 3 thousand ends "tisíce", 234 thousand
  // "tisíc".
  const bool twoToFour = n >= 2 && n <= 4;
  if (g == 2)
    words += twoToFour ? QStringLiteral("tisíce") : QStringLiteral("tisíc");
  else if (g == 3)
    words += n == 1 ? QStringLiteral("milion") : twoToFour ? QStringLiteral("miliony") : QStringLiteral("milionů");
  else if (g == 4)
    words += n == 1 ? QStringLiteral("miliarda") : twoToFour ? QStringLiteral("miliardy") : QStringLiteral("miliard");
  return words;
}

}  // namespace

QString CastkaSlovy(const vb::Variant& pCastka, const QString& pMena) {
  // Currency scaled by 10000: 1234.5 becomes 12345000.
  const int64_t scaled = pCastka.toCurrencyScaled();
  if (scaled < 0) return QStringLiteral("mínus ") + CastkaSlovy(vb::Variant::CurrencyScaled(-scaled), pMena);

  // The amount as the invariant number text writes it: no leading zero below one, the
  // fraction without trailing zeros.
  const int64_t whole = scaled / 10000;
  // Four fraction digits, trailing zeros cut, a single digit padded: 5000 gives "50", 1250 gives
  // "125", 0000 gives nothing.
  QString fraction = QStringLiteral("%1").arg(scaled % 10000, 4, 10, QLatin1Char('0'));
  while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  if (fraction.size() == 1) fraction += QLatin1Char('0');

  if (scaled == 0) return QStringLiteral("nula ") + pMena;

  const bool belowOne = whole == 0;
  // Below one the units group is all zeros and is written later as "nula".
  QString w = belowOne ? QStringLiteral("000") : QString::number(whole);
  // Padded to whole groups: 1234 becomes "001234", group 2 "001", group 1 "234".
  if (w.size() % 3) w.prepend(QString(3 - w.size() % 3, QLatin1Char('0')));

  const bool masculineOne = pMena == QLatin1String("USD");
  QString result;
  const int groups = static_cast<int>(w.size() / 3);
  for (int g = 1; g <= groups; ++g) {
    const QString group = w.mid(w.size() - 3 * g, 3);
    QString text;
    if (group != QLatin1String("000")) text = groupWords(group, g, masculineOne);
    // The units group carries the currency and fraction even when it is "000", so 1000 Kč gives
    // "jedentisíc Kč".
    if (g == 1) {
      if (belowOne) text = QStringLiteral("nula");
      text += QLatin1Char(' ') + pMena;
      if (!fraction.isEmpty()) text += QStringLiteral(" ,") + fraction;
    }
    if (g >= 5 && group != QLatin1String("000")) {
      result = QStringLiteral("???");
      text = QStringLiteral(" ");
    }
    result = text + result;
  }
  return result;
}

// ---- rounding -------------------------------------------------------------------------

namespace {

// The value written with 15 significant digits and read back, both in the invariant form
// whatever the process's C locale (a decimal comma would cut the text at its point).
double through15Digits(double x) {
  bool ok = false;
  const double v = QByteArray::number(x, 'g', 15).toDouble(&ok);
  if (!ok || !std::isfinite(v)) vb::raise(vb::errOverflow, QStringLiteral("Okr"));
  return v;
}

}  // namespace

double Okr(double dNumber, int16_t nRad, uint8_t byZp) {
  const double f = std::pow(10.0, nRad);
  const double x = dNumber * f;
  // f is 0 when a very negative nRad underflows and infinite when nRad is too large; both raise.
  if (!std::isfinite(f) || !std::isfinite(x) || f == 0) vb::raise(vb::errOverflow, QStringLiteral("Okr"));
  switch (byZp) {
    case 0:
      // 1.005 with nRad 2: 100.4999… plus 0.5 reads back as 101, giving 1.01.
      return std::trunc(through15Digits(x + (dNumber < 0 ? -0.5 : 0.5))) / f;
    case 1: {
      const double v = through15Digits(x);
      if (v == std::trunc(v)) return v / f;
      // A value with any fraction moves one unit away from zero: 2.31 with nRad 1 gives 23.1, then
      // 24, so 2.4.
      return (std::trunc(v) + (dNumber < 0 ? -1 : 1)) / f;
    }
    case 2:
      return std::trunc(through15Digits(x)) / f;
    default:
      return 0;
  }
}

}  // namespace tamb::czech
