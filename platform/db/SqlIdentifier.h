#pragma once
// Names of tables, columns and indexes written into SQL text. Values never go this way:
// they are bound parameters.

#include <QString>

namespace db {

// The name as a quoted SQL identifier: in double quotes, each double quote inside doubled
// ("S_Log_jan" -> "\"S_Log_jan\"", a"b -> "\"a\"\"b\""), so that no name can end the
// identifier early, whatever characters it holds.
inline QString QuoteIdentifier(const QString& name) {
  QString quoted;
  quoted.reserve(name.size() + 2);
  quoted += QLatin1Char('"');
  for (const QChar c : name) {
    if (c == QLatin1Char('"')) quoted += QLatin1Char('"');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  return quoted;
}

}  // namespace db
