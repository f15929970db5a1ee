/*
 * Format turns a Variant into text by a format string. An empty format gives general text, and a
 * named format (Fixed, Short Date and so on) is rewritten into a pattern. Any other format is
 * split into sections at ';' and classified as a text, date or number format by the codes it
 * holds. Number sections are tokenized and filled from the rounded decimal digits of the value,
 * date sections are tokenized into code runs and filled from the serial date, and text sections
 * put characters into @ and & places. Separators, the currency symbol and the true/false texts
 * come from RegionalProfile::current().
 */
#include "platform/vbrt/Format.h"

#include <QDate>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "platform/vbrt/Regional.h"
#include "platform/vbrt/Runtime.h"

namespace vb {

namespace {

// ---- common -----------------------------------------------------------------

enum class FormatKind { Number, Date, Text };

// Splits a user-defined format at ";" outside quoted text and escapes.
QStringList splitSections(const QString& f) {
  // Example: 0.00;(0.00);"zero;x" gives three sections, with the quoted ';' kept in the third.
  // Quotes and backslashes stay in the section text for the tokenizers, and an empty format still
  // gives one empty section.
  QStringList parts;
  QString cur;
  bool quoted = false;
  for (int i = 0; i < f.size(); ++i) {
    const QChar c = f[i];
    if (quoted) {
      cur += c;
      if (c == QLatin1Char('"')) quoted = false;
    } else if (c == QLatin1Char('"')) {
      cur += c;
      quoted = true;
    } else if (c == QLatin1Char('\\') && i + 1 < f.size()) {
      cur += c;
      cur += f[++i];
    } else if (c == QLatin1Char(';')) {
      parts << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts << cur;
  return parts;
}

bool isDateCode(QChar c) {
  switch (c.toLower().unicode()) {
    case 'd':
    case 'm':
    case 'y':
    case 'h':
    case 'n':
    case 's':
    case 'w':
    case 'q':
    case 'c':
    case 't':
      return true;
    default:
      return false;
  }
}

// What a format writes: digit places make it a number format, @ and & a text format, date
// codes a date format; a format of case marks alone is a text format, of literals alone a
// number format (a section such as "\Z\e\r\o").
FormatKind classify(const QString& f) {
  // This scans the whole format with all its sections, so a digit place in one section and a date
  // code in another give Number. Quoted text and escaped characters never count. Examples: yyyy is
  // Date, "@ d" is Text (text outranks the rest), and "0 d" is Number.
  bool digits = false, text = false, date = false, caseMarks = false;
  for (int i = 0; i < f.size(); ++i) {
    const QChar c = f[i];
    if (c == QLatin1Char('"')) {
      // An unclosed quote hides the rest of the format.
      const int end = f.indexOf(QLatin1Char('"'), i + 1);
      i = end < 0 ? f.size() : end;
    } else if (c == QLatin1Char('\\')) {
      ++i;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      digits = true;
    } else if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
      text = true;
    } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
      caseMarks = true;
    } else if (isDateCode(c)) {
      date = true;
    } else if (c.toLower() == QLatin1Char('a') && f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
      date = true;
    }
  }
  if (text) return FormatKind::Text;
  if (digits) return FormatKind::Number;
  if (date) return FormatKind::Date;
  return caseMarks ? FormatKind::Text : FormatKind::Number;
}

// The number a value stands for, false when it stands for none (a text that is not a number).
bool numberOf(const Variant& v, double& out) {
  // A string is read as a number first and only then as a date, whose serial then serves as its
  // number. Numbers, booleans and dates give their raw double; Null, Empty, arrays and objects
  // give false.
  if (v.isString()) {
    if (ParseLocaleNumber(v.stringRef(), out)) return true;
    return ParseLocaleDate(v.stringRef(), out);
  }
  if (v.isNumber() || v.isBoolean() || v.isDate()) {
    out = v.rawDouble();
    return true;
  }
  return false;
}

// The serial date a value stands for, false when it stands for none.
bool serialOf(const Variant& v, double& out) {
  // Same as numberOf with the order reversed: a string that reads both ways takes its date
  // reading.
  if (v.isString()) {
    if (ParseLocaleDate(v.stringRef(), out)) return true;
    return ParseLocaleNumber(v.stringRef(), out);
  }
  if (v.isNumber() || v.isBoolean() || v.isDate()) {
    out = v.rawDouble();
    return true;
  }
  return false;
}

// ---- numbers ----------------------------------------------------------------

// Decimal digits of x >= 0 rounded half away from zero to `frac` places, taken at 15
// significant digits: the integer digits without leading zeros ("" for 0) and exactly
// `frac` fraction digits.
void decimalDigits(double x, int frac, QString& intDigits, QString& fracDigits) {
  // Rounding works on the 15-digit scientific text, not on the double. Example: 2.675 at frac 2
  // gives the digits 267500000000000 with intLen 1 and kept 3; the next digit '5' rounds 267 up to
  // 268, giving "2" and "68".
  intDigits.clear();
  fracDigits = QString(frac, QLatin1Char('0'));
  // Zero, negative values, NaN and infinity all leave no integer digits and all-zero fraction
  // digits.
  if (!(x > 0) || std::isinf(x)) return;
  const QString e = QString::number(x, 'e', 14);  // d.dddddddddddddde+XX
  const int ePos = e.indexOf(QLatin1Char('e'));
  QString digits = e.left(1) + e.mid(2, ePos - 2);
  int intLen = e.mid(ePos + 1).toInt() + 1;
  const int kept = intLen + frac;
  // Here the leading digit lies past the digit that decides rounding, so the result is zero and
  // the zeros set above stand.
  if (kept < 0) return;
  if (kept < digits.size()) {
    const bool up = digits[kept] >= QLatin1Char('5');
    digits.truncate(kept);
    if (up) {
      // The carry runs through trailing 9s. Example: 9.996 at frac 2 keeps 999, which rounds to
      // 000; a 1 is prepended and intLen grows to 2, giving "10" and "00".
      int i = digits.size() - 1;
      while (i >= 0 && digits[i] == QLatin1Char('9')) digits[i--] = QLatin1Char('0');
      if (i >= 0) {
        digits[i] = QChar(digits[i].unicode() + 1);
      } else {
        digits.prepend(QLatin1Char('1'));
        ++intLen;
      }
    }
  } else {
    digits += QString(kept - digits.size(), QLatin1Char('0'));
  }
  if (intLen > 0) {
    intDigits = digits.left(intLen);
    fracDigits = digits.mid(intLen);
  } else {
    // For a value below 1, zeros fill the places between the point and the first digit. Example:
    // 0.009 at frac 2 keeps no digit, rounds the empty run up to "1" with intLen -1, and gives the
    // fraction "01".
    fracDigits = (QString(-intLen, QLatin1Char('0')) + digits).left(frac);
  }
  while (intDigits.startsWith(QLatin1Char('0'))) intDigits.remove(0, 1);
  fracDigits = fracDigits.leftJustified(frac, QLatin1Char('0'), true);
}

struct NumToken {
  enum Kind { Literal, Digit, Point, Comma, Percent, Exponent } kind;
  QString text;       // literal text; the digit character; the exponent letter
  bool plus = false;  // exponent written as E+
};

// Only the first '.' is a decimal point, and no '.' or ',' after the exponent counts. E or e is an
// exponent only when + or - follows it; otherwise it is a literal letter. Example: 0.0E+00 gives
// Digit, Point, Digit, Exponent, Digit, Digit.
QVector<NumToken> tokenizeNumber(const QString& f) {
  QVector<NumToken> t;
  bool point = false, exponent = false;
  for (int i = 0; i < f.size(); ++i) {
    const QChar c = f[i];
    if (c == QLatin1Char('"')) {
      const int end = f.indexOf(QLatin1Char('"'), i + 1);
      t.append({NumToken::Literal, f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1)});
      i = end < 0 ? f.size() : end;
    } else if (c == QLatin1Char('\\')) {
      if (i + 1 < f.size()) t.append({NumToken::Literal, QString(f[++i])});
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      t.append({NumToken::Digit, QString(c)});
    } else if (c == QLatin1Char('.') && !point && !exponent) {
      t.append({NumToken::Point, QString()});
      point = true;
    } else if (c == QLatin1Char(',') && !exponent) {
      t.append({NumToken::Comma, QString()});
    } else if (c == QLatin1Char('%')) {
      t.append({NumToken::Percent, QString()});
    } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !exponent && i + 1 < f.size() &&
               (f[i + 1] == QLatin1Char('+') || f[i + 1] == QLatin1Char('-'))) {
      NumToken e{NumToken::Exponent, QString(c)};
      e.plus = f[i + 1] == QLatin1Char('+');
      t.append(e);
      exponent = true;
      ++i;
    } else {
      t.append({NumToken::Literal, QString(c)});
    }
  }
  return t;
}

// Writes x >= 0 by one number section; `negative` puts a minus sign in front unless the
// written number is zero.
QString formatNumberSection(double x, const QString& section, bool negative) {
  // Two passes: the first counts the integer, fraction and exponent digit places, the percent
  // signs and the commas, and the second walks the tokens again, writing literals, separators and
  // digits in place.
  const RegionalProfile& p = RegionalProfile::current();
  const QVector<NumToken> tokens = tokenizeNumber(section);

  // The first point ends the integer part and the exponent token ends the fraction part; without
  // either, a part runs to the end.
  int pointAt = -1, expAt = -1;
  for (int i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == NumToken::Point && pointAt < 0) pointAt = i;
    if (tokens[i].kind == NumToken::Exponent) expAt = i;
  }
  const int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : tokens.size());
  const int fracEnd = expAt >= 0 ? expAt : tokens.size();

  int intPlaces = 0, fracPlaces = 0, expZeros = 0, percents = 0, scale = 0;
  bool grouping = false;
  for (int i = 0; i < tokens.size(); ++i) {
    const NumToken& t = tokens[i];
    if (t.kind == NumToken::Percent) ++percents;
    if (t.kind == NumToken::Digit) {
      if (i < intEnd)
        ++intPlaces;
      else if (i < fracEnd)
        ++fracPlaces;
      else if (t.text == QLatin1String("0"))
        ++expZeros;
    }
    // A comma with an integer digit place after it turns on grouping; a comma after all integer
    // places divides by 1000 instead. Example: "0," writes 12345 as 12.
    if (t.kind == NumToken::Comma && i < intEnd) {
      bool before = false, after = false;
      for (int j = 0; j < intEnd; ++j) {
        if (tokens[j].kind != NumToken::Digit) continue;
        (j < i ? before : after) = true;
      }
      if (after)
        grouping = true;
      else if (before)
        ++scale;
    }
  }

  // Each percent sign multiplies by 100, and this can overflow to infinity, which raises
  // errOverflow.
  for (int i = 0; i < percents; ++i) x *= 100;
  for (int i = 0; i < scale; ++i) x /= 1000;
  if (!std::isfinite(x)) raise(errOverflow, QStringLiteral("Format"));

  int exp10 = 0;
  QString intDigits, fracDigits;
  // The exponent is chosen so that the mantissa has max(intPlaces, 1) integer digits. Example:
  // 12345 with 0.00E+00 gives lead 1, exp10 4 and mantissa 1.2345, written as 1.23E+04.
  if (expAt >= 0) {
    const int lead = std::max(intPlaces, 1);
    if (x > 0) {
      exp10 = static_cast<int>(std::floor(std::log10(x))) - (lead - 1);
      decimalDigits(x / std::pow(10.0, exp10), fracPlaces, intDigits, fracDigits);
      // Example: 9.996 with 0.00E+00 rounds to "10", so exp10 becomes 1 and the mantissa is taken
      // again, giving 1.00E+01.
      if (intDigits.size() > lead) {  // rounding carried into one more digit
        ++exp10;
        decimalDigits(x / std::pow(10.0, exp10), fracPlaces, intDigits, fracDigits);
      }
    } else {
      decimalDigits(0, fracPlaces, intDigits, fracDigits);
    }
  } else {
    decimalDigits(x, fracPlaces, intDigits, fracDigits);
  }

  // A negative value that rounds to zero gets no minus sign.
  const bool isZero = intDigits.isEmpty() && std::all_of(fracDigits.cbegin(), fracDigits.cend(),
                                                         [](QChar c) { return c == QLatin1Char('0'); });
  QString out;
  if (negative && !isZero) out += QLatin1Char('-');

  const int intLen = intDigits.size();
  // power is the place value counted from the units digit; a thousand separator follows each digit
  // at power 3, 6, 9 and so on.
  auto emitDigit = [&](QChar d, int power) {
    out += d;
    if (grouping && power > 0 && power % 3 == 0) out += p.thousandSeparator;
  };
  // Used when the section has no integer digit place, so that the integer digits still appear.
  auto emitAllInt = [&]() {
    for (int k = 0; k < intLen; ++k) emitDigit(intDigits[k], intLen - 1 - k);
  };

  // Which fraction places are written: trailing "#" places drop their zeros.
  QVector<bool> fracShown(fracPlaces, true);
  {
    // Walking back from the last fraction place, each '#' place holding a 0 is hidden; the walk
    // stops at the first '0' place or nonzero digit. Example: 0.0# writes 1.5 as 1.5 and 1.25 as
    // 1.25.
    int idx = fracPlaces - 1;
    for (int i = fracEnd - 1; i > intEnd && idx >= 0; --i) {
      if (tokens[i].kind != NumToken::Digit) continue;
      if (tokens[i].text == QLatin1String("#") && fracDigits[idx] == QLatin1Char('0'))
        fracShown[idx--] = false;
      else
        break;
    }
  }

  int place = 0, fracIdx = 0;
  bool expWritten = false;
  // The exponent's size, padded with zeros to the number of '0' places after the exponent letter.
  const QString expText = [&] {
    QString s = QString::number(std::abs(exp10));
    return s.rightJustified(expZeros, QLatin1Char('0'));
  }();
  for (int i = 0; i < tokens.size(); ++i) {
    const NumToken& t = tokens[i];
    // Example: ".00" writes the integer digits of 12.5 at the point, giving 12.50 with the
    // regional separator.
    if (i == intEnd && intPlaces == 0) emitAllInt();  // ".00" still writes the integer digits
    switch (t.kind) {
      case NumToken::Literal:
        out += t.text;
        break;
      case NumToken::Comma:
        break;
      case NumToken::Percent:
        out += QLatin1Char('%');
        break;
      case NumToken::Point:
        out += p.decimalSeparator;
        break;
      case NumToken::Exponent:
        out += t.text;
        if (exp10 < 0)
          out += QLatin1Char('-');
        else if (t.plus)
          out += QLatin1Char('+');
        break;
      case NumToken::Digit:
        if (i < intEnd) {
          // place counts integer places from the left. Digits beyond the places go out before the
          // first place, and a place above the number's length writes 0 only if it is a '0' place.
          // Examples: 000 writes 7 as 007, ##0 writes 0 as 0, and 0 writes 123 as 123.
          const int power = intPlaces - 1 - place;
          if (place == 0 && intLen > intPlaces) {
            for (int k = 0; k < intLen - intPlaces; ++k) emitDigit(intDigits[k], intLen - 1 - k);
          }
          if (power < intLen)
            emitDigit(intDigits[intLen - 1 - power], power);
          else if (t.text == QLatin1String("0"))
            emitDigit(QLatin1Char('0'), power);
          ++place;
        } else if (i < fracEnd) {
          if (fracShown[fracIdx]) out += fracDigits[fracIdx];
          ++fracIdx;
        } else if (!expWritten) {
          out += expText;
          expWritten = true;
        }
        break;
    }
  }
  // A section with no digit place, point or exponent writes its literals and then the integer
  // digits. Example: an empty section writes 5 as 5, and a quoted literal alone writes 0 as just
  // the literal.
  if (intEnd == tokens.size() && intPlaces == 0) emitAllInt();
  return out;
}

// The first section serves positive values (and every value when it stands alone), the second
// serves negatives and carries its own sign, and the third serves zero; an empty second or third
// section falls back to the first. Example: 0;(0) writes -5 as (5).
QString formatNumber(double d, const QStringList& sections) {
  if (!std::isfinite(d)) raise(errOverflow, QStringLiteral("Format"));  // no number the runtime holds
  const int n = sections.size();
  if (d < 0) {
    if (n >= 2 && !sections[1].isEmpty()) return formatNumberSection(-d, sections[1], false);
    return formatNumberSection(-d, sections[0], true);
  }
  if (d == 0 && n >= 3 && !sections[2].isEmpty()) return formatNumberSection(0, sections[2], false);
  return formatNumberSection(d, sections[0], false);
}

// ---- dates ------------------------------------------------------------------

const char* const kMonths[] = {"leden",    "únor",  "březen", "duben", "květen",   "červen",
                               "červenec", "srpen", "září",   "říjen", "listopad", "prosinec"};
// These tables, with kMonths above, give the names written for mmm, mmmm, ddd and dddd; months are
// indexed from month - 1 and days from 0 for Sunday.
const char* const kMonthsShort[] = {"led", "úno", "bře", "dub", "kvě", "čvn", "čvc", "srp", "zář", "říj", "lis", "pro"};
const char* const kDays[] = {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"};
const char* const kDaysShort[] = {"ne", "po", "út", "st", "čt", "pá", "so"};
// Patterns for dddddd and ttttt, also used by the Long Date and Long Time names.
const char kLongDate[] = "d. mmmm yyyy";
const char kLongTime[] = "h:nn:ss";

struct DateToken {
  enum Kind {
    Literal,
    Day,
    Month,
    Minute,
    Year,
    Hour,
    Second,
    Week,
    Quarter,
    AmPm,
    DateSep,
    TimeSep,
    General,
    LongTime
  } kind;
  int count = 0;
  QString text;  // literal text; the AM/PM form as written
};

// Each run of one code letter, in either case, becomes one token whose count is the run's length;
// am/pm, ampm and a/p are matched before the single letters. Example: dd/mm/yyyy hh:nn gives Day
// 2, DateSep, Month 2, DateSep, Year 4, a space literal, Hour 2, TimeSep and Minute 2.
QVector<DateToken> tokenizeDate(const QString& f) {
  QVector<DateToken> t;
  for (int i = 0; i < f.size();) {
    const QChar c = f[i];
    const QChar l = c.toLower();
    auto run = [&](QChar ch) {
      int n = 0;
      while (i + n < f.size() && f[i + n].toLower() == ch) ++n;
      return n;
    };
    if (c == QLatin1Char('"')) {
      const int end = f.indexOf(QLatin1Char('"'), i + 1);
      t.append({DateToken::Literal, 0, f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1)});
      // Unlike the number tokenizer, this loop has no ++i, so i steps past the closing quote here.
      i = end < 0 ? f.size() : end + 1;
    } else if (c == QLatin1Char('\\')) {
      if (i + 1 < f.size()) t.append({DateToken::Literal, 0, QString(f[i + 1])});
      i += 2;
    } else if (c == QLatin1Char('/')) {
      t.append({DateToken::DateSep, 1, {}});
      ++i;
    } else if (c == QLatin1Char(':')) {
      t.append({DateToken::TimeSep, 1, {}});
      ++i;
    } else if (l == QLatin1Char('a') && f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
      t.append({DateToken::AmPm, 5, f.mid(i, 5)});
      i += 5;
    } else if (l == QLatin1Char('a') && f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
      t.append({DateToken::AmPm, 4, f.mid(i, 4)});
      i += 4;
    } else if (l == QLatin1Char('a') && f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
      t.append({DateToken::AmPm, 3, f.mid(i, 3)});
      i += 3;
    } else if (l == QLatin1Char('t') && run(l) >= 5) {
      t.append({DateToken::LongTime, 5, {}});
      i += 5;
    } else if (isDateCode(l) && l != QLatin1Char('t')) {
      const int n = run(l);
      DateToken::Kind k = DateToken::Literal;
      switch (l.unicode()) {
        case 'd':
          k = DateToken::Day;
          break;
        case 'm':
          k = DateToken::Month;
          break;
        case 'y':
          k = DateToken::Year;
          break;
        case 'h':
          k = DateToken::Hour;
          break;
        case 'n':
          k = DateToken::Minute;
          break;
        case 's':
          k = DateToken::Second;
          break;
        case 'w':
          k = DateToken::Week;
          break;
        case 'q':
          k = DateToken::Quarter;
          break;
        case 'c':
          k = DateToken::General;
          break;
      }
      t.append({k, n, {}});
      i += n;
    } else {
      t.append({DateToken::Literal, 0, QString(c)});
      ++i;
    }
  }
  // "m" and "mm" right after an hour, or right before a second, are minutes.
  auto isCode = [](const DateToken& x) {
    return x.kind != DateToken::Literal && x.kind != DateToken::DateSep && x.kind != DateToken::TimeSep;
  };
  // The neighbour search passes over literals and separators, so in hh:mm the colon does not stop
  // "mm" from becoming minutes; three or more m always stay a month.
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].kind != DateToken::Month || t[i].count > 2) continue;
    int prev = i - 1, next = i + 1;
    while (prev >= 0 && !isCode(t[prev])) --prev;
    while (next < t.size() && !isCode(t[next])) ++next;
    if ((prev >= 0 && t[prev].kind == DateToken::Hour) || (next < t.size() && t[next].kind == DateToken::Second))
      t[i].kind = DateToken::Minute;
  }
  return t;
}

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString formatDateTokens(double serial, const QVector<DateToken>& tokens);

QString formatDatePattern(double serial, const QString& pattern) {
  return formatDateTokens(serial, tokenizeDate(pattern));
}

// The date and the time of day are taken separately from the serial. An AM/PM token anywhere in
// the pattern puts every hour on the 12-hour clock.
QString formatDateTokens(double serial, const QVector<DateToken>& tokens) {
  const RegionalProfile& p = RegionalProfile::current();
  const QDate d = serialToDate(serial);
  const QTime tm = serialToTime(serial);
  bool twelve = false;
  for (const DateToken& t : tokens) twelve = twelve || t.kind == DateToken::AmPm;
  // dayOfWeek runs from 1 for Monday to 7 for Sunday; % 7 makes Sunday 0 to index the day tables.
  const int weekday = d.dayOfWeek() % 7;  // Sunday 0
  QString out;
  for (const DateToken& t : tokens) {
    switch (t.kind) {
      case DateToken::Literal:
        out += t.text;
        break;
      case DateToken::DateSep:
        out += p.dateSeparator;
        break;
      case DateToken::TimeSep:
        out += p.timeSeparator;
        break;
      case DateToken::Day:
        // Five d write the regional short date and six or more the long date, both from the serial
        // with its fraction dropped by floor.
        if (t.count == 1)
          out += QString::number(d.day());
        else if (t.count == 2)
          out += two(d.day());
        else if (t.count == 3)
          out += QString::fromUtf8(kDaysShort[weekday]);
        else if (t.count == 4)
          out += QString::fromUtf8(kDays[weekday]);
        else if (t.count == 5)
          out += formatDatePattern(std::floor(serial), p.shortDatePattern);
        else
          out += formatDatePattern(std::floor(serial), QString::fromLatin1(kLongDate));
        break;
      case DateToken::Month:
        if (t.count == 1)
          out += QString::number(d.month());
        else if (t.count == 2)
          out += two(d.month());
        else if (t.count == 3)
          out += QString::fromUtf8(kMonthsShort[d.month() - 1]);
        else
          out += QString::fromUtf8(kMonths[d.month() - 1]);
        break;
      case DateToken::Minute:
        out += t.count >= 2 ? two(tm.minute()) : QString::number(tm.minute());
        break;
      case DateToken::Second:
        out += t.count >= 2 ? two(tm.second()) : QString::number(tm.second());
        break;
      case DateToken::Hour: {
        int h = tm.hour();
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out += t.count >= 2 ? two(h) : QString::number(h);
        break;
      }
      case DateToken::Year:
        // y alone is the day of the year (5 February gives 36), yy is the last two digits of the
        // year, and three or more y give the year padded to four digits.
        if (t.count == 1)
          out += QString::number(d.dayOfYear());
        else if (t.count == 2)
          out += two(d.year() % 100);
        else
          out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
        break;
      // w is the weekday from 1 for Sunday to 7; ww counts Sunday-based weeks, with week 1 holding
      // 1 January. Example: when 1 January is a Saturday (offset 6), 2 January gives (1 + 6) / 7 +
      // 1 = 2.
      case DateToken::Week:
        if (t.count == 1)
          out += QString::number(weekday + 1);
        else
          out += QString::number((d.dayOfYear() - 1 + QDate(d.year(), 1, 1).dayOfWeek() % 7) / 7 + 1);
        break;
      case DateToken::Quarter:
        out += QString::number((d.month() - 1) / 3 + 1);
        break;
      case DateToken::AmPm: {
        // ampm writes fixed morning and afternoon texts; a/p and am/pm follow the case of their
        // first letter as written, so A/P gives A or P.
        const bool pm = tm.hour() >= 12;
        if (t.count == 4)
          out += pm ? QStringLiteral("odp.") : QStringLiteral("dop.");
        else if (t.count == 3) {
          const QChar c = pm ? QLatin1Char('P') : QLatin1Char('A');
          out += t.text[0].isUpper() ? c : c.toLower();
        } else {
          const QString s = pm ? QStringLiteral("PM") : QStringLiteral("AM");
          out += t.text[0].isUpper() ? s : s.toLower();
        }
        break;
      }
      case DateToken::General:
        out += CStr(Variant::Date(serial));
        break;
      case DateToken::LongTime:
        // The long time pattern has no AM/PM token, so ttttt always writes 24-hour time.
        out += formatDatePattern(serial, QString::fromLatin1(kLongTime));
        break;
    }
  }
  return out;
}

// ---- text -------------------------------------------------------------------

QString formatText(const QString& value, const QString& section) {
  // < and > set lower or upper case (the later one wins), and ! fills places from the left instead
  // of the right. With no places at all, the literals are written and the whole value follows
  // them.
  struct Tok {
    bool place;
    QChar ch;
    QString text;
  };
  QVector<Tok> toks;
  bool lower = false, upper = false, fromLeft = false;
  int places = 0;
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (c == QLatin1Char('"')) {
      const int end = section.indexOf(QLatin1Char('"'), i + 1);
      toks.append({false, {}, section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1)});
      i = end < 0 ? section.size() : end;
    } else if (c == QLatin1Char('\\')) {
      if (i + 1 < section.size()) toks.append({false, {}, QString(section[++i])});
    } else if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
      toks.append({true, c, {}});
      ++places;
    } else if (c == QLatin1Char('<')) {
      lower = true;
      upper = false;
    } else if (c == QLatin1Char('>')) {
      upper = true;
      lower = false;
    } else if (c == QLatin1Char('!')) {
      fromLeft = true;
    } else {
      toks.append({false, {}, QString(c)});
    }
  }
  const QString s = lower ? value.toLower() : upper ? value.toUpper() : value;
  QString out;
  if (places == 0) {
    for (const Tok& t : toks) out += t.text;
    return out + s;
  }
  const int len = s.size();
  int place = 0;
  for (const Tok& t : toks) {
    if (!t.place) {
      out += t.text;
      continue;
    }
    // The character index this place takes; extra characters go with the first place
    // (filled from the right) or the last one (filled from the left).
    int idx = fromLeft ? place : len - places + place;
    if (!fromLeft && place == 0 && len > places) out += s.left(len - places);
    if (idx >= 0 && idx < len)
      out += s[idx];
    else if (t.ch == QLatin1Char('@'))
      out += QLatin1Char(' ');
    if (fromLeft && place == places - 1 && len > places) out += s.mid(places);
    ++place;
  }
  return out;
}

// ---- named formats ----------------------------------------------------------

QString generalText(const Variant& v) {
  // Null and Empty give an empty string; Format has already raised for arrays and objects.
  if (v.isNull() || v.isEmpty() || v.isArray() || v.isObject()) return QString();
  return CStr(v);
}

// Gives true and the result when `name` is a named format.
bool namedFormat(const Variant& v, const QString& name, QString& out) {
  // Names match after trimming and lowering. A value that stands for no number or date is written
  // as general text rather than raising.
  const RegionalProfile& p = RegionalProfile::current();
  const QString n = name.trimmed().toLower();
  auto number = [&](const QString& pattern) {
    double d = 0;
    if (!numberOf(v, d))
      out = generalText(v);
    else
      out = formatNumber(d, splitSections(pattern));
    return true;
  };
  auto date = [&](const QString& pattern) {
    double s = 0;
    if (!serialOf(v, s))
      out = generalText(v);
    else
      out = formatDatePattern(s, pattern);
    return true;
  };
  auto choice = [&](const QString& yes, const QString& no) {
    double d = 0;
    if (!numberOf(v, d))
      out = generalText(v);
    else
      out = d != 0 ? yes : no;
    return true;
  };
  if (n == QLatin1String("general number")) {
    double d = 0;
    // Because numberOf falls back to dates, a text that reads only as a date comes out as its
    // serial number.
    out = numberOf(v, d) ? CStr(Variant(d)) : generalText(v);
    return true;
  }
  if (n == QLatin1String("currency")) {
    // The symbol is quoted so its letters count as literal text and not as codes; the second
    // section writes negatives with a leading minus.
    const QString sym = QLatin1String(" \"") + p.currencySymbol + QLatin1Char('"');
    return number(QLatin1String("#,##0.00") + sym + QLatin1String(";-#,##0.00") + sym);
  }
  if (n == QLatin1String("fixed")) return number(QStringLiteral("0.00"));
  if (n == QLatin1String("standard")) return number(QStringLiteral("#,##0.00"));
  if (n == QLatin1String("percent")) return number(QStringLiteral("0.00%"));
  if (n == QLatin1String("scientific")) return number(QStringLiteral("0.00E+00"));
  if (n == QLatin1String("yes/no")) return choice(QStringLiteral("Yes"), QStringLiteral("No"));
  if (n == QLatin1String("true/false")) return choice(p.trueText, p.falseText);
  if (n == QLatin1String("on/off")) return choice(QStringLiteral("On"), QStringLiteral("Off"));
  if (n == QLatin1String("general date")) {
    double s = 0;
    out = serialOf(v, s) ? CStr(Variant::Date(s)) : generalText(v);
    return true;
  }
  if (n == QLatin1String("long date")) return date(QString::fromLatin1(kLongDate));
  if (n == QLatin1String("medium date")) return date(QStringLiteral("d-mmm-yy"));
  if (n == QLatin1String("short date")) return date(p.shortDatePattern);
  if (n == QLatin1String("long time")) return date(QString::fromLatin1(kLongTime));
  if (n == QLatin1String("medium time")) return date(QStringLiteral("hh:nn AM/PM"));
  if (n == QLatin1String("short time")) return date(QStringLiteral("hh:nn"));
  return false;
}

}  // namespace

QString Format(const Variant& value, const QString& format) {
  if (value.isArray() || value.isObject()) raise(errTypeMismatch, QStringLiteral("Format"));
  if (format.isEmpty()) return generalText(value);
  QString named;
  if (namedFormat(value, format, named)) return named;

  const QStringList sections = splitSections(format);
  switch (classify(format)) {
    case FormatKind::Text: {
      // Null, an empty string and Empty use the second section when there is one. Otherwise Null
      // gives an empty result, while an empty string and Empty still go through the first section,
      // so its literals appear.
      if (value.isNull() || (value.isString() && value.stringRef().isEmpty()) || value.isEmpty())
        return sections.size() >= 2 ? formatText(QString(), sections[1])
                                    : (value.isNull() ? QString() : formatText(QString(), sections[0]));
      return formatText(CStr(value), sections[0]);
    }
    case FormatKind::Date: {
      // Null uses the fourth section when there is one, written as a number section for 0, so a
      // section of literals alone comes out as written; otherwise Null gives an empty string.
      if (value.isNull()) return sections.size() >= 4 ? formatNumberSection(0, sections[3], false) : QString();
      double s = 0;
      // A value that stands for no date is written in general form rather than raising.
      if (!serialOf(value, s)) return generalText(value);
      // Only the first section formats dates; the fourth serves Null alone.
      return formatDateTokens(s, tokenizeDate(sections[0]));
    }
    case FormatKind::Number: {
      if (value.isNull()) return sections.size() >= 4 ? formatNumberSection(0, sections[3], false) : QString();
      double d = 0;
      if (!numberOf(value, d)) return generalText(value);
      return formatNumber(d, sections);
    }
  }
  return QString();
}

}  // namespace vb
