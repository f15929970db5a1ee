#pragma once
// Database files handled outside the program: statements run on one, one left as a writer
// that ended half-way through a transaction leaves it, and the bytes of every file of a
// folder, to see that a check left them as they were.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <map>
#include <string>

#include <sqlite3.h>

#include "tests/app/core/DataFileFixture.h"

namespace testdata {

// Runs statements on a database file: a new one, or a copy of the supplied data file.
inline void makeDatabase(const QString& file, bool supplied, const char* sql) {
  if (supplied) {
    ASSERT_TRUE(QFile::copy(suppliedDataFile(), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
}

// Every file of the folder with a digest of its bytes.
inline std::map<std::string, std::string> folderDigests(const QString& folder) {
  std::map<std::string, std::string> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    QFile f(it.next());
    files[it.fileName().toStdString()] =
        f.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString()
            : "unreadable";
  }
  return files;
}

// The database file as a writer that ended half-way through a transaction leaves it: its
// changes no longer fitted its memory, so part of them is in the file, and the journal beside
// it holds what they replaced. Before, the file held what it held (and a table t).
inline void leaveHalfWritten(const QString& file) {
  const QString writing = file + QStringLiteral(".writing");
  ASSERT_TRUE(QFile::rename(file, writing));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(writing).constData(), &db), SQLITE_OK);
  bool written = sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t(a); PRAGMA cache_size=1; BEGIN", nullptr, nullptr,
                              nullptr) == SQLITE_OK;
  for (int i = 0; written && i < 2000; ++i)
    written = sqlite3_exec(db, "INSERT INTO t VALUES (hex(randomblob(20)))", nullptr, nullptr, nullptr) == SQLITE_OK;
  const bool journal = QFile::exists(writing + QStringLiteral("-journal"));
  const bool copied = QFile::copy(writing, file) &&
                      QFile::copy(writing + QStringLiteral("-journal"), file + QStringLiteral("-journal"));
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_TRUE(written && journal && copied);
  ASSERT_TRUE(QFile::remove(writing));
}

}  // namespace testdata
