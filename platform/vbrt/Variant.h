#pragma once
// The runtime's dynamically typed value. Empty and Null are distinct; numbers keep
// their storage type (Integer, Long, Single, Double, Currency, Byte, Decimal); a Date
// is a day count since 30 December 1899 with the time as the fraction; arrays carry
// their lower bound and element type (VarType with the 8192 flag).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <variant>

namespace vb {

enum VarType : int {
  vbEmpty = 0,
  vbNull = 1,
  vbInteger = 2,
  vbLong = 3,
  vbSingle = 4,
  vbDouble = 5,
  vbCurrency = 6,
  vbDate = 7,
  vbString = 8,
  vbObject = 9,
  vbError = 10,
  vbBoolean = 11,
  vbVariant = 12,
  vbDataObject = 13,
  vbDecimal = 14,
  vbByte = 17,
  vbArray = 8192
};

// Base of every object a Variant can refer to (VarType vbObject).
class Object {
 public:
  virtual ~Object() = default;
};

class Variant;
using VariantArray = QVector<Variant>;

class Variant {
 public:
  Variant();                           // Empty
  Variant(bool b);                     // Boolean
  Variant(int16_t i);                  // Integer
  Variant(int32_t l);                  // Long
  Variant(float f);                    // Single
  Variant(double d);                   // Double
  Variant(const QString& s);           // String
  Variant(const char* utf8);           // String
  Variant(const QDate& d);             // Date
  Variant(const QDateTime& dt);        // Date
  Variant(std::shared_ptr<Object> o);  // Object (nullptr is Nothing)

  static Variant Null();
  static Variant Integer(int16_t v) { return Variant(v); }
  static Variant Long(int32_t v) { return Variant(v); }
  static Variant Byte(uint8_t v);
  static Variant Currency(double v);  // rounded to 4 decimals
  static Variant CurrencyScaled(int64_t tenThousandths);
  static Variant Decimal(double v);
  static Variant Date(double oleDays);  // serial day number, time in the fraction
  static Variant Array(const VariantArray& items, VarType elementType = vbVariant, int lowerBound = 0);

  // VarType code: the storage type, with vbArray added for arrays.
  int varType() const;

  bool isEmpty() const { return m_type == vbEmpty; }
  bool isNull() const { return m_type == vbNull; }
  bool isArray() const { return m_isArray; }
  bool isString() const { return m_type == vbString && !m_isArray; }
  bool isDate() const { return m_type == vbDate && !m_isArray; }
  bool isBoolean() const { return m_type == vbBoolean && !m_isArray; }
  bool isObject() const { return m_type == vbObject && !m_isArray; }
  // True for Integer, Long, Single, Double, Currency, Byte and Decimal.
  bool isNumber() const;

  // Raw access (no conversion). Valid only for the matching type.
  const QString& stringRef() const;
  double rawDouble() const;        // numeric and Date types
  int64_t currencyScaled() const;  // Currency only
  const VariantArray& arrayItems() const;
  VariantArray& arrayItems();
  int lowerBound() const { return m_lbound; }
  int upperBound() const;
  // Element access by the array's own index: 13 (type mismatch) when this is no array,
  // 9 (subscript out of range) outside lowerBound() .. upperBound().
  const Variant& element(int index) const;
  Variant& element(int index);
  std::shared_ptr<Object> object() const;

  // Conversions with the runtime's rules under the regional profile. Each raises
  // RuntimeError 13 (type mismatch) when the value cannot be converted, 94 (invalid use
  // of Null) for Null, and 6 (overflow) when out of range.
  double toDouble() const;    // CDbl
  int16_t toInteger() const;  // CInt: half to even
  int32_t toLong() const;     // CLng: half to even
  bool toBool() const;        // CBool
  QString toString() const;   // CStr; Empty gives ""
  double toDate() const;      // CDate as serial days
  QDateTime toDateTime() const;
  int64_t toCurrencyScaled() const;  // CCur, in ten-thousandths

  // Same type and same value (arrays element by element). For tests and caches.
  bool operator==(const Variant& o) const;
  bool operator!=(const Variant& o) const { return !(*this == o); }

  // Text for diagnostics: "Empty", "Null", or the type name and CStr value.
  QString debugText() const;

 private:
  VarType m_type = vbEmpty;
  bool m_isArray = false;
  int m_lbound = 0;
  // Numbers and dates in m_num (Currency in m_cur), text in m_str.
  double m_num = 0;
  int64_t m_cur = 0;
  QString m_str;
  std::shared_ptr<VariantArray> m_array;
  std::shared_ptr<Object> m_obj;
};

// Serial day numbers (days since 1899-12-30, time in the fraction) and calendar values.
// A date holds 1 January 100 to 31 December 9999 (serial -657434 to 2958465.99999); the
// calendar values of any other serial, NaN included, raise the runtime's overflow (6).
bool isDateSerial(double serial);
double dateToSerial(const QDate& d);
double dateTimeToSerial(const QDateTime& dt);
QDateTime serialToDateTime(double serial);
// The day and the time of day of a serial without a local-time conversion (no time-zone
// lookup per value; prefer them to serialToDateTime where only these are needed).
QDate serialToDate(double serial);
QTime serialToTime(double serial);

}  // namespace vb
