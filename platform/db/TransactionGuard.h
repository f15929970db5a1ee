#pragma once
// The one way a writer of several rows opens a transaction.
//
//   db::TransactionGuard tx(conn);   // BEGIN IMMEDIATE, or a savepoint inside another
//   ... statements ...
//   tx.commit();                     // only here does the work become permanent
//
// Leaving the scope without commit() (an exception, an early return) rolls the work back
// in the destructor, which never throws: a failed rollback is logged under izorv.db.
// A dialog that can be cancelled can hold one guard for its whole work and commit on OK.

#include <memory>

namespace db {

class DbConnection;

class TransactionGuard {
 public:
  // Begins at once; raises (as BeginTrans does) when the transaction cannot begin, and
  // then there is nothing to roll back.
  explicit TransactionGuard(DbConnection& conn);
  explicit TransactionGuard(const std::shared_ptr<DbConnection>& conn);
  ~TransactionGuard();

  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  // Commits this level. Raises when the commit fails; the destructor then rolls back
  // whatever is left of the level.
  void commit();
  // Rolls back now (never throws). Nothing is left to do at the end of the scope.
  void rollback() noexcept;

  // True until the level is committed or rolled back (by this guard or underneath it).
  bool active() const noexcept;
  // The transaction level this guard opened (1 = the outermost transaction).
  int level() const noexcept { return m_level; }

 private:
  std::shared_ptr<DbConnection> m_conn;
  int m_level = 0;
  bool m_done = false;
};

}  // namespace db
