#pragma once
// A temporary data file for database tests: made with the given statements, removed with
// the fixture. Also a small reader for one value, through the raw handle.

#include <sqlite3.h>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/db/DbConnection.h"

namespace dbtest {

class TempDataFile {
 public:
  explicit TempDataFile(const QStringList& statements) {
    m_path = m_dir.path() + QStringLiteral("/iZorv.mdb");
    sqlite3* db = nullptr;
    sqlite3_open(m_path.toUtf8().constData(), &db);
    for (const QString& s : statements) sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const QString& path() const { return m_path; }
  QString dir() const { return m_dir.path(); }

 private:
  QTemporaryDir m_dir;
  QString m_path;
};

// The first column of the first row as text ("NULL" for a null, "" for no row).
inline QString scalar(db::DbConnection& c, const QString& sql) {
  sqlite3_stmt* s = c.prepareOne(sql);
  QString out;
  if (sqlite3_step(s) == SQLITE_ROW)
    out = sqlite3_column_type(s, 0) == SQLITE_NULL
              ? QStringLiteral("NULL")
              : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  return out;
}

// Every row's first column joined by '|'.
inline QString column(db::DbConnection& c, const QString& sql) {
  sqlite3_stmt* s = c.prepareOne(sql);
  QStringList out;
  while (sqlite3_step(s) == SQLITE_ROW)
    out << (sqlite3_column_type(s, 0) == SQLITE_NULL
                ? QStringLiteral("NULL")
                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
  sqlite3_finalize(s);
  return out.join(QLatin1Char('|'));
}

}  // namespace dbtest
