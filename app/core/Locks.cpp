/*
 * Implements the S_Lock lock rows and the session-table liveness test declared in Locks.h.
 * TryAcquireLock runs inside a TransactionGuard: it reads the lock's oldest holder, inserts a row
 * when there is none, and otherwise asks TestSessionAlive, handing a dead holder's matching rows
 * to the caller. TryAcquireExclusiveLock opens its own guard, deletes rows of the excluding lock
 * left by dead sessions, then calls TryAcquireLock inside that guard. The warning wrappers show
 * their box only after the Try functions have returned. The forms without a connection use the
 * gateway's main connection and CurrentUserName.
 */
#include "app/core/Locks.h"

#include "app/core/CoreLog.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <sqlite3.h>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QThread>

namespace izorv {

namespace {

// The bound value of a lock identifier (see Locks.h).
vb::Variant lockIdValue(const vb::Variant& id, const char* routine) {
  // The routine name becomes the source of any raised error, so the message names the public
  // function that was called.
  const QString source = QString::fromLatin1(routine);
  if (id.isNull()) vb::raise(vb::errInvalidUseOfNull, source);
  // Null is tested first, so it raises 94 and not 13. A numeric text such as "42" passes and CLng
  // turns it into the number 42.
  if (id.isEmpty() || (id.isString() && !vb::IsNumeric(id))) vb::raise(vb::errTypeMismatch, source);
  return vb::Variant(vb::CLng(id));
}

// The condition on the lock's name (and identifier), with its values appended to params.
QString lockCondition(const QString& funkce, const std::optional<vb::Variant>& id, QList<vb::Variant>& params,
                      const char* routine) {
  // Funkce is always the first bound value. The order of params must follow the order of the
  // placeholders in the returned condition.
  params << vb::Variant(funkce);
  // A function lock has no Id filter, so it matches every row of that name, record rows included.
  if (!id) return QStringLiteral("Funkce = ?");
  params << lockIdValue(*id, routine);
  return QStringLiteral("Funkce = ? and Id = ?");
}

// The first column of the first row of a query; no value when it returns no row. A Null
// value comes back as an empty text.
std::optional<QString> firstText(db::DbConnection& conn, const QString& sql, const QList<vb::Variant>& params) {
  conn.clearErrors();
  sqlite3_stmt* stmt = conn.prepareOne(sql, params);
  // The statement is finalized on every exit, including the throw from raiseSqlite.
  struct Finalizer {
    sqlite3_stmt* s;
    ~Finalizer() { sqlite3_finalize(s); }
  } guard{stmt};
  const int rc = sqlite3_step(stmt);
  // No row gives no value, which is different from a row whose value is Null.
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) conn.raiseSqlite(rc);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  // sqlite3_column_text gives a null pointer for an SQL NULL; that case becomes an empty text.
  return text ? QString::fromUtf8(text) : QString();
}

void warnLocked(const QString& text) {
  izorv::WarningTone();
  ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, QString::fromUtf8(kAccessControlTitle));
}

db::DbConnection& mainConnection() { return *db::DbGateway::MainConnection(); }

}  // namespace

// ---- session liveness --------------------------------------------------------------------

QString SessionTableName(const QString& login) { return QStringLiteral("S_Log_") + login; }

// Quoting keeps a login from ever being read as SQL text.
QString SessionTableSql(const QString& login) { return db::QuoteIdentifier(SessionTableName(login)); }

void CreateSessionTable(db::DbConnection& conn, const QString& login) {
  // IF NOT EXISTS reuses a table left behind by a dead session instead of failing.
  conn.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + SessionTableSql(login) +
               QStringLiteral(" ( Lock char(1) )"));
}

bool TestSessionAlive(db::DbConnection& conn, const QString& login) {
  try {
    // A drop that succeeds means no session held the table. The table is now gone.
    conn.Execute(QStringLiteral("DROP TABLE ") + SessionTableSql(login));
    return false;
  } catch (const vb::RuntimeError& e) {
    // The refusal of the drop is the answer: the table is held by a living session.
    qCDebug(lcCore) << "liveness of" << login << "by dropping its session table:" << vb::describe(e);
    if (e.number() == db::errDbCommand) return true;
    if (e.number() == db::errDbNoTable) return false;
    // Any other error proves neither state, so it goes to the caller.
    throw;
  }
}

// ---- locks -------------------------------------------------------------------------------

LockAttempt TryAcquireLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                           const std::optional<vb::Variant>& id) {
  QList<vb::Variant> where;
  const QString condition = lockCondition(funkce, id, where, "AcquireLock");
  // where.last() is the value after CLng, so the insert or update stores the same number the query
  // matched. A function lock stores Null.
  const vb::Variant idValue = id ? where.last() : vb::Variant::Null();

  LockAttempt attempt;
  // The select, the liveness test and the write share one transaction, so a second session cannot
  // insert between the test and the write.
  db::TransactionGuard tx(conn);
  const auto holder = firstText(
      conn,
      QStringLiteral("SELECT Uzivatel FROM S_Lock WHERE ") + condition + QStringLiteral(" ORDER BY rowid LIMIT 1"),
      where);
  if (!holder) {
    conn.Execute(QStringLiteral("INSERT INTO S_Lock( Funkce,Id,Uzivatel ) VALUES (?,?,?)"),
                 {vb::Variant(funkce), idValue, vb::Variant(login)});
    attempt.result = LockAttempt::Acquired;
  } else {
    attempt.holder = *holder;
    // If TestSessionAlive raises, the function leaves before tx.commit().
    if (TestSessionAlive(conn, *holder)) {
      attempt.result = LockAttempt::HeldByLiving;
    } else {
      // Exactly the rows the query found change hands.
      conn.Execute(QStringLiteral("UPDATE S_Lock SET Id = ?, Uzivatel = ? WHERE ") + condition,
                   QList<vb::Variant>{idValue, vb::Variant(login)} + where);
      attempt.result = LockAttempt::TakenOver;
    }
  }
  tx.commit();
  return attempt;
}

bool AcquireLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                 const std::optional<vb::Variant>& id) {
  const LockAttempt attempt = TryAcquireLock(conn, login, funkce, id);
  if (attempt.granted()) return true;
  warnLocked(id ? QStringLiteral("Záznam je uzamčen - je využíván uživatelem '") + attempt.holder + QLatin1Char('\'')
                : QStringLiteral("Funkce je uzamčena - je využívána uživatelem '") + attempt.holder +
                      QLatin1Char('\''));
  return false;
}

bool AcquireLock(const QString& funkce, const std::optional<vb::Variant>& id) {
  return AcquireLock(mainConnection(), CurrentUserName(), funkce, id);
}

ExclusiveLockAttempt TryAcquireExclusiveLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                                             const QString& excludedBy, long id) {
  // The identifier is narrowed to 32 bits, the same width lockIdValue produces.
  const vb::Variant idValue(static_cast<int32_t>(id));
  db::TransactionGuard tx(conn);
  QStringList others;
  {
    const auto rs = conn.OpenRecordset(
        QStringLiteral("SELECT DISTINCT Uzivatel FROM S_Lock WHERE Funkce = ? AND Id = ? AND Uzivatel <> ?"),
        {vb::Variant(excludedBy), idValue, vb::Variant(login)}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    // DISTINCT makes sure each other user's session is tested only once.
    for (; !rs->isEOF(); rs->MoveNext()) others << rs->field(0).Value().toString();
  }
  for (const QString& other : others) {
    // The first living holder refuses the lock, and the function returns before tx.commit().
    if (TestSessionAlive(conn, other)) return {ExclusiveLockAttempt::ExcludedByOther, other};
    conn.Execute(QStringLiteral("DELETE FROM S_Lock WHERE Funkce = ? AND Id = ? AND Uzivatel = ?"),
                 {vb::Variant(excludedBy), idValue, vb::Variant(other)});
  }
  // This is the same record as the excluding lock, taken inside the outer guard.
  const LockAttempt own = TryAcquireLock(conn, login, funkce, idValue);
  // HeldByLiving can also mean the caller's own living session.
  if (!own.granted()) return {ExclusiveLockAttempt::HeldByOther, own.holder};
  tx.commit();
  return {};
}

bool AcquireExclusiveLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                          const QString& excludedBy, long id) {
  const ExclusiveLockAttempt a = TryAcquireExclusiveLock(conn, login, funkce, excludedBy, id);
  if (a.granted()) return true;
  // The kind of refusal decides the message: the excluding lock reads as a function lock, the lock
  // itself as a record lock.
  warnLocked(a.result == ExclusiveLockAttempt::ExcludedByOther
                 ? QStringLiteral("Funkce je uzamčena - je využívána uživatelem '") + a.holder + QLatin1Char('\'')
                 : QStringLiteral("Záznam je uzamčen - je využíván uživatelem '") + a.holder + QLatin1Char('\''));
  return false;
}

bool CheckLock(db::DbConnection& conn, const QString& login, const QString& funkce,
               const std::optional<vb::Variant>& id) {
  QList<vb::Variant> params;
  const QString condition = lockCondition(funkce, id, params, "CheckLock");
  // The login is appended last, matching the trailing "Uzivatel <> ?" placeholder.
  params << vb::Variant(login);
  const auto holder = firstText(conn,
                                QStringLiteral("SELECT Uzivatel FROM S_Lock WHERE ") + condition +
                                    QStringLiteral(" and Uzivatel <> ? ORDER BY rowid LIMIT 1"),
                                params);
  // Only another user's row counts; the caller's own rows never warn.
  if (!holder) return false;
  warnLocked(QStringLiteral("Funkce je uzamčena - je využívána uživatelem '") + *holder + QLatin1Char('\''));
  return true;
}

bool CheckLock(const QString& funkce, const std::optional<vb::Variant>& id) {
  return CheckLock(mainConnection(), CurrentUserName(), funkce, id);
}

bool ReleaseLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                 const std::optional<vb::Variant>& id) {
  QList<vb::Variant> params;
  const QString condition = lockCondition(funkce, id, params, "ReleaseLock");
  params << vb::Variant(login);
  // Only the caller's own rows are deleted; other users' rows of the lock stay.
  const QString sql = QStringLiteral("DELETE FROM S_Lock WHERE ") + condition + QStringLiteral(" and Uzivatel = ?");
  // A file busy with another workstation's writing is tried again for one more busy time:
  // closing a window must not leave its lock behind.
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    try {
      conn.Execute(sql, params);
      return true;
    } catch (const vb::RuntimeError& e) {
      // The loop stops on any error other than a busy file, or once the wait passes twice the busy
      // time. For example, a busy time of 5000 ms allows retries until 10000 ms have passed.
      if (e.number() != db::errDbInUse || waited.elapsed() >= 2 * qint64(conn.busyTimeout())) {
        qCWarning(lcCore) << "releasing the lock" << funkce << "failed:" << vb::describe(e);
        warnLocked(QStringLiteral("Zámek funkce '") + funkce +
                   QStringLiteral("' se nepodařilo uvolnit, zůstane do ukončení programu.\r\n") + e.description());
        return false;
      }
      qCInfo(lcCore) << "releasing the lock" << funkce << "met a busy data file; trying again";
      // A 50 ms pause separates the tries.
      QThread::msleep(50);
    }
  }
}

bool ReleaseLock(const QString& funkce, const std::optional<vb::Variant>& id) {
  return ReleaseLock(mainConnection(), CurrentUserName(), funkce, id);
}

}  // namespace izorv
