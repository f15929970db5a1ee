// mkdatafile <path>: writes a fresh data file for a new installation: every table of the
// schema, one S_Verze row with the data version, the number series at 0 and the
// maintenance operation types. The file is written under a temporary name and renamed
// into place, so that an interrupted run never leaves a half-made data file.

#include "app/core/Schema.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>

namespace {

using namespace izorv;

QStringList seedStatements() {
  QStringList sql{schema::versionInsertSql()};
  for (const QString& key : schema::conversionSeriesKeys()) sql << schema::seriesSeedSql(key);
  return sql << schema::serviceTypeSeedSql();
}

bool run(sqlite3* db, const QString& sql, QString& error) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, &tail);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) error = QStringLiteral("%1\n  in: %2").arg(QString::fromUtf8(sqlite3_errmsg(db)), sql);
  return rc == SQLITE_OK;
}

bool writeDataFile(const QString& path, QString& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    sqlite3_close(db);
    return false;
  }
  QStringList sql{QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("BEGIN")};
  sql << schema::createStatements() << schema::supplementaryCreateStatements() << seedStatements();
  sql << QStringLiteral("COMMIT");
  bool ok = true;
  for (const QString& s : sql)
    if (!(ok = run(db, s, error))) break;
  if (sqlite3_close(db) != SQLITE_OK && ok) {
    error = QStringLiteral("the data file could not be closed");
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdatafile <path of iZorv.mdb>\n");
    return 2;
  }
  const QString target = QFile::decodeName(argv[1]);
  const QString temp = target + QStringLiteral(".tmp");
  QFile::remove(temp);
  QFile::remove(temp + QStringLiteral("-journal"));
  QString error;
  if (!writeDataFile(temp, error)) {
    QFile::remove(temp);
    std::fprintf(stderr, "mkdatafile: %s\n", qPrintable(error));
    return 1;
  }
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(temp);
    std::perror("mkdatafile: rename");
    return 1;
  }
  return 0;
}
