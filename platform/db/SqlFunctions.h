#pragma once
// The SQL functions and collations every connection registers: a Unicode
// case-insensitive like(), the Czech collation CZ, and the functions the statements call
// with the runtime's meaning: val (Val), str (Str), format (Format; Null stays Null).

#include <QString>

struct sqlite3;

namespace db {

// Registers everything on a connection; returns the sqlite3 result code.
int registerSqlFunctions(sqlite3* db);

// like() matching: % any run, _ one character, escape character optional; case-insensitive
// for every letter.
bool likeMatch(const QString& pattern, const QString& text, QChar escape = QChar());

}  // namespace db
