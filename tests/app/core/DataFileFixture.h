#pragma once
// A private copy of the supplied data file (the build writes it beside the program) in a
// temporary folder, and a small raw sqlite3 handle for looking into it.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace testdata {

// The data file the build placed in the program folder.
inline QString suppliedDataFile() { return QStringLiteral(IZORV_SUPPLIED_DATAFILE); }

class DataFileCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QFile::exists(suppliedDataFile())) << "missing " << suppliedDataFile().toStdString();
    m_path = m_dir.filePath(QStringLiteral("iZorv.mdb"));
    ASSERT_TRUE(QFile::copy(suppliedDataFile(), m_path));
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  }
  void TearDown() override { sqlite3_close(m_db); }

  // Runs one statement; returns the extended result code (SQLITE_OK when it ran through).
  int exec(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, text.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(m_db);
  }

  // The rows of a query, each as its columns' texts joined by "|" (Null as "<null>").
  QStringList rows(const QString& sql) {
    QStringList out;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(m_db) << " in " << sql.toStdString();
      return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      QStringList cols;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        cols << (sqlite3_column_type(st, i) == SQLITE_NULL
                     ? QStringLiteral("<null>")
                     : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
      }
      out << cols.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
  }

  QTemporaryDir m_dir;
  QString m_path;
  sqlite3* m_db = nullptr;
};

}  // namespace testdata
