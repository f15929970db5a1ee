/*
 * Converts between the runtime's serial dates and the ISO text the data file stores, and binds
 * runtime values to sqlite3 statement parameters. Dates go through day counts from 1970-01-01,
 * shifted by kEpochDays to the serial's day 0. isoDateChars writes the text into a caller's stack
 * buffer, and both isoDateText and the Date case of bindVariant use it. parseIsoDate runs the
 * other way: it checks every field against the calendar before it builds a serial. bindVariant
 * picks the sqlite3 bind call by the Variant's type and binds Byte arrays as blobs.
 */
#include "platform/db/DbValue.h"

#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <cmath>

namespace db {

namespace {

// Days between 1970-01-01 and a date of the proleptic Gregorian calendar (any year).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so January and February belong to the previous year and the leap day
  // falls at the year's end.
  y -= m <= 2;
  // An era is 400 years, or 146097 days; subtracting 399 makes the division round down for
  // negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year. (153 * mp + 2) / 5 gives the days before month mp: March (mp 0)
  // gives 0, February (mp 11) gives 337.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days lie between 0000-03-01 and 1970-01-01. Tracing 1970-01-01: era 4 and doe 135080
  // give 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Reverses daysFromCivil: it moves the count to the 0000-03-01 origin, then finds the era, the
  // year of the era and the day of the year.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp 10 and 11 are January and February, which belong to the next civil year; the line below
  // adds that year back.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// 1899-12-30 is 25569 days before 1970-01-01, so serial 25569 gives day count 0, which is
// 1970-01-01.
constexpr int64_t kEpochDays = -25569;  // 1899-12-30, the serial's day 0

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads minDigits..maxDigits digits at pos.
bool readNumber(std::string_view s, size_t& pos, int minDigits, int maxDigits, unsigned& out) {
  out = 0;
  int n = 0;
  // Stops at maxDigits, so reading a four-digit year from "20240" leaves the final 0 unread.
  while (pos < s.size() && n < maxDigits && isDigit(s[pos])) {
    out = out * 10 + static_cast<unsigned>(s[pos] - '0');
    ++pos;
    ++n;
  }
  return n >= minDigits;
}

// Fills width places from the right with zeros ahead of the number; any digits beyond width are
// not written.
char* putDigits(char* p, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

// The ISO text into out (at least 19 bytes); its length. Only for serials of the
// runtime's range (vb::isDateSerial).
int isoDateChars(double serial, char* out) {
  // Whole seconds, as the runtime keeps them; before day 0 the time still counts forward
  // from midnight.
  const double whole = std::trunc(serial);
  // The fraction is taken as an absolute value, so a negative serial's time still runs forward
  // from midnight: -1.25 is day -1 at 06:00.
  int64_t ms = std::llround(std::fabs(serial - whole) * 86400000.0);
  int64_t day = static_cast<int64_t>(whole);
  // A fraction that rounds to a whole day moves to the next day in the serial's direction.
  if (ms >= 86400000) {
    ms -= 86400000;
    day += serial < 0 ? -1 : 1;
  }
  // Rounds to whole seconds. The clamp below keeps 23:59:59.6 at 23:59:59 instead of reaching
  // 24:00.
  ms = ((ms + 500) / 1000) * 1000;
  if (ms >= 86400000) ms = 86399000;
  int64_t y;
  unsigned m, d;
  civilFromDays(day + kEpochDays, y, m, d);
  char* p = putDigits(out, static_cast<unsigned>(y), 4);
  *p++ = '-';
  p = putDigits(p, m, 2);
  *p++ = '-';
  p = putDigits(p, d, 2);
  // At midnight only the 10-character date is written; otherwise the text is 19 characters long.
  if (ms != 0) {
    const unsigned secs = static_cast<unsigned>(ms / 1000);
    *p++ = ' ';
    p = putDigits(p, secs / 3600, 2);
    *p++ = ':';
    p = putDigits(p, secs / 60 % 60, 2);
    *p++ = ':';
    p = putDigits(p, secs % 60, 2);
  }
  return static_cast<int>(p - out);
}

}  // namespace

QString isoDateText(double serial) {
  // The range check comes first, which keeps the year at four digits for putDigits.
  if (!vb::isDateSerial(serial)) vb::raise(vb::errOverflow);
  char text[24];
  return QString::fromLatin1(text, isoDateChars(serial, text));
}

bool parseIsoDate(std::string_view s, double& serialOut) {
  size_t pos = 0;
  while (pos < s.size() && isBlank(s[pos])) ++pos;
  unsigned y, m, d, hh = 0, mm = 0, ss = 0;
  // The year must be exactly four digits, while month and day may have one or two.
  if (!readNumber(s, pos, 4, 4, y) || pos >= s.size() || s[pos++] != '-') return false;
  if (!readNumber(s, pos, 1, 2, m) || pos >= s.size() || s[pos++] != '-') return false;
  if (!readNumber(s, pos, 1, 2, d)) return false;
  // The time part starts only where a space or T is followed by a digit, so a date with trailing
  // blanks still reads as a date alone.
  if (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T') && pos + 1 < s.size() && isDigit(s[pos + 1])) {
    ++pos;
    if (!readNumber(s, pos, 1, 2, hh) || pos >= s.size() || s[pos++] != ':') return false;
    if (!readNumber(s, pos, 2, 2, mm)) return false;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      if (!readNumber(s, pos, 2, 2, ss)) return false;
      if (pos < s.size() && s[pos] == '.') {  // a fraction of a second is dropped
        ++pos;
        unsigned ignored;
        // At least one fractional digit is required; its value is discarded, and the loop below
        // skips any digits past 64.
        if (!readNumber(s, pos, 1, 64, ignored)) return false;
        while (pos < s.size() && isDigit(s[pos])) ++pos;
      }
    }
  }
  while (pos < s.size() && isBlank(s[pos])) ++pos;
  // Anything left after the trailing blanks rejects the whole text.
  if (pos != s.size()) return false;
  // Checks the calendar day; 2023-02-29 is refused because 2023 is not a leap year.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
  if (hh > 23 || mm > 59 || ss > 59) return false;
  const double days = static_cast<double>(daysFromCivil(y, m, d) - kEpochDays);
  const double frac = (hh * 3600 + mm * 60 + ss) / 86400.0;
  // For days before day 0 the time is subtracted, which matches isoDateChars: day -1 at 06:00
  // gives -1.25.
  serialOut = days < 0 ? days - frac : days + frac;
  return true;
}

bool parseIsoDate(const QString& text, double& serialOut) {
  const QByteArray utf8 = text.toUtf8();
  return parseIsoDate(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), serialOut);
}

int bindVariant(sqlite3_stmt* stmt, int index, const vb::Variant& value) {
  // Every element must be a Byte; any other element raises type mismatch before anything is bound.
  if (value.isArray()) {
    const auto& items = value.arrayItems();
    QByteArray bytes;
    bytes.reserve(items.size());
    for (const auto& item : items) {
      if (item.varType() != vb::vbByte) vb::raise(vb::errTypeMismatch, QStringLiteral("DbGateway"));
      bytes.append(static_cast<char>(static_cast<uint8_t>(item.rawDouble())));
    }
    // SQLITE_TRANSIENT makes sqlite3 copy the bytes, which the local buffer needs because it is
    // freed on return.
    return sqlite3_bind_blob64(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
  }
  switch (value.varType()) {
    case vb::vbEmpty:
    case vb::vbNull:
      return sqlite3_bind_null(stmt, index);
    case vb::vbBoolean:
      return sqlite3_bind_int(stmt, index, value.rawDouble() != 0 ? 1 : 0);
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte:
      return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.rawDouble()));
    case vb::vbCurrency:
      // currencyScaled holds the amount times 10000, so 12345 binds as 1.2345.
      return sqlite3_bind_double(stmt, index, static_cast<double>(value.currencyScaled()) / 10000.0);
    case vb::vbSingle:
    case vb::vbDouble:
    case vb::vbDecimal:
      return sqlite3_bind_double(stmt, index, value.rawDouble());
    case vb::vbDate: {
      const double serial = value.rawDouble();
      if (!vb::isDateSerial(serial)) vb::raise(vb::errOverflow);
      char text[24];
      return sqlite3_bind_text64(stmt, index, text, isoDateChars(serial, text), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case vb::vbString: {
      const QByteArray text = value.stringRef().toUtf8();
      // SQLITE_TRANSIENT is used for the same reason: the UTF-8 copy ends with this scope.
      return sqlite3_bind_text64(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default:
      vb::raise(vb::errTypeMismatch, QStringLiteral("DbGateway"));
  }
}

}  // namespace db
