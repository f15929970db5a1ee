/*
 * Moves rows between the data file and the link as JSON blocks of the form
 * {"table","columns","rows"}. ReadBlock builds a block from a SELECT over the columns that the
 * file and the schema share. CheckBlock checks an arriving block against the schema with
 * TravellingColumns and ValueFault, the same rules a page meets, and CheckRecordBlock and
 * CheckCardBlocks add rules on how many rows there are and which record they belong to.
 * InsertBlock and UpdateFromBlock then write the block, turning each JSON value into its column's
 * type with typedValue. They rely on the check having run first for row widths and value ranges.
 */
#include "app/core/LinkRows.h"

#include "app/core/LinkPage.h"
#include "app/core/Schema.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"
#include "platform/db/SqlIdentifier.h"

#include <sqlite3.h>
#include <QJsonValue>

namespace izorv::linkrows {

namespace {

// A statement prepared and bound by the gateway, finalised however the scope ends.
class Statement {
 public:
  // The statement comes prepared and bound from prepareOne; this object only owns it and finalises
  // it in the destructor.
  Statement(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params = {})
      : m_conn(conn), m_stmt(conn.prepareOne(sql, params)) {}
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds the values of the next row (after the last one was stepped through).
  void rebind(const QList<vb::Variant>& params) {
    // A statement that has been stepped must be reset before it can run again. Clearing the
    // bindings leaves NULL in any parameter the new list does not reach. SQLite numbers parameters
    // from 1, hence i + 1.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (int i = 0; i < params.size(); ++i) {
      const int rc = db::bindVariant(m_stmt, i + 1, params[i]);
      if (rc != SQLITE_OK) m_conn.raiseSqlite(rc);
    }
  }
  // True while a row is there.
  bool step() {
    // Only ROW and DONE count as results; every other code goes to raiseSqlite.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    m_conn.raiseSqlite(rc);
  }
  sqlite3_stmt* get() const { return m_stmt; }

 private:
  db::DbConnection& m_conn;
  sqlite3_stmt* m_stmt = nullptr;
};

QJsonValue cellJson(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
      return QJsonValue(QJsonValue::Null);
    case SQLITE_INTEGER:
      return QJsonValue(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
      return QJsonValue(sqlite3_column_double(stmt, i));
    // TEXT and BLOB both land here and are read as text. The text is fetched before the byte count
    // so that the count is that of the UTF-8 form.
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return QJsonValue(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
    }
  }
}

QString columnList(const QStringList& columns) {
  QStringList quoted;
  quoted.reserve(columns.size());
  // Each name goes through QuoteIdentifier, then the names are joined with commas in the given
  // order, so the SELECT and INSERT column order matches the block's "columns".
  for (const QString& c : columns) quoted << db::QuoteIdentifier(c);
  return quoted.join(QLatin1Char(','));
}

// The check of a block's value: the rules of every row that arrives (ValueFault), the JSON
// value taken as it would travel on a page.
QString checkValue(const schema::ColumnDef& col, const QJsonValue& v) {
  // Each JSON value becomes a RawValue. Qt reports every JSON number as a double, so a whole
  // number in a block reaches ValueFault as Real. utf8 outlives the ValueFault call because
  // raw.text points into it, and chars stays -1 so the check counts the characters itself.
  RawValue raw;
  QByteArray utf8;
  if (v.isBool()) {
    raw.kind = RawValue::YesNo;
    raw.whole = v.toBool() ? 1 : 0;
  } else if (v.isDouble()) {
    raw.kind = RawValue::Real;
    raw.real = v.toDouble();
  } else if (v.isString()) {
    utf8 = v.toString().toUtf8();
    raw.kind = RawValue::Text;
    raw.text = utf8.constData();
    raw.bytes = uint32_t(utf8.size());
  } else if (!v.isNull()) {
    // A list or an object is no value of any column.
    return col.isText()                             ? QStringLiteral("not a text")
           : col.type.type == db::JetType::DateTime ? QStringLiteral("not a date")
                                                    : QStringLiteral("not a number");
  }
  const char* fault = ValueFault(col, raw);
  return fault ? QString::fromLatin1(fault) : QString();
}

}  // namespace

const QStringList& SyncTables() {
  // The tables the link exchanges; IsLinkTable looks names up here without regard to case.
  static const QStringList tables = {
      QStringLiteral("C_Kat"),       QStringLiteral("C_SOrgan"),  QStringLiteral("C_SOddeleni"),
      QStringLiteral("C_SKontakty"), QStringLiteral("C_Organ"),   QStringLiteral("C_Kontakty"),
      QStringLiteral("C_Premist"),   QStringLiteral("C_ZemePuv"), QStringLiteral("C_Zarizeni"),
      QStringLiteral("Dokumenty"),   QStringLiteral("Prejali"),   QStringLiteral("Prislus"),
      QStringLiteral("Servisy"),     QStringLiteral("Zarizeni"),  QStringLiteral("S_Id"),
      QStringLiteral("Poznamky"),    QStringLiteral("Plany"),     QStringLiteral("C_Trida"),
      QStringLiteral("C_Skupina"),   QStringLiteral("Pristupy"),  QStringLiteral("Uzivatele"),
      QStringLiteral("S_Sekce"),     QStringLiteral("C_Servisy"), QStringLiteral("Objednavky"),
      QStringLiteral("ObjZarizeni"), QStringLiteral("NahrDily"),  QStringLiteral("C_Technici"),
      QStringLiteral("Revize")};
  return tables;
}

const QList<DependentTable>& CardTables() {
  // Each dependent table of a device card, paired with its column holding the device's Id.
  // CheckCardBlocks pairs deps[i] with entry i, so the order here is the order in which the blocks
  // must arrive.
  static const QList<DependentTable> tables = {
      {QStringLiteral("Dokumenty"), QStringLiteral("Id_z")}, {QStringLiteral("NahrDily"), QStringLiteral("Id_z")},
      {QStringLiteral("Poznamky"), QStringLiteral("Id")},    {QStringLiteral("Plany"), QStringLiteral("Id_z")},
      {QStringLiteral("Prejali"), QStringLiteral("Id")},     {QStringLiteral("Prislus"), QStringLiteral("Id")},
      {QStringLiteral("Servisy"), QStringLiteral("Id_z")}};
  return tables;
}

bool IsLinkTable(const QString& table) { return SyncTables().contains(table, Qt::CaseInsensitive); }

QStringList FileColumns(db::DbConnection& conn, const QString& table) {
  const schema::TableDef* def = schema::findTable(table);
  // When the schema knows the table, its own spelling of the name is asked for. Columns the schema
  // lacks are dropped, and an unknown table keeps every column.
  Statement st(conn, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {vb::Variant(def ? def->name : table)});
  QStringList columns;
  while (st.step()) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    if (!def || def->column(name)) columns << name;
  }
  // This raises both when the table is absent and when it shares no column with the schema.
  if (columns.isEmpty())
    conn.raiseError(db::errDbNoTable, QStringLiteral("Tabulka '%1' v datovém souboru chybí.").arg(table));
  return columns;
}

QJsonObject ReadBlock(db::DbConnection& conn, const QString& table, const QString& whereSql,
                      const QList<vb::Variant>& params) {
  const QStringList columns = FileColumns(conn, table);
  QString sql = QStringLiteral("SELECT ") + columnList(columns) + QStringLiteral(" FROM ") + db::QuoteIdentifier(table);
  // whereSql is spliced in as it stands; its placeholders take params in order.
  if (!whereSql.isEmpty()) sql += QStringLiteral(" WHERE ") + whereSql;
  Statement st(conn, sql, params);
  const int n = int(columns.size());
  QJsonArray rows;
  while (st.step()) {
    QJsonArray row;
    for (int i = 0; i < n; ++i) row.append(cellJson(st.get(), i));
    rows.append(row);
  }
  // For example {"table":"Zarizeni","columns":["Id","Nazev"],"rows":[[7,"Monitor"]]}. A BLOB cell
  // travels as text.
  return QJsonObject{{QStringLiteral("table"), table},
                     {QStringLiteral("columns"), QJsonArray::fromStringList(columns)},
                     {QStringLiteral("rows"), rows}};
}

// The checks run in order and the first fault is returned. defs lines up index by index with the
// columns, which is why each row must be exactly as wide.
QString CheckBlock(const QJsonObject& block, const QString& expectedTable) {
  const QJsonValue tableValue = block.value(QStringLiteral("table"));
  if (!tableValue.isString()) return QStringLiteral("a block without its table");
  const QString table = tableValue.toString();
  const QJsonValue columnsValue = block.value(QStringLiteral("columns"));
  const QJsonValue rowsValue = block.value(QStringLiteral("rows"));
  if (!columnsValue.isArray() || !rowsValue.isArray()) return QStringLiteral("a block without columns or rows");
  QStringList columns;
  for (const QJsonValue& c : columnsValue.toArray()) {
    if (!c.isString()) return QStringLiteral("an unknown column of %1").arg(table);
    columns << c.toString();
  }
  QList<const schema::ColumnDef*> defs;
  const QString fault = TravellingColumns(table, expectedTable, columns, defs);
  if (!fault.isEmpty()) return fault;
  for (const QJsonValue& r : rowsValue.toArray()) {
    if (!r.isArray()) return QStringLiteral("a row that is no list");
    const QJsonArray row = r.toArray();
    if (row.size() != defs.size())
      return QStringLiteral("a row of %1 with %2 values for %3 columns").arg(table).arg(row.size()).arg(defs.size());
    for (int i = 0; i < row.size(); ++i) {
      const QString why = checkValue(*defs[i], row[i]);
      if (!why.isEmpty()) return QStringLiteral("%1.%2: %3").arg(table, defs[i]->name, why);
    }
  }
  return QString();
}

namespace {

// True when every row of the block holds this whole number in the column.
bool allRowsHave(const QJsonObject& block, const QString& column, qint32 value) {
  // Only the first column whose name matches without regard to case is used. A missing column
  // gives false, and a block with no rows gives true.
  const QJsonArray columns = block.value(QStringLiteral("columns")).toArray();
  int c = -1;
  for (int i = 0; i < columns.size() && c < 0; ++i)
    if (columns[i].toString().compare(column, Qt::CaseInsensitive) == 0) c = i;
  if (c < 0) return false;
  for (const QJsonValue& r : block.value(QStringLiteral("rows")).toArray())
    if (r.toArray().at(c).toDouble(-1) != double(value)) return false;
  return true;
}

}  // namespace

QString CheckRecordBlock(const QJsonObject& block, const QString& table, qint32 id) {
  QString fault = CheckBlock(block, table);
  // Exactly one row is required, and its Id must equal id.
  if (fault.isEmpty() && (RowCount(block) != 1 || !allRowsHave(block, QStringLiteral("Id"), id)))
    fault = QStringLiteral("the %1 row is not the record %2").arg(table).arg(id);
  return fault;
}

QString CheckCardBlocks(const QJsonObject& row, const QJsonArray& deps, qint32 id) {
  QString fault = CheckRecordBlock(row, QStringLiteral("Zarizeni"), id);
  // The blocks must number as many as CardTables and come in its order. The loop ends at the first
  // fault.
  if (fault.isEmpty() && deps.size() != CardTables().size()) fault = QStringLiteral("dependent tables missing");
  for (int i = 0; fault.isEmpty() && i < deps.size(); ++i) {
    const DependentTable& d = CardTables()[i];
    const QJsonObject block = deps[i].toObject();
    // Passing d.table as expectedTable makes a block of any other table fail the check.
    fault = CheckBlock(block, d.table);
    if (fault.isEmpty() && RowCount(block) > 0 && !allRowsHave(block, d.deviceColumn, id))
      fault = QStringLiteral("rows not of this device in %1").arg(d.table);
    if (fault.isEmpty() && d.table == QLatin1String("Poznamky") && RowCount(block) > 1)
      fault = QStringLiteral("more than one note");
  }
  return fault;
}

// A null or missing value becomes Null. The casts truncate rather than range-check, so a value out
// of range depends on ValueFault having rejected it. For example, 3.9 for a Long column becomes 3.
vb::Variant typedValue(db::JetType type, const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return vb::Variant::Null();
  switch (type) {
    case db::JetType::Text:
    case db::JetType::Memo:
      return vb::Variant(value.toString());
    case db::JetType::DateTime: {
      double serial = 0;
      // The result of the parse is not looked at; a date is expected to have passed the check as
      // ISO text.
      db::parseIsoDate(value.toString(), serial);
      return vb::Variant::Date(serial);
    }
    case db::JetType::Bit:
      // A yes/no column takes either true/false or a number, where any nonzero number means yes.
      return vb::Variant(value.isBool() ? value.toBool() : value.toDouble() != 0);
    case db::JetType::Long:
      return vb::Variant(int32_t(value.toDouble()));
    case db::JetType::Short:
      return vb::Variant(int16_t(value.toDouble()));
    case db::JetType::Byte:
      return vb::Variant::Byte(uint8_t(value.toDouble()));
    case db::JetType::Currency:
      return vb::Variant::Currency(value.toDouble());
    default:
      return vb::Variant(value.toDouble());
  }
}

void InsertBlock(db::DbConnection& conn, const QJsonObject& block) {
  const QString table = block.value(QStringLiteral("table")).toString();
  const QJsonArray columns = block.value(QStringLiteral("columns")).toArray();
  QStringList names;
  for (const QJsonValue& c : columns) names << c.toString();
  // For example, columns Id,Nazev give INSERT INTO the quoted table (quoted Id, quoted Nazev)
  // VALUES (?,?).
  const QString sql = QStringLiteral("INSERT INTO ") + db::QuoteIdentifier(table) + QLatin1Char('(') +
                      columnList(names) + QStringLiteral(") VALUES (") +
                      QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
  Statement st(conn, sql);
  // The column types are looked up once per block, not once per value.
  const schema::TableDef* def = schema::findTable(table);
  QList<db::JetType> types;
  for (const QString& name : names) {
    const schema::ColumnDef* col = def ? def->column(name) : nullptr;
    // A column the schema does not know is bound as Text.
    types << (col ? col->type.type : db::JetType::Text);
  }
  QList<vb::Variant> values;
  for (const QJsonValue& r : block.value(QStringLiteral("rows")).toArray()) {
    const QJsonArray row = r.toArray();
    // The list is cleared per row; rebind resets the statement before the new values go in.
    values.clear();
    for (int i = 0; i < row.size(); ++i) values << typedValue(types[i], row[i]);
    st.rebind(values);
    st.step();
  }
}

long UpdateFromBlock(db::DbConnection& conn, const QJsonObject& block, const QString& keyColumn,
                     const vb::Variant& keyValue) {
  const QString table = block.value(QStringLiteral("table")).toString();
  const QJsonArray columns = block.value(QStringLiteral("columns")).toArray();
  const QJsonArray rows = block.value(QStringLiteral("rows")).toArray();
  // Only the first row is used, and with no rows nothing is written and 0 comes back.
  if (rows.isEmpty()) return 0;
  const QJsonArray row = rows.first().toArray();
  const schema::TableDef* def = schema::findTable(table);
  QStringList sets;
  QList<vb::Variant> values;
  for (int i = 0; i < columns.size(); ++i) {
    const QString name = columns[i].toString();
    // The key column is left out of SET, since it only selects the row.
    if (name.compare(keyColumn, Qt::CaseInsensitive) == 0) continue;
    sets << db::QuoteIdentifier(name) + QStringLiteral("=?");
    const schema::ColumnDef* col = def ? def->column(name) : nullptr;
    values << typedValue(col ? col->type.type : db::JetType::Text, row[i]);
  }
  if (sets.isEmpty()) return 0;
  // keyValue goes last to fill the WHERE placeholder. For example, columns Id,Nazev with key Id
  // give SET quoted Nazev=? WHERE quoted Id=?, with the values [Nazev, keyValue].
  values << keyValue;
  conn.Execute(QStringLiteral("UPDATE ") + db::QuoteIdentifier(table) + QStringLiteral(" SET ") +
                   sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + db::QuoteIdentifier(keyColumn) +
                   QStringLiteral("=?"),
               values);
  // This returns the number of rows the UPDATE changed, which is 0 when no row has that key.
  return conn.RecordsAffected();
}

QJsonObject RowObject(const QJsonObject& block, int row) {
  const QJsonArray columns = block.value(QStringLiteral("columns")).toArray();
  const QJsonArray rows = block.value(QStringLiteral("rows")).toArray();
  QJsonObject out;
  // A row index out of range gives an empty object.
  if (row < 0 || row >= rows.size()) return out;
  const QJsonArray values = rows[row].toArray();
  // Columns are paired with values up to the shorter of the two lists. Where a name repeats, the
  // later value wins.
  for (int i = 0; i < columns.size() && i < values.size(); ++i) out.insert(columns[i].toString(), values[i]);
  return out;
}

// A block without a "rows" array counts as 0 rows.
int RowCount(const QJsonObject& block) { return int(block.value(QStringLiteral("rows")).toArray().size()); }

}  // namespace izorv::linkrows
