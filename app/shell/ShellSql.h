#pragma once
// Small queries of the shell with bound values: the rows of a SELECT as runtime values.

#include <QList>
#include <QString>

#include "platform/vbrt/Variant.h"

namespace db {
class DbConnection;
}

namespace izorv::shell {

using Row = QList<vb::Variant>;

// Every row of the query (integers as Long, reals as Double, text, Null). Errors of the
// data file raise (vb::RuntimeError with the gateway's number).
QList<Row> QueryRows(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params = {});
// True when the query returns at least one row.
bool QueryHasRow(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params = {});

}  // namespace izorv::shell
