#include "app/core/SqliteFiles.h"

#include "platform/db/DbConnection.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>

namespace izorv {

QString SqliteFileText(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
      return QStringLiteral("Na disku není dost místa.");
    case SQLITE_CANTOPEN:
      return QStringLiteral("Soubor nelze otevřít.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return QStringLiteral("Soubor dat je právě používán jiným programem.");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return QStringLiteral("Soubor není platný soubor dat.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return QStringLiteral("Soubor nelze zapsat (chybí oprávnění).");
    case SQLITE_IOERR:
      return QStringLiteral("Chyba při čtení nebo zápisu souboru (nedostatek místa na disku nebo chyba média).");
    default:
      return QString::fromUtf8(sqlite3_errstr(rc));
  }
}

void RaiseSqliteFile(int rc, const QString& source, const QString& what) {
  vb::raise(db::DbConnection::errorNumberFor(rc), source, what + QLatin1Char(' ') + SqliteFileText(rc));
}

SqliteFileHandle::~SqliteFileHandle() { sqlite3_close_v2(db); }

}  // namespace izorv
