#pragma once
// What the copies of whole data files share (the safety copy, the backup, the import): a
// Czech account of an SQLite failure for the user, the error it raises, and a handle that
// closes itself.

#include <QString>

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

}  // namespace izorv
