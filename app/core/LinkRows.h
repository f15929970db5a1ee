#pragma once
// Rows as they travel between a remote workstation and the central server with a card or a
// report: one block per table, {"table": name, "columns": [names], "rows": [[values], ...]},
// every value typed (null, a JSON number, a text; dates as the data file's ISO text, yes/no
// as 0 or 1). A full synchronisation's rows travel as binary pages instead (LinkPage.h),
// checked by the same rules.
//
// A block that arrives from the other side is checked against this program's schema
// before any of it reaches SQL: the table must be one the exchange may write, every
// column one of that table's, every value of the column's type and width. Rows are then
// written with the column names quoted and every value bound, so that no text of the
// other side ever becomes SQL.

#include "platform/db/JetType.h"
#include "platform/vbrt/Variant.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class DbConnection;
}

namespace izorv::linkrows {

// The tables a full synchronisation replaces, in the order it replaces them.
const QStringList& SyncTables();
// The tables that hang on a device card and travel with its check-out and check-in, in
// that order, with the column that ties each to the device.
struct DependentTable {
  QString table;
  QString deviceColumn;
};
const QList<DependentTable>& CardTables();
// True for a table the exchange may read or write (the synchronised tables).
bool IsLinkTable(const QString& table);

// The columns of a table as the data file holds them (its CREATE order), restricted to
// the columns the schema knows. Raises when the table is missing.
QStringList FileColumns(db::DbConnection& conn, const QString& table);

// The rows of table that match whereSql (text after WHERE with ? placeholders; empty for
// all rows) in one block, with the columns of FileColumns. Raises on a database error.
QJsonObject ReadBlock(db::DbConnection& conn, const QString& table, const QString& whereSql,
                      const QList<vb::Variant>& params);

// Checks a block: an empty text when it may be written, else what is wrong (for the log;
// never shown to the user as SQL). expectedTable, when given, is the only table allowed.
QString CheckBlock(const QJsonObject& block, const QString& expectedTable = QString());

// Checks the block of one record: a block of that table (CheckBlock) holding exactly one row
// whose Id is id. Empty when it may be written.
QString CheckRecordBlock(const QJsonObject& block, const QString& table, qint32 id);
// Checks a device card as it travels: the device's row (CheckRecordBlock) and one block per
// dependent table in CardTables order, every row of that device, at most one note.
QString CheckCardBlocks(const QJsonObject& row, const QJsonArray& deps, qint32 id);

// The value of a checked block's cell as the gateway binds it for a column of that type.
vb::Variant typedValue(db::JetType type, const QJsonValue& value);

// Inserts every row of a checked block (CheckBlock must have passed) with the block's
// columns named. Raises on a database error.
void InsertBlock(db::DbConnection& conn, const QJsonObject& block);
// Updates the row of table whose keyColumn is keyValue with the block's first row (every
// column of the block but the key). Returns the rows changed. Raises on a database error.
long UpdateFromBlock(db::DbConnection& conn, const QJsonObject& block, const QString& keyColumn,
                     const vb::Variant& keyValue);

// A block's rows as name -> value maps (checked blocks only), for callers that look at
// single values (marks, identifiers).
QJsonObject RowObject(const QJsonObject& block, int row);
int RowCount(const QJsonObject& block);

// The largest text a Memo column may bring (larger is refused).
inline constexpr int MaxMemoChars = 1 << 20;

}  // namespace izorv::linkrows
