#include "app/core/SqliteFiles.h"

#include "app/core/Schema.h"
#include "platform/db/DbConnection.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <QSet>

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

SchemaGap FindSchemaGap(sqlite3* db) {
  SchemaGap gap;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &st, nullptr) != SQLITE_OK) {
    gap.rc = sqlite3_extended_errcode(db);
    sqlite3_finalize(st);
    return gap;
  }
  const auto check = [&](const schema::TableDef& table, bool required) {
    const QByteArray name = table.name.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QSet<QString> columns;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      columns.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      gap.rc = rc;
      return;
    }
    if (columns.isEmpty()) {
      if (required) gap.table = table.name;
      return;
    }
    for (const schema::ColumnDef& c : table.columns) {
      if (columns.contains(c.name.toLower())) continue;
      gap.table = table.name;
      gap.column = c.name;
      return;
    }
  };
  for (const schema::TableDef& t : schema::applicationTables())
    if (gap.none()) check(t, true);
  for (const schema::TableDef& t : schema::supplementaryTables())
    if (gap.none()) check(t, false);
  sqlite3_finalize(st);
  return gap;
}

}  // namespace izorv
