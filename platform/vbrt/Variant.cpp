/*
 * Holds the runtime's dynamically typed value and converts between date serials and calendar
 * values. Each Variant keeps a type code and one payload: m_num for numbers and dates, m_cur for
 * Currency, m_str, a shared array or an object. The to...() conversions hand the value to the
 * runtime's C-functions. Copies of an array Variant share one item list until a non-const
 * arrayItems() call copies it for the writer.
 */
#include "platform/vbrt/Variant.h"

#include <cmath>

#include "platform/vbrt/Runtime.h"

namespace vb {

namespace {
const QDate kEpoch(1899, 12, 30);
}

// Open bounds, so the inclusive range -657434 .. 2958465.99999 passes, and NaN, which fails both
// comparisons, does not.
bool isDateSerial(double serial) { return serial > -657435.0 && serial < 2958466.0; }

double dateToSerial(const QDate& d) { return static_cast<double>(kEpoch.daysTo(d)); }

double dateTimeToSerial(const QDateTime& dt) {
  const double days = dateToSerial(dt.date());
  const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
  // Before the epoch the time fraction still counts forward from midnight.
  return days < 0 ? days - frac : days + frac;
}

namespace {
// The calendar day and the time of day of a serial, in whole seconds as the runtime stores
// them. Plain arithmetic: a serial names a wall-clock reading, no time zone is asked.
struct SerialParts {
  QDate date;
  int msecs = 0;
};

// The whole part picks the day and the fraction's absolute value the time, so -1.25 is 29 December
// 1899 at 06:00, matching dateTimeToSerial.
SerialParts splitSerial(double serial) {
  if (!isDateSerial(serial)) raise(errOverflow);
  const double whole = std::trunc(serial);
  double frac = std::fabs(serial - whole);
  qint64 ms = std::llround(frac * 86400000.0);
  QDate d = kEpoch.addDays(static_cast<qint64>(whole));
  // A fraction that rounds to a full day moves one day on, away from the epoch: 0.9999999999
  // becomes 31 December 1899 at 00:00.
  if (ms >= 86400000) {
    ms -= 86400000;
    d = d.addDays(serial < 0 ? -1 : 1);
  }
  // Rounds half up to whole seconds; a reading that only reaches midnight at this step, such as
  // 86399600 ms, stays at 23:59:59 of the same day.
  ms = ((ms + 500) / 1000) * 1000;
  if (ms >= 86400000) ms = 86399000;
  return {d, static_cast<int>(ms)};
}
}  // namespace

QDateTime serialToDateTime(double serial) {
  const SerialParts p = splitSerial(serial);
  return QDateTime(p.date, QTime::fromMSecsSinceStartOfDay(p.msecs));
}

QDate serialToDate(double serial) { return splitSerial(serial).date; }

QTime serialToTime(double serial) { return QTime::fromMSecsSinceStartOfDay(splitSerial(serial).msecs); }

Variant::Variant() = default;
// True is stored as -1, False as 0.
Variant::Variant(bool b) : m_type(vbBoolean), m_num(b ? -1 : 0) {}
Variant::Variant(int16_t i) : m_type(vbInteger), m_num(i) {}
Variant::Variant(int32_t l) : m_type(vbLong), m_num(l) {}
Variant::Variant(float f) : m_type(vbSingle), m_num(f) {}
Variant::Variant(double d) : m_type(vbDouble), m_num(d) {}
Variant::Variant(const QString& s) : m_type(vbString), m_str(s) {}
Variant::Variant(const char* utf8) : m_type(vbString), m_str(QString::fromUtf8(utf8)) {}
Variant::Variant(const QDate& d) : m_type(vbDate), m_num(dateToSerial(d)) {}
Variant::Variant(const QDateTime& dt) : m_type(vbDate), m_num(dateTimeToSerial(dt)) {}
Variant::Variant(std::shared_ptr<Object> o) : m_type(vbObject), m_obj(std::move(o)) {}

Variant Variant::Null() {
  Variant v;
  v.m_type = vbNull;
  return v;
}

Variant Variant::Byte(uint8_t b) {
  Variant v;
  v.m_type = vbByte;
  v.m_num = b;
  return v;
}

Variant Variant::Currency(double d) {
  const double scaled = d * 10000.0;
  // The negated less-than also rejects NaN; the bound is 2^63, the first value an int64_t cannot
  // hold. For example 1.23456 scales to 12345.6 before RoundHalfEven.
  if (!(std::fabs(scaled) < 9.2233720368547758e18)) raise(errOverflow);
  return CurrencyScaled(static_cast<int64_t>(RoundHalfEven(scaled)));
}

Variant Variant::CurrencyScaled(int64_t t) {
  Variant v;
  v.m_type = vbCurrency;
  v.m_cur = t;
  // The double copy lets rawDouble() and the m_num-based conversions read a Currency like any
  // other number.
  v.m_num = static_cast<double>(t) / 10000.0;
  return v;
}

Variant Variant::Decimal(double d) {
  Variant v;
  v.m_type = vbDecimal;
  v.m_num = d;
  return v;
}

Variant Variant::Date(double oleDays) {
  Variant v;
  v.m_type = vbDate;
  v.m_num = oleDays;
  return v;
}

Variant Variant::Array(const VariantArray& items, VarType elementType, int lowerBound) {
  Variant v;
  // For arrays m_type is the element type; varType() adds the array flag.
  v.m_type = elementType;
  v.m_isArray = true;
  v.m_lbound = lowerBound;
  v.m_array = std::make_shared<VariantArray>(items);
  return v;
}

// An array of Variant gives 8192 | 12 = 8204.
int Variant::varType() const { return m_isArray ? (vbArray | m_type) : m_type; }

bool Variant::isNumber() const {
  if (m_isArray) return false;
  switch (m_type) {
    case vbInteger:
    case vbLong:
    case vbSingle:
    case vbDouble:
    case vbCurrency:
    case vbByte:
    case vbDecimal:
      return true;
    default:
      return false;
  }
}

const QString& Variant::stringRef() const { return m_str; }
double Variant::rawDouble() const { return m_num; }
int64_t Variant::currencyScaled() const { return m_cur; }

const VariantArray& Variant::arrayItems() const {
  // An array never given items answers with one shared empty list instead of allocating.
  static const VariantArray empty;
  return m_array ? *m_array : empty;
}

VariantArray& Variant::arrayItems() {
  if (!m_array) m_array = std::make_shared<VariantArray>();
  // Copy on write: while another Variant still shares the list, this one takes its own copy first,
  // so writes never show through copies.
  if (m_array.use_count() > 1) m_array = std::make_shared<VariantArray>(*m_array);
  return *m_array;
}

int Variant::upperBound() const { return m_lbound + static_cast<int>(arrayItems().size()) - 1; }

const Variant& Variant::element(int index) const {
  if (!m_isArray) raise(errTypeMismatch);
  if (index < m_lbound || index > upperBound()) raise(errSubscriptOutOfRange);
  // The array's index is shifted by the lower bound: with lowerBound 1, index 1 is item 0.
  return arrayItems().at(index - m_lbound);
}

Variant& Variant::element(int index) {
  if (!m_isArray) raise(errTypeMismatch);
  if (index < m_lbound || index > upperBound()) raise(errSubscriptOutOfRange);
  return arrayItems()[index - m_lbound];
}

std::shared_ptr<Object> Variant::object() const { return m_obj; }

double Variant::toDouble() const { return CDbl(*this); }
int16_t Variant::toInteger() const { return CInt(*this); }
int32_t Variant::toLong() const { return CLng(*this); }
bool Variant::toBool() const { return CBool(*this); }
QString Variant::toString() const { return CStr(*this); }
double Variant::toDate() const { return CDate(*this).rawDouble(); }
QDateTime Variant::toDateTime() const { return serialToDateTime(toDate()); }

int64_t Variant::toCurrencyScaled() const {
  // Only a non-array Currency skips the conversion; anything else goes through CDbl and then
  // Currency, which raises overflow (6) beyond the Currency range.
  if (m_type == vbCurrency && !m_isArray) return m_cur;
  return Currency(CDbl(*this)).m_cur;
}

bool Variant::operator==(const Variant& o) const {
  if (m_type != o.m_type || m_isArray != o.m_isArray) return false;
  // Arrays compare their lower bound and their items, each item by this same operator.
  if (m_isArray) return m_lbound == o.m_lbound && arrayItems() == o.arrayItems();
  switch (m_type) {
    case vbEmpty:
    case vbNull:
      return true;
    case vbString:
      return m_str == o.m_str;
    case vbCurrency:
      return m_cur == o.m_cur;
    case vbObject:
      return m_obj == o.m_obj;
    default:
      // Numbers, Booleans and dates compare by m_num; Currency is handled above through its exact
      // scaled value.
      return m_num == o.m_num;
  }
}

QString Variant::debugText() const {
  if (m_isArray) return QStringLiteral("Array(%1)").arg(arrayItems().size());
  switch (m_type) {
    case vbEmpty:
      return QStringLiteral("Empty");
    case vbNull:
      return QStringLiteral("Null");
    case vbObject:
      return m_obj ? QStringLiteral("Object") : QStringLiteral("Nothing");
    default:
      // The type code and the CStr text, for example "3:42" for a Long 42.
      return QStringLiteral("%1:%2").arg(m_type).arg(CStr(*this));
  }
}

}  // namespace vb
