#pragma once
// One open connection of the database gateway: an SQLite database file opened with the
// settings every workstation shares (rollback journal, busy timeout), the SQL functions
// and collations the statements need, one statement per Execute, nested transactions
// through savepoints, the ADO-style Errors list, and the held tables that prove a
// session alive.

#include "platform/db/DbError.h"
#include "platform/db/RecordsetOptions.h"
#include "platform/vbrt/Variant.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Recordset;

// Outermost-transaction and savepoint ends, for listeners (the recordset keeps rows sent
// inside a transaction pending until it commits; a rollback gives them back).
enum class TransactionEnd { Commit, Rollback };

class DbConnection : public std::enable_shared_from_this<DbConnection> {
 public:
  // Opens the file. Raises (vb::RuntimeError with the number of DbError.h) when the file
  // is missing, cannot be opened or is not a database; nothing stays open then.
  // busyTimeoutMs: how long a statement waits for another connection's lock.
  static std::shared_ptr<DbConnection> open(const QString& filePath, int busyTimeoutMs = 5000);
  ~DbConnection();

  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  // The name under which DbConnections::Item finds the connection: the data file's
  // absolute path. Never empty for an open connection.
  QString Dsn() const { return m_dsn; }
  QString ConnectionString() const { return m_dsn; }
  QString filePath() const { return m_filePath; }
  // The connection itself (recordsets are opened on it).
  std::shared_ptr<DbConnection> Connection() { return shared_from_this(); }

  sqlite3* handle() const { return m_db; }
  bool isOpen() const { return m_db != nullptr; }
  // Closes the database (held tables are released, an open transaction rolled back).
  void Close();
  // Closes the database and opens the same file again with the same settings, running
  // whileClosed (when given) in between: an open transaction is rolled back and kept
  // statements are finalised as by Close, but held tables stay held all along (their locks
  // are never let go), so that a session stays alive for the other workstations, and the
  // recordsets opened on the connection stay on it. A failure of whileClosed raises once
  // the file is open again. When the file cannot be opened again that failure raises and
  // the connection stays closed, its tables still held.
  void reopen(const std::function<void()>& whileClosed = {});

  void setBusyTimeout(int ms);
  int busyTimeout() const { return m_busyTimeoutMs; }
  // While a deadline is set, a statement waits for another connection's lock only until
  // then (none at all once it has passed), instead of the busy timeout: work that had to
  // wait its turn waits no longer than the busy timeout from when it was asked for.
  // QDeadlineTimer::Forever goes back to the busy timeout.
  void setBusyDeadline(QDeadlineTimer deadline);

  // Runs exactly one statement; text with a second statement after the first is refused.
  // Values go in as bound parameters (? placeholders): dates as ISO text, Booleans 0/1,
  // Currency as REAL of 4 decimals, Null and Empty as NULL. options is ignored (-1).
  // A statement that drops a table first checks that nobody holds it (errDbCommand).
  void Execute(const QString& sql, long options = -1);
  void Execute(const QString& sql, const QList<vb::Variant>& params);
  // Rows changed by the last Execute (0 for a statement that changes no rows).
  long RecordsAffected() const { return m_recordsAffected; }

  // Transactions: the outermost BeginTrans starts BEGIN IMMEDIATE, nested ones a
  // SAVEPOINT. RollbackTrans without an open transaction does nothing. CommitTrans
  // without an open transaction, or after someone rolled back the transaction underneath
  // (the level it belongs to is gone), raises errDbNoTransaction.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  int transactionLevel() const { return m_level; }

  // Listener of transaction ends. level is the level that ends (1 = the outermost
  // transaction); after a Commit of level n > 1 the work belongs to level n - 1, after a
  // Rollback of level n everything done at levels >= n is undone. Returns an id for
  // removeTransactionListener.
  using TransactionListener = std::function<void(TransactionEnd end, int level)>;
  int addTransactionListener(TransactionListener listener);
  void removeTransactionListener(int id);

  // Errors of the last failed operation. Cleared when an operation starts (Execute,
  // BeginTrans, CommitTrans, holdTable; a recordset's open and sends), except
  // RollbackTrans, which follows a failure and leaves its errors to be read.
  const DbErrors& Errors() const { return m_errors; }
  void clearErrors() { m_errors.clear(); }
  // Puts back the errors of a failure after the clean-up that followed it (a rollback).
  void setErrors(const DbErrors& errors) { m_errors = errors; }
  // Records an error in Errors and raises it as a vb::RuntimeError.
  [[noreturn]] void raiseError(long number, const QString& description);
  // Turns a failed sqlite3 result code (with the connection's current message) into the
  // Errors list and raises it. context, when given, is prefixed to the description.
  [[noreturn]] void raiseSqlite(int rc, const QString& context = QString());
  // The gateway's number for an sqlite3 result code (extended codes welcome).
  static long errorNumberFor(int rc);

  // Held tables (session liveness). holdTable takes an exclusive lock (an OFD lock on a
  // file in the hidden folder ".<data file name>.locks" beside the data file, named from
  // the case-folded table name) that lives as long as it is held or the process lives;
  // several holds of one table by this connection count. Raises errDbCommand when another
  // holder (any connection, any process) has it. A recordset opened with pessimistic
  // locking (lock type 2) on one table holds that table until it is closed.
  // While a table is held, Execute("DROP TABLE name") from any connection, the holder's
  // own included, raises errDbCommand.
  void holdTable(const QString& tableName);
  void releaseTable(const QString& tableName);
  // True when any holder, this connection included, holds the table.
  bool isTableHeld(const QString& tableName) const;

  // Recordsets (implemented with Recordset): opened, or made ready for Open.
  std::shared_ptr<Recordset> OpenRecordset(const QString& source, CursorType cursorType = CursorType::ForwardOnly,
                                           LockType lockType = LockType::ReadOnly,
                                           CursorLocation cursorLocation = CursorLocation::Server, long maxRecords = 0,
                                           long options = -1);
  std::shared_ptr<Recordset> PrepareRecordset(const QString& source, CursorType cursorType = CursorType::ForwardOnly,
                                              LockType lockType = LockType::ReadOnly,
                                              CursorLocation cursorLocation = CursorLocation::Server,
                                              long options = -1);
  // The same with values bound to the source's ? placeholders.
  std::shared_ptr<Recordset> OpenRecordset(const QString& source, const QList<vb::Variant>& params,
                                           CursorType cursorType = CursorType::ForwardOnly,
                                           LockType lockType = LockType::ReadOnly,
                                           CursorLocation cursorLocation = CursorLocation::Server, long maxRecords = 0,
                                           long options = -1);
  // The same with ADO's numbers (adOpenStatic, adLockBatchOptimistic, ...; a lock type or
  // cursor location of 0 is the default), for code that still passes them.
  std::shared_ptr<Recordset> OpenRecordset(const QString& source, int cursorType, int lockType = 0,
                                           int cursorLocation = 0, long maxRecords = 0, long options = -1);
  // The same with values bound to the source's ? placeholders.
  std::shared_ptr<Recordset> OpenRecordset(const QString& source, const QList<vb::Variant>& params, int cursorType,
                                           int lockType, int cursorLocation, long maxRecords = 0, long options = -1);
  std::shared_ptr<Recordset> PrepareRecordset(const QString& source, int cursorType, int lockType = 0,
                                              int cursorLocation = 0, long options = -1);

  // A statement that runs very often (a number series, ...), prepared once per connection
  // and kept until the connection closes, with params bound as prepareOne binds them. The
  // lease gives the statement to one caller: it is reset and its values cleared when the
  // lease ends, so that no read stays open. A statement of the same text already leased (a
  // call inside another) is prepared anew for the inner caller. Errors as prepareOne.
  class CachedStatement {
   public:
    CachedStatement(CachedStatement&& o) noexcept;
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    ~CachedStatement();
    sqlite3_stmt* get() const { return m_stmt; }

   private:
    friend class DbConnection;
    CachedStatement(DbConnection* conn, sqlite3_stmt* stmt, bool own) : m_conn(conn), m_stmt(stmt), m_own(own) {}
    DbConnection* m_conn;
    sqlite3_stmt* m_stmt;
    bool m_own;  // prepared for this lease alone: finalised at its end
  };
  CachedStatement cachedStatement(const QString& sql, const QList<vb::Variant>& params);

  // Prepares exactly one statement (refusing trailing statements) and binds params (with
  // no params given the caller may bind the statement's placeholders itself).
  // The caller owns the statement (sqlite3_finalize). Errors go to Errors and raise; the
  // list is not cleared here (the operation that calls it clears it first).
  sqlite3_stmt* prepareOne(const QString& sql, const QList<vb::Variant>& params = {});

 private:
  DbConnection() = default;
  void openDatabase();   // m_filePath, raising as open() describes
  void closeDatabase();  // the database only; held tables stay
  void configure();
  void applyBusyWait();
  void runPlain(const char* sql);
  void fireTransactionEnd(TransactionEnd end, int level);
  QString lockFileFor(const QString& tableName) const;
  int openLockFile(const QString& tableName) const;  // creates it when missing
  void checkDropAllowed(const QString& sql, int& probeFd);
  void bindAll(sqlite3_stmt* stmt, const QList<vb::Variant>& params);
  void finalizeCachedStatements();

  sqlite3* m_db = nullptr;
  QString m_filePath;
  QString m_dsn;
  int m_busyTimeoutMs = 5000;
  QDeadlineTimer m_busyDeadline{QDeadlineTimer::Forever};
  long m_recordsAffected = 0;
  int m_level = 0;
  DbErrors m_errors;
  int m_nextListenerId = 1;
  std::map<int, TransactionListener> m_listeners;
  struct Hold {
    int fd = -1;
    int count = 0;
  };
  QHash<QString, Hold> m_holds;  // key: case-folded table name
  QStringList m_droppedTables;   // tables the last prepared statement drops
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool leased = false;
  };
  QHash<QString, Cached> m_cached;  // by statement text
};

}  // namespace db
