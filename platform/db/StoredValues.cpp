// Values of a recordset's rows: the stored form and the runtime's values.

#include "platform/db/DbValue.h"
#include "platform/db/RowStore.h"
#include "platform/vbrt/RuntimeError.h"

#include <cfloat>
#include <cmath>

namespace db::store {

namespace {

// An integer that fits in 32 bits becomes an int32_t variant; a wider one becomes a double
// (5000000000 -> 5e9), which loses exactness beyond 2^53. Reals pass through as double.
vb::Variant numberVariant(const Stored& v) {
  if (v.kind == kInt) {
    const int64_t i = v.intValue();
    if (i >= INT32_MIN && i <= INT32_MAX) return vb::Variant(static_cast<int32_t>(i));
    return vb::Variant(static_cast<double>(i));
  }
  return vb::Variant(v.realValue());
}

// Each byte of the blob becomes one Byte element of a Byte array, in order; an empty blob gives an
// empty array.
vb::Variant blobVariant(const Stored& v) {
  vb::VariantArray items;
  items.reserve(v.length);
  const auto* p = reinterpret_cast<const uint8_t*>(v.bytes);
  for (uint32_t k = 0; k < v.length; ++k) items.push_back(vb::Variant::Byte(p[k]));
  return vb::Variant::Array(items, vb::vbByte);
}

// A value as its storage class gives it (columns without a declared type).
vb::Variant storedVariant(const Stored& v) {
  // Integers and reals both go through numberVariant; a kind that is not number, text or blob
  // gives Null.
  switch (v.kind) {
    case kInt:
    case kReal:
      return numberVariant(v);
    case kText:
      return vb::Variant(v.text());
    case kBlob:
      return blobVariant(v);
    default:
      return vb::Variant::Null();
  }
}

// Each element is read as a Long and must lie in 0..255. An element of 256 or -1 raises an
// overflow error instead of wrapping.
QByteArray bytesOf(const vb::Variant& v) {
  QByteArray out;
  for (const auto& item : v.arrayItems()) {
    const int32_t b = item.toLong();
    if (b < 0 || b > 255) vb::raise(vb::errOverflow);
    out.append(static_cast<char>(b));
  }
  return out;
}

// A value in its stored form for a column without a declared type.
Cell storedCell(const vb::Variant& v) {
  // Arrays become blobs whatever their element type; otherwise the variant's type picks the
  // storage class, and a Boolean is stored as 1 or 0.
  if (v.isArray()) return Cell::blob(bytesOf(v));
  switch (v.varType()) {
    case vb::vbBoolean:
      return Cell::integer(v.toBool() ? 1 : 0);
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte:
      return Cell::integer(v.toLong());
    case vb::vbSingle:
    case vb::vbDouble:
    case vb::vbDecimal:
      return Cell::real(v.toDouble());
    case vb::vbCurrency:
      // Currency is held scaled by 10000; dividing gives the stored real, so a scaled 123450 is
      // stored as 12.345.
      return Cell::real(static_cast<double>(v.toCurrencyScaled()) / 10000.0);
    case vb::vbDate:
      return Cell::text(isoDateText(v.toDate()));
    case vb::vbString:
      return Cell::text(v.stringRef());
    default:
      // Any other type raises a type mismatch, which encode turns into a Conversion refusal.
      vb::raise(vb::errTypeMismatch);
  }
}

}  // namespace

// Null stays Null in every column. Otherwise the column's declared type picks the variant. A
// stored value whose class does not suit that type falls back to its storage class instead of
// failing.
vb::Variant decode(const FieldInfo& f, const Stored& v) {
  const Kind k = v.kind;
  if (k == kNull) return vb::Variant::Null();
  if (!f.declared) return storedVariant(v);
  const bool number = v.isNumber();
  switch (f.jet.type) {
    case JetType::Text:
    case JetType::Memo:
      if (k == kText || k == kBlob) return vb::Variant(v.text());
      // A number in a text column is read back as text; reals use 15 significant digits, so a
      // stored 0.1 reads "0.1".
      return vb::Variant(k == kInt ? QString::number(v.intValue()) : QString::number(v.realValue(), 'g', 15));
    case JetType::Long:
      return number ? numberVariant(v) : storedVariant(v);
    case JetType::Short:
      // Short only when the integer fits in 16 bits; 40000 falls through to numberVariant and
      // comes back as a 32-bit value.
      if (k == kInt && v.intValue() >= INT16_MIN && v.intValue() <= INT16_MAX)
        return vb::Variant(static_cast<int16_t>(v.intValue()));
      return number ? numberVariant(v) : storedVariant(v);
    case JetType::Byte:
      if (k == kInt && v.intValue() >= 0 && v.intValue() <= 255)
        return vb::Variant::Byte(static_cast<uint8_t>(v.intValue()));
      return number ? numberVariant(v) : storedVariant(v);
    case JetType::Single:
      return number ? vb::Variant(static_cast<float>(v.number())) : storedVariant(v);
    case JetType::Double:
      return number ? vb::Variant(v.number()) : storedVariant(v);
    case JetType::Currency:
      return number ? vb::Variant::Currency(v.number()) : storedVariant(v);
    case JetType::Decimal:
      return number ? vb::Variant::Decimal(v.number()) : storedVariant(v);
    // A number is a date serial; text is parsed as an ISO date, and text that does not parse comes
    // back as a plain string.
    case JetType::DateTime: {
      if (number) return vb::Variant::Date(v.number());
      double serial = 0;
      if (parseIsoDate(std::string_view(v.bytes, v.length), serial)) return vb::Variant::Date(serial);
      return vb::Variant(v.text());
    }
    case JetType::Bit:
      return number ? vb::Variant(v.number() != 0) : storedVariant(v);
    case JetType::Binary:
      return k == kBlob || k == kText ? blobVariant(v) : storedVariant(v);
  }
  return storedVariant(v);
}

// Empty and Null store Null in any column. Failures never raise: runtime errors in the conversions
// become Conversion. `out` is written only when the result is None.
Refusal encode(const FieldInfo& f, const vb::Variant& v, Cell& out) {
  if (v.isEmpty() || v.isNull()) {
    out = Cell::null();
    return Refusal::None;
  }
  try {
    if (v.isObject()) return Refusal::Conversion;
    if (!f.declared) {
      out = storedCell(v);
      return Refusal::None;
    }
    switch (f.jet.type) {
      case JetType::Text:
      case JetType::Memo: {
        if (v.isArray()) return Refusal::Conversion;
        const QString s = v.toString();
        // The width limit applies only to Text, counted in QString units; Memo has none. A
        // 51-character string in a Text column of size 50 is refused.
        if (f.jet.type == JetType::Text && s.size() > f.jet.size) return Refusal::Width;
        out = Cell::text(s);
        return Refusal::None;
      }
      case JetType::Long:
        out = Cell::integer(v.toLong());
        return Refusal::None;
      case JetType::Short:
        out = Cell::integer(v.toInteger());
        return Refusal::None;
      case JetType::Byte: {
        const int32_t b = v.toLong();
        if (b < 0 || b > 255) return Refusal::Conversion;
        out = Cell::integer(b);
        return Refusal::None;
      }
      case JetType::Single: {
        const double d = v.toDouble();
        // A value beyond FLT_MAX is refused instead of becoming infinity; one in range is rounded
        // to float precision before it is stored.
        if (std::fabs(d) > FLT_MAX) return Refusal::Conversion;
        out = Cell::real(static_cast<float>(d));
        return Refusal::None;
      }
      case JetType::Double:
      case JetType::Decimal:
        out = Cell::real(v.toDouble());
        return Refusal::None;
      case JetType::Currency:
        out = Cell::real(static_cast<double>(v.toCurrencyScaled()) / 10000.0);
        return Refusal::None;
      case JetType::DateTime:
        out = Cell::text(isoDateText(v.toDate()));
        return Refusal::None;
      case JetType::Bit:
        out = Cell::integer(v.toBool() ? 1 : 0);
        return Refusal::None;
      case JetType::Binary:
        if (v.isArray())
          out = Cell::blob(bytesOf(v));
        else if (v.isString())
          out = Cell::blob(v.stringRef().toUtf8());
        else
          return Refusal::Conversion;
        return Refusal::None;
    }
  } catch (const vb::RuntimeError&) {
    // The value has no form in this column: the caller refuses it with its own message.
    return Refusal::Conversion;
  }
  return Refusal::Conversion;
}

// Null never matches anything, Null included. Numbers compare by value across integer and real, so
// 3 matches 3.0. Text compares case-insensitively, and blobs through sameAs. Mixed classes never
// match: "3" against 3 is false.
bool matches(const Stored& v, const Cell& wanted) {
  const Stored w = wanted.stored();
  if (v.kind == kNull || w.kind == kNull) return false;
  if (v.isNumber() && w.isNumber()) return v.number() == w.number();
  if (v.kind == kText && w.kind == kText) return v.text().compare(w.text(), Qt::CaseInsensitive) == 0;
  if (v.kind == kBlob && w.kind == kBlob) return v.sameAs(w);
  return false;
}

}  // namespace db::store
