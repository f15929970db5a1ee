/*
 * Wraps one SQLite database file. open checks the file, and openDatabase opens and configures it;
 * Execute and cachedStatement run statements built by prepareOne. BeginTrans, CommitTrans and
 * RollbackTrans keep m_level in step with BEGIN IMMEDIATE and savepoints named izt_2, izt_3 and so
 * on. Every transaction end reaches the listeners through fireTransactionEnd, including one the
 * database made on its own and that is noticed through sqlite3_get_autocommit. Held tables are OFD
 * locks on one file per table beside the data file, kept in m_holds apart from the handle, so
 * closeDatabase and reopen leave them held.
 */
#include "platform/db/DbConnection.h"

#include "platform/db/DbLog.h"
#include "platform/db/DbValue.h"
#include "platform/db/SqlFunctions.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

namespace db {

namespace {

// A null handle gives an empty message instead of a call on it.
QString sqliteMessage(sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }

// The Czech description of a failure, with the database's own message for the record.
QString describe(long number, int rc, const QString& message) {
  // The error number picks the text first; rc decides only among the remaining failures. The
  // database's own message is appended in parentheses whenever there is one.
  QString text;
  if (number == errDbCommand) {
    text = QStringLiteral("Záznam s touto hodnotou klíče již existuje.");
  } else if (number == errDbNoTable) {
    static const QRegularExpression re(QStringLiteral("no such table: (\\S+)"));
    const auto m = re.match(message);
    text = QStringLiteral("Tabulka '%1' neexistuje.").arg(m.hasMatch() ? m.captured(1) : QString());
  } else if (number == errDbInUse) {
    text = QStringLiteral("Data jsou používána jiným uživatelem.");
  } else if (number == errDbIntegrity) {
    // Reads a width check such as length("Name") <= 30 out of the message, giving 'Name' and 30. A
    // NOT NULL failure names its column instead.
    static const QRegularExpression width(QStringLiteral("length\\(\\s*\"?([^\")\\s]+)\"?\\s*\\)\\s*<=\\s*(\\d+)"));
    static const QRegularExpression notNull(QStringLiteral("NOT NULL constraint failed: (\\S+)"));
    const auto w = width.match(message);
    const auto n = notNull.match(message);
    if (w.hasMatch())
      text = QStringLiteral("Text položky '%1' je delší než povolených %2 znaků.").arg(w.captured(1), w.captured(2));
    else if (n.hasMatch())
      text = QStringLiteral("Položka '%1' musí mít hodnotu.").arg(n.captured(1));
    else if (rc == SQLITE_CONSTRAINT_FOREIGNKEY)
      text = QStringLiteral("Záznam odkazuje na neexistující záznam nebo je odkazován jiným záznamem.");
    else
      text = QStringLiteral("Hodnota nesplňuje podmínku položky.");
  } else if (rc == SQLITE_NOTADB) {
    text = QStringLiteral("Soubor není databází programu.");
  } else if ((rc & 0xff) == SQLITE_READONLY) {
    text = QStringLiteral("Do datového souboru nelze zapisovat (je jen pro čtení).");
  } else if ((rc & 0xff) == SQLITE_FULL) {
    text = QStringLiteral("Do datového souboru nelze zapisovat (disk je plný).");
  } else {
    text = QStringLiteral("Chyba databáze.");
  }
  return message.isEmpty() ? text : text + QStringLiteral(" (") + message + QLatin1Char(')');
}

// Notes the tables that a statement being prepared would drop: the database reads the
// statement, so every spelling of DROP TABLE is seen and nothing is parsed here.
int authorize(void* self, int action, const char* table, const char*, const char*, const char*) {
  // Always allows the statement: the authorizer only records, it never refuses.
  if (action == SQLITE_DROP_TABLE && table) static_cast<QStringList*>(self)->append(QString::fromUtf8(table));
  return SQLITE_OK;
}

// Whole-file lock on an open file description; false when someone else's lock conflicts.
// A holder takes the exclusive lock; a test takes the shared one, which needs only read
// access to the file and still keeps a new holder out while it lasts.
bool lockFile(int fd, short type = F_WRLCK) {
  // Zeroed l_start and l_len cover the whole file. An OFD lock belongs to the open file
  // description, so closing that descriptor releases it. It also conflicts with locks on other
  // descriptions of the same file, even within this process. F_OFD_SETLK never waits.
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The busy handler of a connection with a busy deadline: waits a little more each time, as
// SQLite's own busy timeout does, until the deadline has passed.
int waitUntilDeadline(void* deadline, int count) {
  // Example: on the fourth call (count 3) it sleeps 10 ms, and from the thirteenth call on 100 ms,
  // never longer than the time left. Returning 0 makes SQLite give up with SQLITE_BUSY.
  static constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  const qint64 left = static_cast<const QDeadlineTimer*>(deadline)->remainingTime();
  if (left <= 0) return 0;
  const int delay = count < int(std::size(kDelaysMs)) ? kDelaysMs[count] : 100;
  sqlite3_sleep(int(std::min<qint64>(left, delay)));
  return 1;
}

// Owns a prepared statement and finalises it at scope exit unless release hands it on, so a raise
// between prepare and return leaks nothing.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* s) : m_stmt(s) {}
  ~Statement() { sqlite3_finalize(m_stmt); }
  sqlite3_stmt* get() const { return m_stmt; }
  sqlite3_stmt* release() { return std::exchange(m_stmt, nullptr); }

 private:
  sqlite3_stmt* m_stmt;
};

// Closes its descriptor when destroyed; -1 means there is nothing to close.
class FdGuard {
 public:
  FdGuard() = default;
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
};

}  // namespace

std::shared_ptr<DbConnection> DbConnection::open(const QString& filePath, int busyTimeoutMs) {
  const QFileInfo info(filePath);
  // Checking first gives a clear message for a missing file. The flags below also lack
  // SQLITE_OPEN_CREATE, so no empty database is ever made.
  if (!info.isFile())
    vb::raise(errDbFailed, dbErrorSource(), QStringLiteral("Soubor s daty '%1' nebyl nalezen.").arg(filePath));
  std::shared_ptr<DbConnection> c(new DbConnection);
  c->m_filePath = info.absoluteFilePath();
  // The absolute path doubles as the DSN, so the same file reached by different relative paths
  // gets the same name.
  c->m_dsn = c->m_filePath;
  c->m_busyTimeoutMs = busyTimeoutMs;
  c->openDatabase();
  return c;
}

void DbConnection::openDatabase() {
  const QByteArray path = QFile::encodeName(m_filePath);
  // With SQLITE_OPEN_NOMUTEX, SQLite does not serialise calls: one connection must not be used
  // from two threads at once.
  const int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually returns a handle even on failure. The message must be read before that handle
    // is closed.
    const QString message = sqliteMessage(m_db);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    vb::raise(errorNumberFor(rc), dbErrorSource(),
              QStringLiteral("Soubor s daty '%1' nelze otevřít. ").arg(m_filePath) +
                  describe(errorNumberFor(rc), rc, message));
  }
  // A failure while configuring closes the handle again, so a raise leaves nothing open.
  try {
    configure();
  } catch (...) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    throw;
  }
}

DbConnection::~DbConnection() {
  m_listeners.clear();  // nobody is left to hear about the rollback of a dying connection
  Close();
}

void DbConnection::configure() {
  // Extended codes let errorNumberFor tell a duplicate key (errDbCommand) apart from other
  // constraint failures.
  sqlite3_extended_result_codes(m_db, 1);
  // The authorizer writes into m_droppedTables, a member that lives as long as the connection.
  sqlite3_set_authorizer(m_db, authorize, &m_droppedTables);
  applyBusyWait();
  // Reading the schema proves the file is a database before anything else touches it.
  {
    sqlite3_stmt* s = nullptr;
    // SQLite reads the file header lazily. This query forces the read, so a file that is not a
    // database fails here with SQLITE_NOTADB.
    int rc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) {
      if ((rc & 0xff) == SQLITE_NOTADB)
        raiseError(errDbFailed, QStringLiteral("Soubor '%1' není databází programu.").arg(m_filePath));
      raiseSqlite(rc, QStringLiteral("Soubor s daty '%1' nelze otevřít.").arg(m_filePath));
    }
  }
  runPlain("PRAGMA journal_mode=DELETE");
  runPlain("PRAGMA foreign_keys=OFF");
  const int rc = registerSqlFunctions(m_db);
  if (rc != SQLITE_OK) raiseSqlite(rc);
}

void DbConnection::Close() {
  // Closing each descriptor releases its OFD lock, so every table this connection held is free at
  // once, whatever its hold count.
  for (auto it = m_holds.begin(); it != m_holds.end(); ++it) ::close(it->fd);
  m_holds.clear();
  closeDatabase();
}

void DbConnection::closeDatabase() {
  if (!m_db) return;
  // Statements are finalised first, because sqlite3_close_v2 otherwise keeps the handle alive
  // until they are. Leases still out afterwards find no entry and do nothing.
  finalizeCachedStatements();
  if (m_level > 0) {
    const int rc = sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Closing ends the transaction anyway; the database's journal undoes it.
    if (rc != SQLITE_OK)
      qCWarning(lcDb) << "rollback at the close of" << m_filePath << "failed:" << sqlite3_errmsg(m_db);
    // m_level is reset before the listeners run, so they see no transaction left. Level 1 tells
    // them that every level ended.
    m_level = 0;
    fireTransactionEnd(TransactionEnd::Rollback, 1);
  }
  const int rc = sqlite3_close_v2(m_db);
  if (rc != SQLITE_OK) qCWarning(lcDb) << "closing" << m_filePath << "failed:" << sqlite3_errstr(rc);
  m_db = nullptr;
}

// Only the handle is closed, so m_holds and its locks survive the gap. A failure of whileClosed is
// kept until the file is open again. If opening fails as well, that failure is raised and the
// first one is only logged.
void DbConnection::reopen(const std::function<void()>& whileClosed) {
  closeDatabase();
  std::exception_ptr failure;
  QString failureText;
  if (whileClosed) {
    try {
      whileClosed();
    } catch (const std::exception& e) {
      failure = std::current_exception();
      failureText = vb::describe(e);
    } catch (...) {
      failure = std::current_exception();
      failureText = QStringLiteral("an unknown error");
    }
  }
  try {
    openDatabase();
  } catch (...) {
    // Only one failure can be raised: the one that leaves the connection closed.
    if (failure) qCWarning(lcDb) << "work while" << m_filePath << "was closed failed:" << failureText;
    throw;
  }
  if (failure) std::rethrow_exception(failure);
}

void DbConnection::setBusyTimeout(int ms) {
  m_busyTimeoutMs = ms;
  // While the connection is closed, the value is only stored; configure applies it on the next
  // open.
  if (m_db) applyBusyWait();
}

void DbConnection::setBusyDeadline(QDeadlineTimer deadline) {
  m_busyDeadline = deadline;
  if (m_db) applyBusyWait();
}

void DbConnection::applyBusyWait() {
  // SQLite keeps one busy handler per connection, so setting the timeout drops a deadline handler
  // and the other way round. The handler gets m_busyDeadline's address, so a later setBusyDeadline
  // changes the deadline it reads without installing it again.
  if (m_busyDeadline.isForever())
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
  else
    sqlite3_busy_handler(m_db, waitUntilDeadline, &m_busyDeadline);
}

long DbConnection::errorNumberFor(int rc) {
  // Exact extended codes come first, and a duplicate key gives errDbCommand. Any other constraint
  // code, such as SQLITE_CONSTRAINT_NOTNULL, falls to its primary code below and gives
  // errDbIntegrity. SQLITE_BUSY_SNAPSHOT gives errDbInUse.
  switch (rc) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
      return errDbCommand;
    default:
      break;
  }
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
      return errDbIntegrity;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return errDbInUse;
    default:
      return errDbFailed;
  }
}

void DbConnection::raiseError(long number, const QString& description) {
  // Errors holds just this failure, none of the ones before it.
  m_errors.clear();
  m_errors.append(DbErrorInfo{number, description, dbErrorSource()});
  vb::raise(number, dbErrorSource(), description);
}

void DbConnection::raiseSqlite(int rc, const QString& context) {
  // The message is read first, while it still belongs to the failing call.
  const QString message = sqliteMessage(m_db);
  long number = errorNumberFor(rc);
  // A missing table gets its own number, recognised by the message text.
  if (number == errDbFailed && message.startsWith(QLatin1String("no such table"))) number = errDbNoTable;
  const QString text = describe(number, rc, message);
  // The database may have rolled the whole transaction back on its own (I/O, full disk).
  if (m_db && m_level > 0 && sqlite3_get_autocommit(m_db)) {
    m_level = 0;
    fireTransactionEnd(TransactionEnd::Rollback, 1);
  }
  raiseError(number, context.isEmpty() ? text : context + QLatin1Char(' ') + text);
}

void DbConnection::runPlain(const char* sql) {
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);  // fixed internal text only
  if (rc != SQLITE_OK) raiseSqlite(rc);
}

sqlite3_stmt* DbConnection::prepareOne(const QString& sql, const QList<vb::Variant>& params) {
  if (!m_db) raiseError(errDbFailed, QStringLiteral("Spojení s databází je uzavřeno."));
  const QByteArray text = sql.toUtf8();
  const char* end = text.constData() + text.size();
  const char* tail = nullptr;
  sqlite3_stmt* stmt = nullptr;
  // The authorizer fills m_droppedTables while the statement is prepared. The list is saved at
  // once, because preparing the trailing text below runs the authorizer again. It is put back only
  // after the text has proved to hold a single statement.
  m_droppedTables.clear();
  int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, &tail);
  const QStringList dropped = m_droppedTables;
  if (rc != SQLITE_OK) raiseSqlite(rc);
  // Text made only of blanks or comments prepares with SQLITE_OK but yields no statement.
  if (!stmt) raiseError(errDbFailed, QStringLiteral("Příkaz SQL je prázdný."));
  Statement guard(stmt);
  // Only blanks, comments and semicolons may follow the statement.
  while (tail && tail < end) {
    sqlite3_stmt* extra = nullptr;
    const char* next = nullptr;
    rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &extra, &next);
    sqlite3_finalize(extra);
    // A second statement, a failure or a step without progress refuses the text. Example: for
    // "DELETE FROM t; -- done", the tail "; -- done" prepares no statement, and next moves forward
    // until the end is reached.
    if (rc != SQLITE_OK || extra || next == tail)
      raiseError(errDbFailed, QStringLiteral("Text smí obsahovat jen jeden příkaz SQL: %1").arg(sql));
    tail = next;
  }
  m_droppedTables = dropped;
  // Binding happens before release, so a bind failure still finalises the statement through guard.
  bindAll(stmt, params);
  return guard.release();
}

void DbConnection::bindAll(sqlite3_stmt* stmt, const QList<vb::Variant>& params) {
  // With no values given the caller binds them itself.
  const int expected = sqlite3_bind_parameter_count(stmt);
  // The count is checked here only when values are given; Execute checks it again for the empty
  // case.
  if (!params.isEmpty() && expected != params.size())
    raiseError(errDbFailed, QStringLiteral("Příkaz SQL čeká %1 hodnot, dostal %2.").arg(expected).arg(params.size()));
  for (int i = 0; i < params.size(); ++i) {
    int rc = SQLITE_OK;
    try {
      // Placeholders are numbered from 1. A conversion failure from bindVariant is recorded in
      // Errors like any other failure.
      rc = bindVariant(stmt, i + 1, params.at(i));
    } catch (const vb::RuntimeError& e) {
      raiseError(e.number(), e.description());
    }
    if (rc != SQLITE_OK) raiseSqlite(rc);
  }
}

DbConnection::CachedStatement DbConnection::cachedStatement(const QString& sql, const QList<vb::Variant>& params) {
  if (!m_db) raiseError(errDbFailed, QStringLiteral("Spojení s databází je uzavřeno."));
  // Kept statements are found by their exact text, so a difference in spelling or spacing prepares
  // a separate one.
  auto it = m_cached.find(sql);
  // When the same text is still leased by an outer caller, the inner caller gets a fresh
  // statement. prepareOne binds it, and the lease owns and finalises it.
  if (it != m_cached.end() && it->leased) return CachedStatement(this, prepareOne(sql, params), true);
  // A new entry is prepared without values, since new and reused entries are both bound below.
  if (it == m_cached.end()) it = m_cached.insert(sql, Cached{prepareOne(sql), false});
  // The lease exists before leased is set and the values are bound. A bind failure therefore
  // destroys the lease, and its destructor clears the flag.
  CachedStatement lease(this, it->stmt, false);
  it->leased = true;
  bindAll(it->stmt, params);  // a failure ends the lease, which makes the statement free again
  return lease;
}

DbConnection::CachedStatement::CachedStatement(CachedStatement&& o) noexcept
    : m_conn(o.m_conn), m_stmt(std::exchange(o.m_stmt, nullptr)), m_own(o.m_own) {}

DbConnection::CachedStatement::~CachedStatement() {
  if (!m_stmt) return;
  if (m_own) {
    sqlite3_finalize(m_stmt);
    return;
  }
  // The connection may have closed meanwhile and finalised it: then nothing is left to do.
  for (auto it = m_conn->m_cached.begin(); it != m_conn->m_cached.end(); ++it) {
    if (it->stmt != m_stmt) continue;
    // The reset ends any read still open and clear_bindings drops the values, so the next lease
    // starts with neither.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    it->leased = false;
    return;
  }
}

void DbConnection::finalizeCachedStatements() {
  for (const Cached& c : std::as_const(m_cached)) sqlite3_finalize(c.stmt);
  m_cached.clear();
}

// options is ignored; the statement runs with no values.
void DbConnection::Execute(const QString& sql, long) { Execute(sql, QList<vb::Variant>()); }

void DbConnection::Execute(const QString& sql, const QList<vb::Variant>& params) {
  m_errors.clear();
  m_recordsAffected = 0;
  if (!m_db) raiseError(errDbFailed, QStringLiteral("Spojení s databází je uzavřeno."));
  Statement stmt(prepareOne(sql, params));
  // Unlike prepareOne, this check also refuses a statement with placeholders when no values are
  // given. Example: "UPDATE t SET a = ?" without params expects 1 value and gets 0.
  if (sqlite3_bind_parameter_count(stmt.get()) != params.size())
    raiseError(errDbFailed, QStringLiteral("Příkaz SQL čeká %1 hodnot, dostal %2.")
                                .arg(sqlite3_bind_parameter_count(stmt.get()))
                                .arg(params.size()));
  // Whatever table the statement drops must not be held by anyone.
  std::vector<FdGuard> probes(m_droppedTables.size());
  // Each probe keeps its shared lock until Execute returns and the guards close the files. No
  // holdTable can therefore succeed between the check and the drop, and a held table raises before
  // anything runs.
  for (qsizetype i = 0; i < m_droppedTables.size(); ++i) checkDropAllowed(m_droppedTables.at(i), probes[i].fd);
  // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE, so a SELECT or CREATE
  // would report an old number. Comparing the totals before and after shows whether this statement
  // changed any rows.
  const sqlite3_int64 before = sqlite3_total_changes64(m_db);
  int rc;
  // Any rows the statement returns are stepped through and dropped.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) raiseSqlite(rc);
  if (sqlite3_total_changes64(m_db) != before) m_recordsAffected = static_cast<long>(sqlite3_changes64(m_db));
}

// ---- transactions -------------------------------------------------------------------

void DbConnection::BeginTrans() {
  m_errors.clear();
  if (!m_db) raiseError(errDbFailed, QStringLiteral("Spojení s databází je uzavřeno."));
  // A counted level while the database is in autocommit means the transaction is gone. It is
  // reported as a rollback before a new one begins.
  if (m_level > 0 && sqlite3_get_autocommit(m_db)) {
    // The transaction underneath was ended outside BeginTrans/CommitTrans/RollbackTrans.
    m_level = 0;
    fireTransactionEnd(TransactionEnd::Rollback, 1);
  }
  // BEGIN IMMEDIATE takes the write lock at once, so any wait for other connections happens here,
  // not at the first write. Example: at level 0 this begins a transaction and the level becomes 1;
  // the next call makes savepoint izt_2 and level 2.
  if (m_level == 0)
    runPlain("BEGIN IMMEDIATE");
  else
    runPlain(QStringLiteral("SAVEPOINT izt_%1").arg(m_level + 1).toLatin1().constData());
  ++m_level;
}

void DbConnection::CommitTrans() {
  m_errors.clear();
  // The database ended the transaction on its own. Listeners learn of the rollback, and the commit
  // is refused, so the caller does not take its work as saved.
  if (m_db && m_level > 0 && sqlite3_get_autocommit(m_db)) {
    m_level = 0;
    fireTransactionEnd(TransactionEnd::Rollback, 1);
    raiseError(errDbNoTransaction, QStringLiteral("Transakce byla mezitím zrušena; změny nebyly uloženy."));
  }
  if (m_level == 0) raiseError(errDbNoTransaction, QStringLiteral("Není otevřena žádná transakce."));
  if (m_level == 1)
    runPlain("COMMIT");
  else
    runPlain(QStringLiteral("RELEASE SAVEPOINT izt_%1").arg(m_level).toLatin1().constData());
  // A failed COMMIT or RELEASE raises in runPlain before this line, so the level drops only on
  // success.
  const int ended = m_level--;
  // Listeners get the level that ended. After izt_3 is committed they receive 3, and the work
  // belongs to level 2.
  fireTransactionEnd(TransactionEnd::Commit, ended);
}

void DbConnection::RollbackTrans() {
  // Errors are not cleared, so the failure that led here stays readable.
  if (m_level == 0 || !m_db) return;
  const int ended = m_level;
  // The database already rolled everything back, so no statement is sent; listeners hear of level
  // 1.
  if (sqlite3_get_autocommit(m_db)) {
    m_level = 0;
    fireTransactionEnd(TransactionEnd::Rollback, 1);
    return;
  }
  if (m_level == 1) {
    runPlain("ROLLBACK");
  } else {
    const QByteArray name = QStringLiteral("izt_%1").arg(m_level).toLatin1();
    // ROLLBACK TO undoes the savepoint's work but keeps it open, so RELEASE follows to remove it.
    // At level 3 both statements name izt_3.
    runPlain("ROLLBACK TO SAVEPOINT " + name);
    runPlain("RELEASE SAVEPOINT " + name);
  }
  --m_level;
  fireTransactionEnd(TransactionEnd::Rollback, ended);
}

int DbConnection::addTransactionListener(TransactionListener listener) {
  // Ids start at 1 and only grow, so a removed id is not handed out again.
  const int id = m_nextListenerId++;
  m_listeners.emplace(id, std::move(listener));
  return id;
}

void DbConnection::removeTransactionListener(int id) { m_listeners.erase(id); }

void DbConnection::fireTransactionEnd(TransactionEnd end, int level) {
  const auto listeners = m_listeners;  // a listener may remove itself
  // The loop runs over the copy, so a listener removed by another listener during this round is
  // still called.
  for (const auto& [id, fn] : listeners)
    if (fn) fn(end, level);
}

// ---- held tables --------------------------------------------------------------------

QString DbConnection::lockFileFor(const QString& tableName) const {
  const QFileInfo data(m_filePath);
  // The folder sits beside the data file: for data.db it is .data.db.locks.
  const QString folder = data.absolutePath() + QStringLiteral("/.") + data.fileName() + QStringLiteral(".locks");
  // Case folding makes ORDERS and orders share one lock file. A name of up to 100 bytes becomes
  // its hex, so "ab" gives 6162.lock and the hex part stays at most 200 characters. A longer name
  // becomes "h" plus a 64-character SHA-256 hex.
  const QByteArray folded = tableName.toCaseFolded().toUtf8();
  const QByteArray name = folded.size() <= 100
                              ? folded.toHex()
                              : "h" + QCryptographicHash::hash(folded, QCryptographicHash::Sha256).toHex();
  return folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".lock");
}

int DbConnection::openLockFile(const QString& tableName) const {
  const QString file = lockFileFor(tableName);
  // Whoever may write the data file may hold and test its tables: the lock folder and
  // files take the data file's permissions (the folder sticky, so nobody removes another's).
  struct stat st;
  // dataMode holds the data file's read and write bits, or 0644 when the file cannot be read.
  const mode_t dataMode = ::stat(QFile::encodeName(m_filePath).constData(), &st) == 0 ? (st.st_mode & 0666) : 0644;
  const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
  // Permissions are set only when this call created the folder; mkdir's 0700 keeps the folder
  // private until chmod runs.
  if (::mkdir(folder.constData(), 0700) == 0) {
    // Each read bit gains the matching execute bit, so readers can enter the folder. Example: data
    // 0664 gives 0775, and because the group may write, the sticky bit is added.
    mode_t dirMode = dataMode | ((dataMode & 0444) >> 2);
    if (dataMode & 0022) dirMode |= S_ISVTX;
    ::chmod(folder.constData(), dirMode);
  }
  // The exclusive lock needs read-write access. O_NOFOLLOW refuses a symbolic link as the lock
  // file.
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::fchmod(fd, dataMode);  // fails harmlessly on another user's file
  return fd;
}

void DbConnection::holdTable(const QString& tableName) {
  m_errors.clear();
  // The key is case-folded, so one table counts once whatever its spelling; a repeated hold only
  // raises the count.
  const QString key = tableName.toCaseFolded();
  auto it = m_holds.find(key);
  if (it != m_holds.end()) {
    ++it->count;
    return;
  }
  const int fd = openLockFile(tableName);
  if (fd < 0)
    raiseError(errDbFailed, QStringLiteral("Tabulku '%1' nelze držet otevřenou: %2")
                                .arg(tableName, QString::fromLocal8Bit(std::strerror(errno))));
  if (!lockFile(fd)) {
    // errno is saved before close can change it. EAGAIN or EACCES means another description holds
    // a conflicting lock, which is reported as errDbCommand; anything else is reported as
    // errDbFailed.
    const int err = errno;
    ::close(fd);
    if (err == EAGAIN || err == EACCES)
      raiseError(errDbCommand, QStringLiteral("Tabulka '%1' je otevřena jiným uživatelem.").arg(tableName));
    raiseError(errDbFailed, QStringLiteral("Tabulku '%1' nelze držet otevřenou: %2")
                                .arg(tableName, QString::fromLocal8Bit(std::strerror(err))));
  }
  m_holds.insert(key, Hold{fd, 1});
}

void DbConnection::releaseTable(const QString& tableName) {
  auto it = m_holds.find(tableName.toCaseFolded());
  if (it == m_holds.end()) return;
  // The lock is let go only when the last hold ends. Releasing a table that was never held does
  // nothing.
  if (--it->count > 0) return;
  ::close(it->fd);
  m_holds.erase(it);
}

bool DbConnection::isTableHeld(const QString& tableName) const {
  // The test opens a new read-only description, so a lock this connection holds conflicts with it
  // and counts as well.
  const int fd = ::open(QFile::encodeName(lockFileFor(tableName)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT)  // ENOENT: never held
      qCWarning(lcDb) << "cannot tell whether table" << tableName << "is held:" << std::strerror(errno);
    return false;
  }
  // The shared test lock goes away with the close right after.
  const bool free = lockFile(fd, F_RDLCK);
  const int err = errno;
  ::close(fd);
  if (!free && err != EAGAIN && err != EACCES)
    qCWarning(lcDb) << "cannot tell whether table" << tableName << "is held:" << std::strerror(err);
  return !free;  // a lock that cannot be tested counts as held
}

// Takes the table's lock for the time of the DROP, so that nobody starts holding the
// table between the test and the drop; refuses when a holder has it.
void DbConnection::checkDropAllowed(const QString& tableName, int& probeFd) {
  // The lock file is created when missing, so the probe lock exists even for a table nobody ever
  // held. Without write access, the file is opened read-only instead.
  probeFd = openLockFile(tableName);
  if (probeFd < 0)
    probeFd = ::open(QFile::encodeName(lockFileFor(tableName)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (probeFd < 0) {
    if (errno == ENOENT) return;  // no lock file can exist there, so nobody holds the table
    raiseError(errDbFailed, QStringLiteral("Nelze zjistit, zda je tabulka '%1' otevřena: %2")
                                .arg(tableName, QString::fromLocal8Bit(std::strerror(errno))));
  }
  // Any failure to take the shared lock, not only a conflict, refuses the drop. probeFd stays open
  // with its lock until the caller closes it.
  if (!lockFile(probeFd, F_RDLCK))
    raiseError(errDbCommand,
               QStringLiteral("Tabulku '%1' nelze odstranit: je otevřena jiným uživatelem.").arg(tableName));
}

}  // namespace db
