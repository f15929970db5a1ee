/*
 * Implements the runtime's conversions, number and date text, text parsing, comparison, array
 * bounds and text helpers. Text input goes through ParseLocaleNumber and ParseLocaleDate, which
 * read RegionalProfile::current(), so CDbl, CDate, CInt, CLng, CBool, IsNumeric and IsDate follow
 * whatever profile setCurrent installed; Val and NumberText use the invariant full stop instead.
 * Failures leave through raise with the runtime's error codes, and IsNumeric is the only function
 * here that catches them. Dates are serial doubles, converted by dateToSerial, serialToDate and
 * serialToTime.
 */
#include "platform/vbrt/Runtime.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "platform/vbrt/Clock.h"

namespace vb {

// Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3 (odd), so
// it gives -2.
double RoundHalfEven(double d) {
  const double fl = std::floor(d);
  const double diff = d - fl;
  if (diff > 0.5) return fl + 1;
  if (diff < 0.5) return fl;
  return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

// ---- Val ----------------------------------------------------------------

static bool isRadixPrefixed(const QString& s) {
  return s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) ||
         s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive);
}

// The value of "&H..." / "&O..." read as far as its digits go; `used` is the count of
// characters read. Up to four hex digits the value is an Integer with sign, up to 32 bits a
// Long with sign, as the runtime types such literals.
static double radixValue(const QString& s, int& used) {
  const bool hex = s.at(1).toUpper() == QLatin1Char('H');
  qint64 v = 0;
  int i = 2;
  for (; i < s.size(); ++i) {
    const int digit = QStringLiteral("0123456789ABCDEF").indexOf(s.at(i).toUpper());
    if (digit < 0 || digit >= (hex ? 16 : 8)) break;
    // Checked before each multiply so v stays far inside qint64; any value past 32 bits is
    // rejected below anyway.
    if (v > (Q_INT64_C(1) << 40)) raise(errOverflow);
    v = v * (hex ? 16 : 8) + digit;
  }
  used = i;
  // At most four hex or six octal digits with the top bit of 16 set read as a negative Integer:
  // "&HFFFF" gives -1 and "&H8000" gives -32768, but "&H0FFFF" has five digits and gives 65535.
  if (v <= 0xFFFF && v > 0x7FFF && (hex ? i - 2 <= 4 : i - 2 <= 6)) return static_cast<double>(static_cast<int16_t>(v));
  // Values of 17 to 32 bits with bit 31 set wrap to a negative Long, so "&HFFFFFFFF" gives -1.
  if (v <= 0xFFFFFFFFLL && v > 0x7FFFFFFF) return static_cast<double>(static_cast<int32_t>(v));
  if (v > 0xFFFFFFFFLL) raise(errOverflow);
  return static_cast<double>(v);
}

double Val(const QString& text) {
  // Blanks, tabs and line feeds are skipped anywhere.
  QString s;
  s.reserve(text.size());
  for (QChar c : text)
    if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) s += c;
  // Checked before any sign is read, so only text that begins with &H or &O after blanks are
  // removed takes the radix path.
  if (isRadixPrefixed(s)) {
    int used = 0;
    return radixValue(s, used);
  }
  QString num;
  int i = 0;
  if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) num += s[i++];
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.isDigit() && c.unicode() < 128) {
      num += c;
      digits = true;
    } else if (c == QLatin1Char('.') && !point) {
      num += c;
      point = true;
    } else
      break;
  }
  // A text with no leading digits, such as "abc", "." or "-", reads as 0 instead of raising.
  if (!digits) return 0;
  // D is taken as an exponent letter like E. The exponent is appended only when it has digits, so
  // "12E" and "12E+" read as 12.
  if (i < s.size() && (s[i].toUpper() == QLatin1Char('E') || s[i].toUpper() == QLatin1Char('D'))) {
    QString exp = QStringLiteral("e");
    int j = i + 1;
    if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+'))) exp += s[j++];
    bool expDigits = false;
    for (; j < s.size() && s[j].isDigit() && s[j].unicode() < 128; ++j) {
      exp += s[j];
      expDigits = true;
    }
    if (expDigits) num += exp;
  }
  bool ok = false;
  const double d = num.toDouble(&ok);
  if (std::isinf(d)) raise(errOverflow, QStringLiteral("Val"));
  return ok ? d : 0;  // an underflow reads as 0
}

// ---- number text ----------------------------------------------------------

static QString numberTextDigits(double d, int precision) {
  // Catches -0 as well, so a negative zero prints as "0" and never as "-0".
  if (d == 0) return QStringLiteral("0");
  QString t = QString::number(d, 'g', precision);
  // Exponent in the runtime's form: "1E+20", "1,5E-07".
  const int e = t.indexOf(QLatin1Char('e'));
  // Qt writes the exponent as "e+20" or "e-07"; the text is rebuilt as "E+20" with at least two
  // exponent digits and no leading zeros beyond two. The mantissa keeps its full stop here, and
  // callers replace it as they need.
  if (e >= 0) {
    QString mant = t.left(e);
    QString exp = t.mid(e + 1);
    QChar sign = exp.at(0);
    QString digits = exp.mid(1);
    while (digits.size() > 2 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    if (digits.size() < 2) digits.prepend(QLatin1Char('0'));
    t = mant + QLatin1Char('E') + sign + digits;
  }
  return t;
}

QString NumberText(double d) {
  // Fifteen significant digits absorb binary noise: 0.1 + 0.2 prints as "0.3" and then loses its
  // leading zero, giving ".3".
  QString t = numberTextDigits(d, 15);
  if (t.startsWith(QLatin1String("0.")))
    t.remove(0, 1);
  else if (t.startsWith(QLatin1String("-0.")))
    t.remove(1, 1);
  return t;
}

// Currency with all its digits: up to four decimals, trailing zeros dropped.
static QString currencyDigits(int64_t scaled, QChar point) {
  const bool negative = scaled < 0;
  // The magnitude is taken in unsigned arithmetic, so even the most negative int64 negates without
  // overflow.
  const quint64 mag = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
  // The scaled value is ten thousand times the amount: 12500 gives whole part 1 and fraction
  // "2500", which trims to "1.25"; -5000 gives "-0.5".
  QString t = QString::number(mag / 10000);
  QString frac = QStringLiteral("%1").arg(mag % 10000, 4, 10, QLatin1Char('0'));
  while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
  if (!frac.isEmpty()) t += point + frac;
  return negative ? QLatin1Char('-') + t : t;
}

QString NumberText(const Variant& v) {
  // Empty passes the check and prints as "0". Text, Null, dates and objects raise type mismatch.
  if (!v.isNumber() && !v.isBoolean() && !v.isEmpty()) raise(errTypeMismatch);
  if (v.varType() == vbCurrency) {
    QString t = currencyDigits(v.currencyScaled(), QLatin1Char('.'));
    if (t.startsWith(QLatin1String("0.")))
      t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0.")))
      t.remove(1, 1);
    return t;
  }
  if (v.varType() == vbSingle) {
    QString t = numberTextDigits(v.rawDouble(), 7);
    if (t.startsWith(QLatin1String("0.")))
      t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0.")))
      t.remove(1, 1);
    return t;
  }
  return NumberText(v.isEmpty() ? 0.0 : v.rawDouble());
}

static QString localeNumberText(double d, int precision) {
  QString t = numberTextDigits(d, precision);
  // Only the decimal mark is localized, so 1.5E-07 becomes "1,5E-07" under the default profile
  // while the E and its sign stay as they are.
  t.replace(QLatin1Char('.'), RegionalProfile::current().decimalSeparator);
  return t;
}

static QString timeText(const QTime& t) {
  const QString sep(RegionalProfile::current().timeSeparator);
  // The hour is not padded but minutes and seconds are: 9:05:03 prints as "9:05:03" with the
  // profile's separator.
  return QString::number(t.hour()) + sep + QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) + sep +
         QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
}

static QString shortDateText(const QDate& d) {
  // Runtime pattern codes: d/dd, m/mm, yy/yyyy; anything else is copied.
  const QString& p = RegionalProfile::current().shortDatePattern;
  QString out;
  // Each pass consumes a run of one letter, compared without regard to case. With "dd.mm.yyyy", 5
  // March 2024 gives "05.03.2024". A y run of one or two letters gives the year modulo 100, and
  // three or more give four digits. Any other character is copied once for each repeat in its run.
  for (int i = 0; i < p.size();) {
    const QChar c = p[i].toLower();
    int n = 1;
    while (i + n < p.size() && p[i + n].toLower() == c) ++n;
    if (c == QLatin1Char('d'))
      out += n >= 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) : QString::number(d.day());
    else if (c == QLatin1Char('m'))
      out += n >= 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) : QString::number(d.month());
    else if (c == QLatin1Char('y'))
      out += n >= 3 ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))
                    : QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
    else
      out += QString(n, p[i]);
    i += n;
  }
  return out;
}

QString CStr(const Variant& v) {
  if (v.isArray()) raise(errTypeMismatch);
  switch (v.varType()) {
    case vbEmpty:
      return QString();
    case vbNull:
      raise(errInvalidUseOfNull);
    case vbString:
      return v.stringRef();
    case vbBoolean:
      return v.rawDouble() != 0 ? RegionalProfile::current().trueText : RegionalProfile::current().falseText;
    case vbSingle:
      return localeNumberText(v.rawDouble(), 7);
    case vbCurrency: {
      QString t = currencyDigits(v.currencyScaled(), RegionalProfile::current().decimalSeparator);
      return t;
    }
    case vbDate: {
      const double s = v.rawDouble();
      const QDate d = serialToDate(s);
      const QTime t = serialToTime(s);
      // A serial with a whole part of 0 and a time prints the time alone (0.5 gives "12:00:00"). A
      // midnight time prints the date alone. Otherwise the date and time are joined by a blank.
      const bool hasTime = t != QTime(0, 0);
      if (std::trunc(s) == 0 && hasTime) return timeText(t);
      return hasTime ? shortDateText(d) + QLatin1Char(' ') + timeText(t) : shortDateText(d);
    }
    case vbObject:
      raise(errTypeMismatch);
    default:
      // Integer, Long, Double and other numeric storage print with 15 significant digits and the
      // profile's decimal mark.
      return localeNumberText(v.rawDouble(), 15);
  }
}

QString Str(const Variant& v) {
  if (v.isNull()) return QString();  // Str(Null) is Null; callers get an empty text
  // Booleans and dates keep CStr's localized text. Text is read under the profile and then printed
  // in invariant form, so Str("1,5") gives " 1.5".
  if (v.isBoolean() || v.isDate()) return CStr(v);
  // A text is read as a number first ("1,5" under the Czech profile), else type mismatch.
  const Variant n = v.isString() ? Variant(CDbl(v)) : v;
  const QString t = NumberText(n);
  return t.startsWith(QLatin1Char('-')) ? t : QLatin1Char(' ') + t;
}

// ---- parsing under the profile ----------------------------------------------

bool ParseLocaleNumber(const QString& text, double& out) {
  const RegionalProfile& p = RegionalProfile::current();
  QString s = text.trimmed();
  if (s.isEmpty()) return false;
  if (isRadixPrefixed(s)) {
    int used = 0;
    const double v = radixValue(s, used);
    // The radix text must be used up entirely and have at least one digit, so "&H" and "&H1G" are
    // rejected. radixValue can still raise overflow from here, which is why IsNumeric catches
    // errors.
    if (used <= 2 || used != s.size()) return false;
    out = v;
    return true;
  }
  bool negative = false;
  // Parentheses mark a negative amount. A sign inside flips it again, so "(-5)" reads as 5.
  if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
    negative = true;
    s = s.mid(1, s.size() - 2).trimmed();
  }
  // A trailing currency symbol is removed before the sign is read, so "-5 Kč" and "(5 Kč)" both
  // parse.
  if (!p.currencySymbol.isEmpty() && s.endsWith(p.currencySymbol))
    s = s.left(s.size() - p.currencySymbol.size()).trimmed();
  // A leading sign or a trailing minus is accepted, but not both: "5-" reads as -5, while "-5-"
  // keeps its trailing "-" and fails in the loop.
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
    negative ^= s[0] == QLatin1Char('-');
    s = s.mid(1).trimmed();
  } else if (s.endsWith(QLatin1Char('-'))) {
    negative = !negative;
    s.chop(1);
    s = s.trimmed();
  }
  QString plain;
  bool digits = false, point = false, exp = false;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.isDigit() && c.unicode() < 128) {
      plain += c;
      digits = true;
    } else if (c == p.decimalSeparator && !point && !exp) {
      plain += QLatin1Char('.');
      point = true;
    } else if ((c == p.thousandSeparator || c == QLatin1Char(' ') || c == QChar(0x00A0)) && !point && !exp && digits)
      continue;
    else if ((c == QLatin1Char('E') || c == QLatin1Char('e') || c == QLatin1Char('D') || c == QLatin1Char('d')) &&
             digits && !exp) {
      plain += QLatin1Char('e');
      exp = true;
      // The exponent sign is copied with it. Something must follow the letter or the sign, so "1e"
      // and "1e+" fail; "1e+x" fails on the x in the next pass.
      if (i + 1 < s.size() && (s[i + 1] == QLatin1Char('-') || s[i + 1] == QLatin1Char('+'))) plain += s[++i];
      if (i + 1 >= s.size()) return false;
    } else
      return false;
  }
  if (!digits) return false;
  bool ok = false;
  const double d = plain.toDouble(&ok);
  if (!ok) return false;
  out = negative ? -d : d;
  return true;
}

bool ParseLocaleDate(const QString& text, double& serialOut) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return false;
  // The patterns are tried in order: ISO year-month-day, then day.month with an optional year,
  // trailing dot and time, then a time alone. Time parts that are absent capture as empty text and
  // read as 0.
  static const QRegularExpression iso(
      QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
  static const QRegularExpression local(QStringLiteral(
      "^(\\d{1,2})[./-](\\d{1,2})(?:[./-](\\d{1,4}))?\\.?(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
  static const QRegularExpression timeOnly(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
  int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
  bool hasDate = true;
  if (auto mt = iso.match(s); mt.hasMatch()) {
    y = mt.captured(1).toInt();
    m = mt.captured(2).toInt();
    d = mt.captured(3).toInt();
    hh = mt.captured(4).toInt();
    mi = mt.captured(5).toInt();
    ss = mt.captured(6).toInt();
  } else if (auto ml = local.match(s); ml.hasMatch()) {
    d = ml.captured(1).toInt();
    m = ml.captured(2).toInt();
    // A missing year takes the current year ("5.3." is 5 March of this year). One- or two-digit
    // years go through the year window ("5.3.24" gives 2024 with pivot 30). Three-digit years are
    // rejected.
    y = ml.captured(3).isEmpty() ? Clock::today().year() : expandYear(ml.captured(3).toInt());
    if (ml.captured(3).size() == 3) return false;
    hh = ml.captured(4).toInt();
    mi = ml.captured(5).toInt();
    ss = ml.captured(6).toInt();
  } else if (auto mtm = timeOnly.match(s); mtm.hasMatch()) {
    hasDate = false;
    hh = mtm.captured(1).toInt();
    mi = mtm.captured(2).toInt();
    ss = mtm.captured(3).toInt();
  } else {
    return false;
  }
  // Only upper limits are checked here; the patterns admit no signs, and impossible dates such as
  // 31.2 fail QDate's validity check.
  if (hh > 23 || mi > 59 || ss > 59) return false;
  double serial = 0;
  if (hasDate) {
    const QDate date(y, m, d);
    if (!date.isValid() || y < 100 || y > 9999) return false;
    serial = dateToSerial(date);
  }
  const double frac = (hh * 3600 + mi * 60 + ss) / 86400.0;
  // Before serial 0 the time fraction is subtracted, so it counts away from zero: serial -1 at
  // 6:00 gives -1.25. A time alone gives serial 0 plus its fraction, so "12:00" gives 0.5.
  serialOut = serial < 0 ? serial - frac : serial + frac;
  return true;
}

// ---- conversions ------------------------------------------------------------

double CDbl(const Variant& v) {
  if (v.isArray()) raise(errTypeMismatch);
  switch (v.varType()) {
    case vbEmpty:
      return 0;
    case vbNull:
      raise(errInvalidUseOfNull);
    case vbString: {
      double d = 0;
      if (ParseLocaleNumber(v.stringRef(), d)) return d;
      // When the text is not a number, the profile's true and false texts are accepted without
      // regard to case, true giving -1. CBool also accepts the English words.
      if (v.stringRef().trimmed().compare(RegionalProfile::current().trueText, Qt::CaseInsensitive) == 0) return -1;
      if (v.stringRef().trimmed().compare(RegionalProfile::current().falseText, Qt::CaseInsensitive) == 0) return 0;
      raise(errTypeMismatch);
    }
    case vbObject:
      raise(errTypeMismatch);
    default:
      return v.rawDouble();
  }
}

static double roundedInRange(const Variant& v, double lo, double hi) {
  const double r = RoundHalfEven(CDbl(v));
  // NaN fails every comparison, so it is checked on its own. CInt(32767.5) rounds to 32768 and
  // raises overflow.
  if (r < lo || r > hi || std::isnan(r)) raise(errOverflow);
  return r;
}

int16_t CInt(const Variant& v) { return static_cast<int16_t>(roundedInRange(v, -32768, 32767)); }
int32_t CLng(const Variant& v) { return static_cast<int32_t>(roundedInRange(v, -2147483648.0, 2147483647.0)); }

bool CBool(const Variant& v) {
  if (v.isString()) {
    const QString t = v.stringRef().trimmed();
    // The profile's texts and the English "True"/"False" are checked first. Any other text goes
    // through CDbl, so "0" is false, "1,5" is true and "abc" raises type mismatch.
    if (t.compare(RegionalProfile::current().trueText, Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
      return true;
    if (t.compare(RegionalProfile::current().falseText, Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
      return false;
  }
  return CDbl(v) != 0;
}

static Variant dateInRange(double serial) {
  if (!isDateSerial(serial)) raise(errOverflow);
  return Variant::Date(serial);
}

Variant CDate(const Variant& v) {
  if (v.isArray()) raise(errTypeMismatch);
  switch (v.varType()) {
    case vbDate:
      // A Date value is checked again, so an out-of-range serial raises overflow rather than
      // passing through.
      return dateInRange(v.rawDouble());
    case vbNull:
      raise(errInvalidUseOfNull);
    case vbEmpty:
      return Variant::Date(0);
    case vbString: {
      double serial = 0;
      // A date reading wins over a number reading: under the default profile "1.5" is 1 May of
      // this year, while "1,5" is serial 1.5. A parsed date needs no range check because
      // ParseLocaleDate already limits the year to 100..9999.
      if (ParseLocaleDate(v.stringRef(), serial)) return Variant::Date(serial);
      double d = 0;
      if (ParseLocaleNumber(v.stringRef(), d)) return dateInRange(d);
      raise(errTypeMismatch);
    }
    case vbObject:
      raise(errTypeMismatch);
    default:
      return dateInRange(v.rawDouble());
  }
}

Variant DateSerial(int year, int month, int day) {
  year = expandYear(year);
  // Month carry first, then the day counts from the first of that month.
  int y = year + (month - 1) / 12;
  // Division and remainder truncate toward zero, so a negative remainder borrows a year. Month 13
  // gives y + 1 and January. Month 0 gives (-1)/12 = 0 and a remainder of -1, which becomes
  // December of the year before.
  int m = (month - 1) % 12;
  if (m < 0) {
    m += 12;
    --y;
  }
  const QDate first(y, m + 1, 1);
  if (!first.isValid() || y < 100 || y > 9999) raise(errInvalidProcedureCall, QStringLiteral("DateSerial"));
  // Days count from the first of the month, so day 0 is the last day of the month before and day
  // 32 of January is 1 February. The result is checked again because the day offset can leave the
  // year range.
  const QDate d = first.addDays(day - 1);
  if (d.year() < 100 || d.year() > 9999) raise(errInvalidProcedureCall, QStringLiteral("DateSerial"));
  return Variant::Date(dateToSerial(d));
}

Variant TimeSerial(int hour, int minute, int second) {
  // Computed in double so large arguments cannot overflow int. Parts past a day carry into the
  // date part: TimeSerial(25, 0, 0) gives about 1.0417.
  const double secs = hour * 3600.0 + minute * 60.0 + second;
  return dateInRange(secs / 86400.0);
}

bool IsNumeric(const Variant& v) {
  if (v.isArray()) return false;
  switch (v.varType()) {
    case vbEmpty:
      // Empty counts as numeric, while Dates, Null and objects do not. Booleans and all numeric
      // types reach the default case and count as numeric.
      return true;
    case vbNull:
    case vbObject:
    case vbDate:
      return false;
    case vbString: {
      // A text too large for any number ("&H7FFFFFFFF") is no number: the test answers, it
      // never raises the overflow that converting the text would.
      double d = 0;
      try {
        return ParseLocaleNumber(v.stringRef(), d);
      } catch (const RuntimeError&) {
        return false;
      }
    }
    default:
      return true;
  }
}

bool IsDate(const Variant& v) {
  if (v.isDate()) return true;
  // Only Date values and text that ParseLocaleDate reads count. A number, or text such as "1,5"
  // that CDate accepts through its number fallback, is no date here.
  if (!v.isString()) return false;
  double serial = 0;
  return ParseLocaleDate(v.stringRef(), serial);
}

// ---- comparison and arrays ---------------------------------------------------

std::optional<int> Compare(const Variant& a, const Variant& b) {
  if (a.isNull() || b.isNull()) return std::nullopt;
  if (a.isArray() || b.isArray() || a.isObject() || b.isObject()) raise(errTypeMismatch);
  const int ta = a.varType(), tb = b.varType();
  if (ta == vbError || tb == vbError) raise(errTypeMismatch);
  const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  const bool sa = a.isString(), sb = b.isString();
  if (sa || sb) {
    // QString::compare returns an arbitrary magnitude; comparing it with 0 reduces it to -1, 0 or
    // 1, by UTF-16 code units.
    if (sa && sb) return sign(a.stringRef().compare(b.stringRef(), Qt::CaseSensitive), 0);
    if (a.isEmpty()) return sign(QString().compare(b.stringRef(), Qt::CaseSensitive), 0);
    if (b.isEmpty()) return sign(a.stringRef().compare(QString(), Qt::CaseSensitive), 0);
    return sa ? 1 : -1;  // a number is below any text
  }
  // Two Currency values are compared as exact scaled integers, so precision lost in a double
  // cannot make unequal amounts compare equal.
  if (ta == vbCurrency && tb == vbCurrency) return sign(a.currencyScaled(), b.currencyScaled());
  return sign(a.isEmpty() ? 0.0 : a.rawDouble(), b.isEmpty() ? 0.0 : b.rawDouble());
}

int LBound(const Variant& a) {
  if (!a.isArray()) raise(errTypeMismatch);
  return a.lowerBound();
}

int UBound(const Variant& a) {
  if (!a.isArray()) raise(errTypeMismatch);
  return a.upperBound();
}

void ReDimPreserve(Variant& a, int upper) {
  if (!a.isArray()) raise(errTypeMismatch);
  if (upper < a.lowerBound() - 1) raise(errSubscriptOutOfRange);
  // With lower bound 1 and upper 3 the array holds 3 items; upper 0 leaves it empty.
  a.arrayItems().resize(upper - a.lowerBound() + 1);
}

// ---- text -------------------------------------------------------------------

QString Left(const QString& s, int n) {
  if (n < 0) raise(errInvalidProcedureCall, QStringLiteral("Left"));
  return s.left(n);
}

QString Right(const QString& s, int n) {
  if (n < 0) raise(errInvalidProcedureCall, QStringLiteral("Right"));
  return s.right(n);
}

QString Mid(const QString& s, int start, int length) {
  if (start < 1) raise(errInvalidProcedureCall, QStringLiteral("Mid"));
  // A negative length means to the end of the text. A start past the end gives an empty text.
  return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

int InStr(int start, const QString& s, const QString& find) {
  if (start < 1) raise(errInvalidProcedureCall, QStringLiteral("InStr"));
  // A start past the end gives 0 even when find is empty. Otherwise the 0-based index is shifted,
  // so a miss (-1) becomes 0 and InStr(2, "abcab", "ab") gives 4.
  if (start > s.size()) return 0;
  if (find.isEmpty()) return start;
  return s.indexOf(find, start - 1) + 1;
}

QString LTrim(const QString& s) {
  int i = 0;
  while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
  return s.mid(i);
}

QString RTrim(const QString& s) {
  int n = s.size();
  while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
  return s.left(n);
}

QString Trim(const QString& s) {
  qsizetype from = 0, to = s.size();
  while (to > 0 && s[to - 1] == QLatin1Char(' ')) --to;
  while (from < to && s[from] == QLatin1Char(' ')) ++from;
  // When nothing is trimmed, the argument is returned whole instead of being copied through mid.
  return from == 0 && to == s.size() ? s : s.mid(from, to - from);
}

QString UCase(const QString& s) { return s.toUpper(); }
QString LCase(const QString& s) { return s.toLower(); }

QString Space(int n) {
  if (n < 0) raise(errInvalidProcedureCall, QStringLiteral("Space"));
  return QString(n, QLatin1Char(' '));
}

// Each of these goes through CDate, so text is parsed under the profile, Null raises invalid use
// of Null, and an out-of-range serial raises overflow.
int Year(const Variant& d) { return serialToDate(CDate(d).rawDouble()).year(); }
int Month(const Variant& d) { return serialToDate(CDate(d).rawDouble()).month(); }
int Day(const Variant& d) { return serialToDate(CDate(d).rawDouble()).day(); }
// Qt numbers Monday as 1 and Sunday as 7; taking the remainder by 7 and adding 1 turns Sunday into
// 1 and Monday into 2.
int Weekday(const Variant& d) { return serialToDate(CDate(d).rawDouble()).dayOfWeek() % 7 + 1; }

Variant Now() { return Variant(Clock::now()); }
Variant Date() { return Variant(Clock::today()); }

}  // namespace vb
