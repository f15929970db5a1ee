#include "app/core/ConvertData.h"

#include "app/core/CoreLog.h"
#include "app/core/ErrorText.h"
#include "app/core/Locks.h"
#include "app/core/SafetyCopy.h"
#include "app/core/Schema.h"
#include "app/core/WarningTone.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/TransactionGuard.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace izorv {

namespace {

const QString kTitle = QStringLiteral("Převod dat");

std::function<void(const QString&)>& stepHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

void step(const QString& name) {
  if (stepHook()) stepHook()(name);
}

// The old copy of a table: its name without surrounding blanks and "_old".
QString oldCopyName(const QString& table) { return table.trimmed() + QStringLiteral("_old"); }

// The first column of every row of a query with bound values, as texts.
QStringList textColumn(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params) {
  conn.clearErrors();
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(conn.prepareOne(sql, params), sqlite3_finalize);
  QStringList out;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
    out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
  if (rc != SQLITE_DONE) conn.raiseSqlite(sqlite3_extended_errcode(conn.handle()));
  return out;
}

bool tableExists(db::DbConnection& conn, const QString& name) {
  return !textColumn(conn,
                     QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                     {vb::Variant(name)})
              .isEmpty();
}

// Index names are global in the data file: the indexes of a table moved aside would keep
// the new table's indexes from being created. The key's own index goes with its table.
void dropIndexes(db::DbConnection& conn, const QString& table) {
  const QStringList names =
      textColumn(conn,
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
                                "AND sql IS NOT NULL"),
                 {vb::Variant(table)});
  for (const QString& index : names) conn.Execute(QStringLiteral("DROP INDEX ") + db::QuoteIdentifier(index));
}

// ---- type classes of the column copy (ADO type codes) ----

bool isNumeric(int type) {
  switch (type) {
    case 3:
    case 128:
    case 6:
    case 14:
    case 5:
    case 131:
    case 4:
    case 2:
    case 16:
      return true;
    default:
      return false;
  }
}
bool isNumericForMissing(int type) { return isNumeric(type) || type == 17 || type == 18 || type == 19; }
bool isText(int type) { return type == 129 || type == 200; }

// The value of a column the old table lacks.
QString missingColumnValue(int type, bool rowId) {
  if (rowId) return QStringLiteral("null");  // the database numbers the rows
  if (isNumericForMissing(type) || type == db::adBoolean) return QStringLiteral("0");
  if (type == db::adDate) return QStringLiteral("null");
  return QStringLiteral("' '");
}

// ---- other sessions ----

// The logins of S_Prihlaseni; a file without the table has nobody logged in.
QStringList loggedInUsers(db::DbConnection& conn) {
  std::shared_ptr<db::Recordset> rs;
  try {
    rs = conn.OpenRecordset(QStringLiteral("SELECT * FROM S_Prihlaseni"), db::CursorType::Static,
                            db::LockType::ReadOnly);
  } catch (const vb::RuntimeError& e) {
    if (e.number() != db::errDbNoTable) throw;
    qCInfo(lcCore) << "the data file has no login table:" << vb::describe(e);
    return {};
  }
  QStringList logins;
  for (; !rs->isEOF(); rs->MoveNext()) {
    const vb::Variant login = rs->field(QStringLiteral("Uzivatel")).Value();
    logins << (login.isNull() ? QString() : vb::CStr(login));
  }
  rs->Close();
  return logins;
}

// Deletes the login rows of dead sessions; true when a session of another workstation
// still lives.
bool otherSessionsLive(db::DbConnection& conn) {
  for (const QString& login : loggedInUsers(conn)) {
    if (!TestSessionAlive(conn, login))
      conn.Execute(QStringLiteral("DELETE FROM S_Prihlaseni WHERE Uzivatel = ?"), {vb::Variant(login)});
  }
  return !loggedInUsers(conn).isEmpty();
}

// ---- rows every data file needs ----

void seedSeries(db::DbConnection& conn) {
  for (const QString& key : schema::conversionSeriesKeys()) {
    if (textColumn(conn, QStringLiteral("SELECT Kod FROM S_Id WHERE Kod = ?"), {vb::Variant(key)}).isEmpty())
      conn.Execute(schema::seriesSeedSql(key));
  }
}

void seedServiceTypes(db::DbConnection& conn) {
  auto rs = conn.OpenRecordset(QStringLiteral("SELECT * FROM C_Servisy"));
  const bool empty = rs->isEOF();
  rs->Close();
  if (!empty) return;
  for (const QString& sql : schema::serviceTypeSeedSql()) conn.Execute(sql);
}

void writeVersion(db::DbConnection& conn) {
  conn.Execute(QStringLiteral("UPDATE S_Verze SET Verze = '%1'").arg(schema::DataVersion));
  if (conn.RecordsAffected() == 0) conn.Execute(schema::versionInsertSql());
}

// ---- values that would not fit the new columns ----

// The storage of a column of the file, as the copy treats it: text types are read through
// val() into a number column, numbers written through format(,'#') into a text column.
bool declaredAsText(const QString& declared) {
  db::JetColumnType t;
  if (db::parseDeclaredType(declared, t)) return t.type == db::JetType::Text || t.type == db::JetType::Memo;
  const QString d = declared.toUpper();
  return d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || d.contains(QLatin1String("CLOB"));
}

// Significant digits of a number written as text (the part val() reads; leading and
// trailing zeros do not count).
int significantDigits(const QString& text) {
  QString digits;
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) ++i;
  bool point = false;
  for (; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      digits += c;
    else if (c == QLatin1Char('.') && !point)
      point = true;
    else
      break;
  }
  qsizetype from = 0, to = digits.size();
  while (from < to && digits.at(from) == QLatin1Char('0')) ++from;
  while (to > from && digits.at(to - 1) == QLatin1Char('0')) --to;
  return int(to - from);
}

constexpr int kSignificantDigits = 15;

// The range of a number column; false for a column that is no number.
bool numberRange(db::JetType type, double& low, double& high) {
  switch (type) {
    case db::JetType::Long:
      low = -2147483648.0;
      high = 2147483647.0;
      return true;
    case db::JetType::Short:
      low = -32768.0;
      high = 32767.0;
      return true;
    case db::JetType::Byte:
      low = 0.0;
      high = 255.0;
      return true;
    case db::JetType::Single:
      high = 3.402823466e38;
      low = -high;
      return true;
    case db::JetType::Currency:
      high = 922337203685477.5807;
      low = -high;
      return true;
    case db::JetType::Double:
    case db::JetType::Decimal:
      high = std::numeric_limits<double>::max();
      low = -high;
      return true;
    default:
      return false;
  }
}

bool wholeNumberType(db::JetType type) {
  return type == db::JetType::Long || type == db::JetType::Short || type == db::JetType::Byte;
}

QString shownValue(const QString& text) { return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text; }

// Why a stored value does not fit its new column; empty when it fits.
QString misfit(const schema::ColumnDef& column, bool fromText, sqlite3_value* v) {
  const int storage = sqlite3_value_type(v);
  if (storage == SQLITE_NULL) return QString();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)));

  double low = 0, high = 0;
  if (numberRange(column.type.type, low, high)) {
    double number = 0;
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
      number = sqlite3_value_double(v);
      if (storage == SQLITE_INTEGER && !wholeNumberType(column.type.type) &&
          significantDigits(QString::number(sqlite3_value_int64(v))) > kSignificantDigits)
        return QStringLiteral("číslo %1 má více než %2 platných číslic").arg(text).arg(kSignificantDigits);
    } else {
      if (!fromText && storage != SQLITE_TEXT) return QString();
      try {
        number = vb::Val(text);
      } catch (const vb::RuntimeError&) {
        return QStringLiteral("číslo %1 je mimo rozsah sloupce").arg(shownValue(text));
      }
      if (significantDigits(text) > kSignificantDigits)
        return QStringLiteral("číslo %1 má více než %2 platných číslic").arg(shownValue(text)).arg(kSignificantDigits);
    }
    if (wholeNumberType(column.type.type)) number = std::nearbyint(number);
    if (!std::isfinite(number) || number < low || number > high)
      return QStringLiteral("číslo %1 je mimo rozsah sloupce").arg(shownValue(text));
    return QString();
  }

  const int width = column.width();
  if (width <= 0) return QString();
  QString written = text;
  if (!fromText && (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)) {
    // As format(value,'#') writes it.
    const sqlite3_int64 i = sqlite3_value_int64(v);
    const vb::Variant value = storage == SQLITE_INTEGER && i >= INT32_MIN && i <= INT32_MAX
                                  ? vb::Variant(static_cast<int32_t>(i))
                                  : vb::Variant(sqlite3_value_double(v));
    try {
      written = vb::Format(value, QStringLiteral("#"));
    } catch (const vb::RuntimeError&) {
      return QStringLiteral("číslo %1 nelze zapsat jako text").arg(shownValue(text));
    }
  }
  const qsizetype length = written.toUcs4().size();
  if (length > width)
    return QStringLiteral("text „%1“ má %2 znaků, sloupec jen %3").arg(shownValue(written)).arg(length).arg(width);
  return QString();
}

struct SourceColumn {
  QString name;
  bool text = false;
};

// The columns of a table of the file (name and whether it holds text).
QList<SourceColumn> sourceColumns(db::DbConnection& conn, const QString& table) {
  conn.clearErrors();
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(
      conn.prepareOne(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {vb::Variant(table)}),
      sqlite3_finalize);
  QList<SourceColumn> out;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
    out << SourceColumn{name, declaredAsText(QString::fromUtf8(type ? type : ""))};
  }
  if (rc != SQLITE_DONE) conn.raiseSqlite(sqlite3_extended_errcode(conn.handle()));
  return out;
}

// The values of one table that would not fit, as "Tabulka …, sloupec …, řádek …: …".
QStringList misfitsOfTable(db::DbConnection& conn, const schema::TableDef& def, const QString& source) {
  const QList<SourceColumn> columns = sourceColumns(conn, source);
  auto find = [&columns](const QString& name) -> const SourceColumn* {
    for (const SourceColumn& c : columns)
      if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
  };

  // The key columns the old table has (rows with Null there are not copied), then the
  // columns to check.
  QStringList select{QStringLiteral("rowid")};
  QStringList keyNames;
  for (const QString& key : def.key) {
    const schema::ColumnDef* column = def.column(key);
    if (column && !column->rowId && find(key)) {
      keyNames << key;
      select << db::QuoteIdentifier(find(key)->name);
    }
  }
  QList<const schema::ColumnDef*> checked;
  QList<bool> fromText;
  for (const schema::ColumnDef& column : def.columns) {
    const SourceColumn* old = find(column.name);
    if (!old || column.rowId) continue;
    double low, high;
    if (column.width() <= 0 && !numberRange(column.type.type, low, high)) continue;
    checked << &column;
    fromText << old->text;
    select << db::QuoteIdentifier(old->name);
  }
  if (checked.isEmpty()) return {};

  conn.clearErrors();
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(
      conn.prepareOne(QStringLiteral("SELECT ") + select.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                          db::QuoteIdentifier(source),
                      {}),
      sqlite3_finalize);
  QStringList out;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    QStringList keyText;
    bool nullKey = false;
    for (int k = 0; k < keyNames.size(); ++k) {
      sqlite3_value* v = sqlite3_column_value(st.get(), 1 + k);
      if (sqlite3_value_type(v) == SQLITE_NULL) nullKey = true;
      keyText << keyNames.at(k) + QStringLiteral(" = ") +
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)));
    }
    if (nullKey) continue;
    const QString row =
        keyText.isEmpty() ? QString::number(sqlite3_column_int64(st.get(), 0)) : keyText.join(QStringLiteral(", "));
    for (int c = 0; c < checked.size(); ++c) {
      const QString why =
          misfit(*checked.at(c), fromText.at(c), sqlite3_column_value(st.get(), 1 + int(keyNames.size()) + c));
      if (!why.isEmpty())
        out << QStringLiteral("Tabulka %1, sloupec %2, řádek %3: %4").arg(def.name, checked.at(c)->name, row, why);
    }
  }
  if (rc != SQLITE_DONE) conn.raiseSqlite(sqlite3_extended_errcode(conn.handle()));
  return out;
}

// How many of the values that do not fit the message lists (the log has all of them).
constexpr int kMisfitsShown = 30;

void showMisfits(const QStringList& misfits) {
  for (const QString& m : misfits) qCWarning(lcCore) << "conversion refused:" << m;
  QStringList shown = misfits.mid(0, kMisfitsShown);
  if (misfits.size() > kMisfitsShown)
    shown << QStringLiteral("… a dalších %1 hodnot").arg(misfits.size() - kMisfitsShown);
  Sound::systemBeep();
  ui::MsgBox(QStringLiteral("Převod dat do nové verze nelze provést - tyto hodnoty se do sloupců nové verze "
                            "nevejdou:\r\n\r\n") +
                 shown.join(QStringLiteral("\r\n")) +
                 QStringLiteral("\r\n\r\nData zůstala beze změny. Opravte uvedené hodnoty v dosavadní verzi programu "
                                "a spusťte program znovu."),
             ui::vbExclamation, kTitle);
}

// ---- the transaction and the messages ----

// The file is as it was before the conversion when the connection is open and outside
// any transaction.
bool unchangedAfterRollback(db::DbConnection& conn) { return conn.isOpen() && sqlite3_get_autocommit(conn.handle()); }

void showConversionError(const std::exception& e) {
  qCWarning(lcCore) << "the data conversion failed:" << vb::describe(e);
  Sound::systemBeep();
  ui::MsgBox(QStringLiteral("Během převodu dat pro novou verzi programu došlo k chybě:\r\n") + ErrorText(e),
             ui::vbCritical, kTitle);
}

}  // namespace

void setConversionStepHook(std::function<void(const QString& step)> hook) { stepHook() = std::move(hook); }

QStringList ValuesThatDoNotFit(db::DbConnection& conn) {
  QStringList out;
  for (const QString& table : schema::TableList()) {
    const schema::TableDef* def = schema::findTable(table);
    if (!def) continue;
    // The copy reads an old copy left by an interrupted conversion, else the table itself.
    const QString old = oldCopyName(table);
    const QString source = tableExists(conn, old) ? old : tableExists(conn, table) ? table : QString();
    if (!source.isEmpty()) out << misfitsOfTable(conn, *def, source);
  }
  return out;
}

void CreateSchema() {
  const auto conn = db::DbGateway::MainConnection();
  for (const QString& table : schema::TableList()) {
    const QString old = oldCopyName(table);
    try {
      // An old copy left by an earlier attempt is kept: its rows are the ones to copy.
      if (tableExists(*conn, old))
        conn->Execute(QStringLiteral("DROP TABLE ") + table);
      else
        conn->Execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" RENAME TO ") + old);
    } catch (const vb::RuntimeError& e) {
      // A table the file lacks passes without notice; any other failure ends the conversion.
      if (e.number() != db::errDbNoTable) throw;
      qCInfo(lcCore) << "the data file has no table" << table << "to convert:" << vb::describe(e);
    }
    dropIndexes(*conn, old);
  }
  for (const QString& sql : schema::createStatements()) conn->Execute(sql);
}

void CreateMissingSupplementaryTables(db::DbConnection& conn) {
  for (const schema::TableDef& t : schema::supplementaryTables())
    if (!tableExists(conn, t.name)) conn.Execute(schema::createTableSql(t));
}

void CopyTableData(const QString& table) {
  const auto conn = db::DbGateway::MainConnection();
  const QString old = oldCopyName(table);

  auto probe = conn->PrepareRecordset(QStringLiteral("SELECT * FROM ") + old);
  probe->setMaxRecords(1);
  try {
    probe->Open();
  } catch (const vb::RuntimeError& e) {
    // No old copy: the new table stays empty. Any other failure must not pass for an
    // empty table.
    if (e.number() != db::errDbNoTable) throw;
    qCInfo(lcCore) << "no old copy of" << table << "to copy:" << vb::describe(e);
    return;
  }
  if (probe->State() != db::adStateOpen) return;

  auto target = conn->OpenRecordset(QStringLiteral("SELECT * FROM ") + table, db::CursorType::Static,
                                    db::LockType::BatchOptimistic, db::CursorLocation::Client);
  const schema::TableDef* def = schema::findTable(table);
  db::Fields oldFields = probe->fields();
  db::Fields newFields = target->fields();

  QStringList targetList;
  QStringList selectList;
  QStringList keyCondition;
  for (int i = 0; i < newFields.Count(); ++i) {
    const db::Field field = newFields.Item(i);
    const QString name = field.Name();
    const int newType = field.Type();
    const schema::ColumnDef* column = def ? def->column(name) : nullptr;
    const bool rowId = column && column->rowId;
    const int oldIndex = oldFields.indexOf(name);

    targetList << name;
    if (oldIndex < 0) {
      selectList << missingColumnValue(newType, rowId);
      continue;
    }
    const int oldType = oldFields.Item(oldIndex).Type();
    if (isNumeric(newType) && isText(oldType))
      selectList << QStringLiteral("val(") + name + QLatin1Char(')');
    else if (isText(newType) && isNumeric(oldType))
      selectList << QStringLiteral("format(") + name + QStringLiteral(",'#')");
    else
      selectList << name;

    const vb::Variant key = field.Properties(QStringLiteral("KeyColumn"));
    if (!rowId && !key.isNull() && vb::CBool(key)) keyCondition << name + QStringLiteral(" is null");
  }
  probe->Close();
  target->Close();

  QString sql = QStringLiteral("INSERT INTO ") + table + QLatin1Char('(') + targetList.join(QLatin1Char(',')) +
                QStringLiteral(") SELECT ") + selectList.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + old;
  if (!keyCondition.isEmpty()) sql += QStringLiteral(" WHERE NOT (") + keyCondition.join(QStringLiteral(" or ")) + ')';
  conn->Execute(sql);
  conn->Execute(QStringLiteral("DROP TABLE ") + old);
}

bool ConvertData(const QString& dataVersion) {
  // No user input or command runs until the conversion has ended; windows still repaint.
  std::optional<ui::LongWork> work(std::in_place);

  // From here to the end no other workstation writes: the login test, the check of the
  // values, the safety copy and the conversion see one state of the file.
  std::shared_ptr<db::DbConnection> conn;
  std::optional<db::TransactionGuard> tx;
  bool othersLive = false;
  QStringList misfits;
  try {
    conn = db::DbGateway::MainConnection();
    tx.emplace(conn);
    othersLive = otherSessionsLive(*conn);
    if (!othersLive) misfits = ValuesThatDoNotFit(*conn);
    // The deletion of dead sessions' rows is kept whatever follows.
    if (othersLive || !misfits.isEmpty()) tx->commit();
  } catch (const std::exception& e) {
    tx.reset();
    work.reset();
    showConversionError(e);
    return false;
  }
  if (othersLive) {
    work.reset();
    izorv::WarningTone();
    ui::MsgBox(QStringLiteral("Převod dat do nové verze nelze provést - s programem pracují další uživatelé."),
               ui::vbExclamation, kTitle);
    return false;
  }
  if (!misfits.isEmpty()) {
    work.reset();
    showMisfits(misfits);
    return false;
  }

  work->setStatus(QStringLiteral("Probíhá převod dat z verze ") + dataVersion + QStringLiteral(" ..."));

  if (!DataToTemp()) {
    try {
      tx->commit();
    } catch (const std::exception& e) {
      qCWarning(lcCore) << "keeping the clean-up of dead sessions failed:" << vb::describe(e);
    }
    tx.reset();
    work.reset();
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Před převodem datových struktur se nepodařilo zálohovat data.\r\n"
                              "Konverze dat nebude provedena."),
               ui::vbExclamation, kTitle);
    return false;
  }

  try {
    step(QStringLiteral("CreateSchema"));
    CreateSchema();
    for (const QString& table : schema::TableList()) {
      step(QStringLiteral("CopyTableData ") + table);
      CopyTableData(table);
      ui::LongWork::pump();
    }
    CreateMissingSupplementaryTables(*conn);
    step(QStringLiteral("Seed"));
    seedSeries(*conn);
    seedServiceTypes(*conn);
    step(QStringLiteral("Version"));
    writeVersion(*conn);
    step(QStringLiteral("Commit"));
    tx->commit();
  } catch (const std::exception& e) {
    // The rollback leaves the file as it was; only when it could not be rolled back is the
    // safety copy put back.
    tx->rollback();
    const bool unchanged = unchangedAfterRollback(*conn);
    work.reset();
    showConversionError(e);
    if (!unchanged && !RestoreFromTemp()) {
      Sound::systemBeep();
      ui::MsgBox(QStringLiteral("Po neúspěšném převodu dat pro novou verzi programu se nepodařilo obnovit původní "
                                "datové soubory.\r\nNainstalujte zpět minulou verzi programu a proveďte obnovení dat "
                                "ze zálohy."),
                 ui::vbCritical, QStringLiteral("Obnovení dat"));
    }
    return false;
  }

  DeleteFromTemp();
  return true;
}

}  // namespace izorv
