// Fuzzes the check of the rows that arrive over the server link, and the writing of
// everything the check lets through: nothing may crash, and what is written changes rows
// only (the data file's tables stay the same ones). Every input is read as a snapshot page
// (LinkPage.h); one that is no page goes on as a JSON block (LinkRows.h).

#include "app/core/LinkPage.h"
#include "app/core/LinkRows.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TransactionGuard.h"

#include <sqlite3.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// Off by default: a fuzzing run refuses millions of inputs (QT_LOGGING_RULES="izorv.fuzz.debug=true").
Q_LOGGING_CATEGORY(lcFuzz, "izorv.fuzz", QtWarningMsg)

struct Scratch {
  QTemporaryDir dir;
  std::shared_ptr<db::DbConnection> conn;
  QByteArray tables;
  Scratch() {
    const QString path = dir.filePath(QStringLiteral("iZorv.mdb"));
    if (!QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), path)) std::abort();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    conn = db::DbConnection::open(path);
    tables = schemaText();
  }
  QByteArray schemaText() {
    QByteArray out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn->handle(), "SELECT name, sql FROM sqlite_master ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out += '\n';
    }
    sqlite3_finalize(st);
    return out;
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// A snapshot page: read, checked as the page of its own table and of any table (the same
// verdict), and written when it passes. False when the input is no page.
bool fuzzPage(const uint8_t* data, size_t size) {
  // A copy of exactly the input's bytes, so that any read past them is caught.
  const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
  izorv::linkrows::Page page;
  if (!page.parse(message, nullptr)) return false;
  const QString fault = izorv::linkrows::CheckPage(page);
  if (izorv::linkrows::CheckPage(page, page.table()).isEmpty() != fault.isEmpty()) std::abort();
  if (!fault.isEmpty()) return true;
  Scratch& s = scratch();
  db::TransactionGuard tx(*s.conn);
  try {
    izorv::linkrows::PageInserter(*s.conn).insert(page);
  } catch (const std::exception& e) {
    // A duplicate key or a constraint of the data file: refused by the database, as it should be.
    qCDebug(lcFuzz) << "page refused by the data file:" << e.what();
  }
  if (s.schemaText() != s.tables) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_linkrows";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  if (fuzzPage(data, size)) return 0;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!doc.isObject()) return 0;
  const QJsonObject block = doc.object();
  const QString fault = izorv::linkrows::CheckBlock(block);
  // A table named as the one due must be checked the same way.
  const QString table = block.value(QStringLiteral("table")).toString();
  if (izorv::linkrows::CheckBlock(block, table).isEmpty() != fault.isEmpty() && !table.isEmpty()) std::abort();
  if (!fault.isEmpty()) return 0;
  Scratch& s = scratch();
  // Never committed: the guard gives every input's rows back when it ends.
  db::TransactionGuard tx(*s.conn);
  try {
    izorv::linkrows::InsertBlock(*s.conn, block);
    izorv::linkrows::RowCount(block);
    izorv::linkrows::RowObject(block, 0);
  } catch (const std::exception& e) {
    // A duplicate key or a constraint of the data file: refused by the database, as it should be.
    qCDebug(lcFuzz) << "block refused by the data file:" << e.what();
  }
  if (s.schemaText() != s.tables) std::abort();  // a value became SQL
  return 0;
}
