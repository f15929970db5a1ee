#include "app/core/NumberSeries.h"

#include "platform/db/DbConnection.h"

#include <sqlite3.h>

namespace izorv {

namespace {

// Runs one statement that returns the new counter value (RETURNING) to its end, so that
// its change is committed (or stays in the caller's transaction) before we answer. The
// statement stays prepared on the connection: a save that takes many numbers pays for it
// once.
std::optional<long> runReturningCounter(db::DbConnection& conn, const QString& sql, const QString& key) {
  const db::DbConnection::CachedStatement statement = conn.cachedStatement(sql, {vb::Variant(key)});
  sqlite3_stmt* stmt = statement.get();
  std::optional<long> value;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!value && sqlite3_column_type(stmt, 0) != SQLITE_NULL) value = static_cast<long>(sqlite3_column_int64(stmt, 0));
  }
  if (rc != SQLITE_DONE) conn.raiseSqlite(rc);
  return value;
}

}  // namespace

std::optional<long> TakeSeriesNumber(db::DbConnection& conn, const QString& key) {
  return runReturningCounter(
      conn, QStringLiteral("UPDATE S_Id SET Hodnota = Hodnota+1 WHERE Kod = ? RETURNING Hodnota"), key);
}

long TakeSeriesNumberCreating(db::DbConnection& conn, const QString& key) {
  const auto value = runReturningCounter(
      conn,
      QStringLiteral("INSERT INTO S_Id(Kod,Hodnota) VALUES (?,1) "
                     "ON CONFLICT(Kod) DO UPDATE SET Hodnota = coalesce(Hodnota,0)+1 RETURNING Hodnota"),
      key);
  return value.value_or(1);
}

QString SeriesMissingRowMessage(const QString& key) {
  return QStringLiteral("Chybí definice číselné řady '") + key + QLatin1Char('\'');
}

QString SeriesMissingSaveMessage(const QString& key) {
  return QStringLiteral("Není definována číselná řada '") + key + QStringLiteral("'. Zápis nebude proveden. ");
}

}  // namespace izorv
