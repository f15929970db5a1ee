#include "app/core/ConvertData.h"

#include "app/core/WarningTone.h"
#include "app/core/Locks.h"
#include "app/core/SafetyCopy.h"
#include "app/core/Schema.h"
#include "platform/db/DbGateway.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCoreApplication>

#include <memory>
#include <sqlite3.h>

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
  const QStringList names = textColumn(
      conn,
      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
                     "AND sql IS NOT NULL"),
      {vb::Variant(table)});
  for (const QString& index : names) conn.Execute(QStringLiteral("DROP INDEX ") + db::QuoteIdentifier(index));
}

// ---- type classes of the column copy (ADO type codes) ----

bool isNumeric(int type) {
  switch (type) {
    case 3: case 128: case 6: case 14: case 5: case 131: case 4: case 2: case 16: return true;
    default: return false;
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
    rs = conn.OpenRecordset(QStringLiteral("SELECT * FROM S_Prihlaseni"), db::adOpenStatic, db::adLockReadOnly);
  } catch (const vb::RuntimeError& e) {
    if (e.number() == db::errDbNoTable) return {};
    throw;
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

// The code lists and settings the program reads besides the application tables.
void createMissingSupplementaryTables(db::DbConnection& conn) {
  for (const schema::TableDef& t : schema::supplementaryTables())
    if (!tableExists(conn, t.name)) conn.Execute(schema::createTableSql(t));
}

// ---- the transaction and the messages ----

QString describe(const std::exception& e) {
  if (const auto* runtime = dynamic_cast<const vb::RuntimeError*>(&e)) return runtime->description();
  return QString::fromLocal8Bit(e.what());
}

// Rolls the conversion's transaction back; true when the file is as it was before it.
bool rollBack(db::DbConnection& conn) {
  try {
    while (conn.isOpen() && conn.transactionLevel() > 0) conn.RollbackTrans();
  } catch (const std::exception&) {
    return false;
  }
  return conn.isOpen() && sqlite3_get_autocommit(conn.handle());
}

void showConversionError(const std::exception& e) {
  Sound::systemBeep();
  ui::MsgBox(QStringLiteral("Během převodu dat pro novou verzi programu došlo k chybě:\r\n") + describe(e),
             ui::vbCritical, kTitle);
}

}  // namespace

void setConversionStepHook(std::function<void(const QString& step)> hook) { stepHook() = std::move(hook); }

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
    } catch (const vb::RuntimeError&) {
      // A table the file lacks passes without notice.
    }
    dropIndexes(*conn, old);
  }
  for (const QString& sql : schema::createStatements()) conn->Execute(sql);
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
    if (e.number() == db::errDbNoTable) return;
    throw;
  }
  if (probe->State() != db::adStateOpen) return;

  auto target = conn->OpenRecordset(QStringLiteral("SELECT * FROM ") + table, db::adOpenStatic,
                                    db::adLockBatchOptimistic, 3 /* client-side cursor */);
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

bool ConvertData(const QString& dataVersion, const ProgressText& progress) {
  ui::Hourglass hourglass;

  // From here to the end no other workstation writes: the login test, the safety copy
  // and the conversion see one state of the file.
  std::shared_ptr<db::DbConnection> conn;
  bool othersLive = false;
  try {
    conn = db::DbGateway::MainConnection();
    conn->BeginTrans();
    othersLive = otherSessionsLive(*conn);
    if (othersLive) conn->CommitTrans();  // keeps the deletion of dead sessions' rows
  } catch (const std::exception& e) {
    if (conn) rollBack(*conn);
    showConversionError(e);
    return false;
  }
  if (othersLive) {
    izorv::WarningTone();
    hourglass.release();
    ui::MsgBox(QStringLiteral("Převod dat do nové verze nelze provést - s programem pracují další uživatelé."),
               ui::vbExclamation, kTitle);
    return false;
  }

  if (progress) progress(QStringLiteral("Probíhá převod dat z verze ") + dataVersion + QStringLiteral(" ..."));
  QCoreApplication::processEvents();

  if (!DataToTemp()) {
    try {
      conn->CommitTrans();
    } catch (const std::exception&) {
      rollBack(*conn);
    }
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
    }
    createMissingSupplementaryTables(*conn);
    step(QStringLiteral("Seed"));
    seedSeries(*conn);
    seedServiceTypes(*conn);
    step(QStringLiteral("Version"));
    writeVersion(*conn);
    step(QStringLiteral("Commit"));
    conn->CommitTrans();
  } catch (const std::exception& e) {
    // The rollback leaves the file as it was; only when it could not be rolled back is the
    // safety copy put back.
    const bool unchanged = rollBack(*conn);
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
