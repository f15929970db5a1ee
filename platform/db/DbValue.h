#pragma once
// How runtime values are stored in the data file and bound to statements:
// integers as INTEGER, Booleans as 0/1, Single/Double/Decimal as REAL, Currency as REAL
// rounded to 4 decimals, dates as ISO text ('YYYY-MM-DD', or 'YYYY-MM-DD HH:MM:SS' when
// the time is not midnight), text as TEXT, Byte arrays as BLOB, Null and Empty as NULL.

#include "platform/vbrt/Variant.h"

#include <QString>
#include <string_view>

struct sqlite3_stmt;

namespace db {

// The ISO text of a serial date (days since 1899-12-30, time in the fraction). A serial
// outside 1.1.100–31.12.9999 (or NaN) raises overflow (6), as the runtime's conversions do.
QString isoDateText(double serial);
// Reads 'YYYY-MM-DD' or 'YYYY-MM-DD HH:MM[:SS[.fraction]]' (also with a 'T', blanks around
// it allowed, the fraction dropped); false when it is not one or names no real day or time.
// The time is the clock time written, whatever the local time zone does that day.
bool parseIsoDate(std::string_view utf8, double& serialOut);
bool parseIsoDate(const QString& text, double& serialOut);

// Binds one value at a 1-based parameter index. Returns the sqlite3 result code; an
// Object raises type mismatch (13).
int bindVariant(sqlite3_stmt* stmt, int index, const vb::Variant& value);

}  // namespace db
