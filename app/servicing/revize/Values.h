#pragma once
// How the inspection reports read values of their rows.

#include <QString>
#include <memory>

#include "platform/db/Recordset.h"
#include "platform/vbrt/Variant.h"

namespace izorv::inspections {

// A value as text; Null and Empty as an empty text.
inline QString text(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

// A yes/no column: true for any value other than 0 (data converted from older files may
// hold -1); Null and Empty are false.
inline bool truthy(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return false;
  if (v.isBoolean()) return v.toBool();
  if (v.isNumber()) return v.toDouble() != 0;
  const QString t = v.toString().trimmed();
  return !t.isEmpty() && t != QLatin1String("0") && t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// True when the recordset stands on a row.
inline bool onRow(db::Recordset& rs) { return !rs.isEOF() && !rs.isBOF(); }
inline bool onRow(const std::shared_ptr<db::Recordset>& rs) { return rs && onRow(*rs); }

}  // namespace izorv::inspections
