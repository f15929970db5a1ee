#pragma once
// What the copies of whole data files share (the safety copy, the backup, the import, and
// the central server's check of its data file): a Czech account of an SQLite failure for the
// user, the error it raises, a handle that closes itself, the check of a file's tables and
// columns against the schema, and the check of a file before it is served.

#include <QString>

class QLoggingCategory;
struct sqlite3;

namespace izorv {

// A Czech account of an SQLite result code (full disk, a file that cannot be opened, ...).
QString SqliteFileText(int rc);
// Raises the gateway's number for rc with `what` followed by the account, from `source`.
[[noreturn]] void RaiseSqliteFile(int rc, const QString& source, const QString& what);

// An sqlite3 handle of a copy, closed with the object.
struct SqliteFileHandle {
  sqlite3* db = nullptr;
  SqliteFileHandle() = default;
  SqliteFileHandle(const SqliteFileHandle&) = delete;
  SqliteFileHandle& operator=(const SqliteFileHandle&) = delete;
  ~SqliteFileHandle();
};

// What a data file lacks of the program's schema: the first application table that is not
// there, or the first column missing from a table that is. A supplementary table may be
// missing (the program makes it on every data file it opens), but one that is there needs its
// columns. Other tables and columns are no hindrance.
struct SchemaGap {
  int rc = 0;      // SQLITE_OK, or the (extended) result code of a read that failed
  QString table;   // empty when the file holds the whole schema (or could not be read)
  QString column;  // empty when the whole table is missing
  bool none() const { return rc == 0 && table.isEmpty(); }
};
SchemaGap FindSchemaGap(sqlite3* db);

// Why the file cannot be served as a data file of the program; empty when it can: it must be
// an SQLite database holding the program's tables and columns (FindSchemaGap). The file is
// only read, so that a file of another program, given by mistake, stays as it was: opened
// read-only, which never makes a missing file, and, when it keeps a write-ahead log with no log
// beside it, as unchanging, so that no log is made beside it either. A journal that a writer
// ending half-way left beside it is rolled back in a copy of both, which is checked instead
// (logged through `log` when no copy can be made: the file itself is then rolled back).
QString UnfitDataFile(const QString& path, const QLoggingCategory& log);

}  // namespace izorv
