#include "app/core/SqliteFiles.h"

#include "app/core/Schema.h"
#include "platform/db/DbConnection.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

namespace izorv {

QString SqliteFileText(int rc) {
  // Extended codes are masked to their primary code, so SQLITE_IOERR_READ (266) falls under
  // SQLITE_IOERR (10).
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
      // Unlisted codes get SQLite's own English text for the full code.
      return QString::fromUtf8(sqlite3_errstr(rc));
  }
}

void RaiseSqliteFile(int rc, const QString& source, const QString& what) {
  vb::raise(db::DbConnection::errorNumberFor(rc), source, what + QLatin1Char(' ') + SqliteFileText(rc));
}

// sqlite3_close_v2 on a null pointer does nothing, so a handle whose open never ran can still be
// destroyed.
SqliteFileHandle::~SqliteFileHandle() { sqlite3_close_v2(db); }

SchemaGap FindSchemaGap(sqlite3* db) {
  SchemaGap gap;
  sqlite3_stmt* st = nullptr;
  // Finalizing the null statement left by a failed prepare does nothing. The extended code of the
  // failure is returned.
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &st, nullptr) != SQLITE_OK) {
    gap.rc = sqlite3_extended_errcode(db);
    sqlite3_finalize(st);
    return gap;
  }
  const auto check = [&](const schema::TableDef& table, bool required) {
    const QByteArray name = table.name.toUtf8();
    // One statement serves every table: the table's name is bound as ?1 and the statement is reset
    // after its rows are read.
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QSet<QString> columns;
    int rc;
    // Names are compared in lower case because SQLite matches table and column names without
    // regard to case.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      columns.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
    sqlite3_reset(st);
    // rc keeps the step result that ended the loop, so a failed read is still seen after the
    // reset.
    if (rc != SQLITE_DONE) {
      gap.rc = rc;
      return;
    }
    if (columns.isEmpty()) {
      if (required) gap.table = table.name;
      return;
    }
    // Only the first missing column is recorded. Extra columns in the file are ignored.
    for (const schema::ColumnDef& c : table.columns) {
      if (columns.contains(c.name.toLower())) continue;
      gap.table = table.name;
      gap.column = c.name;
      return;
    }
  };
  // The gap.none() guard stops every check after the first gap or failure. Application tables,
  // which are required, come first.
  for (const schema::TableDef& t : schema::applicationTables())
    if (gap.none()) check(t, true);
  // Supplementary tables may be missing, but a present one is still checked column by column.
  for (const schema::TableDef& t : schema::supplementaryTables())
    if (gap.none()) check(t, false);
  sqlite3_finalize(st);
  return gap;
}

QString UnfitDataFile(const QString& path, const QLoggingCategory& log) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("the data file %1 does not exist").arg(path);
  if (!info.isFile()) return QStringLiteral("the data file %1 is no file").arg(path);
  // The checks run from cheapest to dearest, and the first one that fails gives the reason.
  if (info.size() == 0) return QStringLiteral("the data file %1 is empty").arg(path);
  QByteArray header;
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      return QStringLiteral("the data file %1 cannot be read: %2").arg(path, file.errorString());
    header = file.read(100);
  }
  // Compares the 16-byte SQLite magic, including its closing NUL, with the start of the header.
  if (!header.startsWith(QByteArray("SQLite format 3", 16)))
    return QStringLiteral("the data file %1 is no SQLite database").arg(path);
  // Header byte 18 is the write version, 2 for write-ahead-log mode. Such a file with no -wal
  // beside it is opened immutable, so SQLite creates no log or shared-memory file.
  const bool unchanging = header.size() > 18 && header[18] == 2 && !QFileInfo::exists(path + QStringLiteral("-wal"));
  // The URI form needs an absolute, percent-encoded path with its slashes left as they are; for
  // example, a space becomes %20.
  const QByteArray name = unchanging ? "file:" + QUrl::toPercentEncoding(info.absoluteFilePath(), "/") + "?immutable=1"
                                     : QFile::encodeName(path);
  // The loop runs at most twice. The second pass comes only after the original itself was rolled
  // back, and rolledBack makes a repeated read-only result fall through to the messages.
  for (bool rolledBack = false;;) {
    SqliteFileHandle h;
    const int rc =
        sqlite3_open_v2(name.constData(), &h.db, SQLITE_OPEN_READONLY | (unchanging ? SQLITE_OPEN_URI : 0), nullptr);
    if (rc != SQLITE_OK)
      return QStringLiteral("the data file %1 cannot be opened: %2").arg(path, QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(h.db, 1);
    // Waits up to 5 s for another process's lock before a read fails as busy.
    sqlite3_busy_timeout(h.db, 5000);
    SchemaGap gap = FindSchemaGap(h.db);
    // The code is masked, so every read-only variant takes this path, including the one for a
    // journal that must be rolled back.
    if ((gap.rc & 0xff) == SQLITE_READONLY && !rolledBack) {
      // Read-only, the file cannot be brought back to its last committed state. A copy of it
      // and of its journal is brought back and checked instead, so that a file of another
      // program stays as it was; the file itself is brought back by its opening for the
      // server. Should no copy be made, one opening for writing brings the file back, and
      // nothing more.
      QTemporaryDir scratch;
      const QString copy = scratch.filePath(QStringLiteral("check.mdb"));
      // A missing journal also makes copied false. The journal copy takes the copy's name plus
      // "-journal" so SQLite finds it, and the copy is made owner-writable so the writable open
      // below succeeds.
      const bool copied = scratch.isValid() && QFile::copy(path, copy) &&
                          QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal")) &&
                          QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
      if (!copied)
        qCWarning(log) << "no copy of the data file" << path
                       << "and its journal could be made for its check; the file itself is brought back";
      SqliteFileHandle writer;
      if (sqlite3_open_v2(QFile::encodeName(copied ? copy : path).constData(), &writer.db, SQLITE_OPEN_READWRITE,
                          nullptr) == SQLITE_OK) {
        sqlite3_extended_result_codes(writer.db, 1);
        sqlite3_busy_timeout(writer.db, 5000);
        // Reading the schema table is the first read on the writable handle. It makes SQLite roll
        // the journal back, and its result is not needed.
        sqlite3_exec(writer.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        // If the writable open fails, gap keeps the read-only code and is reported below as a read
        // failure.
        if (copied) gap = FindSchemaGap(writer.db);
      }
      rolledBack = true;
      // Only after the original was rolled back is it opened read-only again. A checked copy falls
      // through with its own gap, and scratch then removes the copy.
      if (!copied) continue;
    }
    if ((gap.rc & 0xff) == SQLITE_NOTADB) return QStringLiteral("the data file %1 is no SQLite database").arg(path);
    if (gap.rc != SQLITE_OK)
      return QStringLiteral("the data file %1 cannot be read: %2").arg(path, QString::fromUtf8(sqlite3_errstr(gap.rc)));
    // A file with no gap is fit, so the empty text is returned.
    if (gap.table.isEmpty()) return QString();
    if (gap.column.isEmpty())
      return QStringLiteral("the data file %1 is no iZorv data file: it lacks the table %2").arg(path, gap.table);
    return QStringLiteral("the data file %1 is no iZorv data file: its table %2 lacks the column %3")
        .arg(path, gap.table, gap.column);
  }
}

}  // namespace izorv
