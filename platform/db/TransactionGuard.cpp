/*
 * Each guard begins a transaction level when constructed and records the level the connection then
 * reports. commit() and rollback() close every level at or above that one, including levels opened
 * later and left open. m_done makes the close happen at most once, so the destructor does nothing
 * after an explicit commit or rollback.
 */
#include "platform/db/TransactionGuard.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbLog.h"
#include "platform/vbrt/RuntimeError.h"

namespace db {

TransactionGuard::TransactionGuard(DbConnection& conn) : TransactionGuard(conn.Connection()) {}

TransactionGuard::TransactionGuard(const std::shared_ptr<DbConnection>& conn) : m_conn(conn) {
  m_conn->BeginTrans();
  // The level read right after BeginTrans is the one this guard owns. active(), commit() and
  // rollback() all compare against it.
  m_level = m_conn->transactionLevel();
}

TransactionGuard::~TransactionGuard() { rollback(); }

bool TransactionGuard::active() const noexcept {
  return !m_done && m_conn && m_conn->isOpen() && m_conn->transactionLevel() >= m_level;
}

// m_done is set only after CommitTrans returns. A commit that raises therefore leaves the guard
// open, and the destructor rolls back what is left.
void TransactionGuard::commit() {
  if (m_done) return;
  // Levels opened inside this one and never closed belong to it: commit them with it.
  while (m_conn->isOpen() && m_conn->transactionLevel() > m_level) m_conn->CommitTrans();
  m_conn->CommitTrans();
  m_done = true;
}

void TransactionGuard::rollback() noexcept {
  if (m_done) return;
  // Set before rolling back, so a rollback that throws is not tried a second time by the
  // destructor.
  m_done = true;
  try {
    while (m_conn && m_conn->isOpen() && m_conn->transactionLevel() >= m_level) m_conn->RollbackTrans();
  } catch (const std::exception& e) {
    qCWarning(lcDb) << "rollback of transaction level" << m_level << "failed:" << vb::describe(e);
  } catch (...) {
    qCWarning(lcDb) << "rollback of transaction level" << m_level << "failed with an unknown error";
  }
}

}  // namespace db
