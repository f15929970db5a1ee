/*
 * Runs one prepared statement with bound values and copies each result row into runtime values;
 * QueryHasRow reuses it and only tests for an empty result.
 */
#include "app/shell/ShellSql.h"

#include <sqlite3.h>

#include "platform/db/DbConnection.h"

namespace izorv::shell {

QList<Row> QueryRows(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params) {
  conn.clearErrors();
  sqlite3_stmt* st = conn.prepareOne(sql, params);
  QList<Row> rows;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Row row;
    for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: {
          const sqlite3_int64 v = sqlite3_column_int64(st, i);
          // Integers that fit in 32 bits become Long; larger ones, such as 3000000000, become
          // Double so their value is kept.
          row << (v >= INT32_MIN && v <= INT32_MAX ? vb::Variant(int32_t(v)) : vb::Variant(double(v)));
          break;
        }
        case SQLITE_FLOAT:
          row << vb::Variant(sqlite3_column_double(st, i));
          break;
        case SQLITE_NULL:
          row << vb::Variant::Null();
          break;
        // Text and any other column type are read as UTF-8 text of the column's byte length.
        default:
          row << vb::Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                               sqlite3_column_bytes(st, i)));
      }
    }
    rows << row;
  }
  // The statement is finalized before any error is raised, so a step that fails midway still frees
  // it.
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) conn.raiseSqlite(rc);
  return rows;
}

bool QueryHasRow(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params) {
  return !QueryRows(conn, sql, params).isEmpty();
}

}  // namespace izorv::shell
