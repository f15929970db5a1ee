/*
 * Keeps one process-wide list of open connections and looks them up by position or by Dsn. Add
 * opens a file through DbConnection::open with the list's busy timeout and appends it. Replace
 * calls Add and then moves the new connection into its place. Remove and clear close every
 * connection they take out. Positions count from 1, and any position or Dsn not in the list raises
 * subscript out of range.
 */
#include "platform/db/DbGateway.h"

#include "platform/vbrt/RuntimeError.h"

#include <QFileInfo>

#include <utility>

namespace db {

std::shared_ptr<DbConnection> DbConnections::Add(const QString& dataSource, const QString&, const QString&, long,
                                                 const QString&) {
  // An empty file would open as an empty database; it is no data file.
  const QFileInfo info(dataSource);
  // Only an existing file of zero length is refused here; a path that does not exist passes this
  // check and fails in DbConnection::open.
  if (info.isFile() && info.size() == 0)
    vb::raise(errDbFailed, dbErrorSource(), QStringLiteral("Soubor '%1' není databází programu.").arg(dataSource));
  auto connection = DbConnection::open(dataSource, m_busyTimeoutMs);
  m_items.append(connection);
  return connection;
}

std::shared_ptr<DbConnection> DbConnections::Replace(int index, const QString& dataSource) {
  if (index < 1 || index > m_items.size() + 1) vb::raise(vb::errSubscriptOutOfRange, QStringLiteral("DbConnections"));
  // Add appends on success, so the new connection is taken off the end before it is placed; if Add
  // raises, the list has not changed.
  auto connection = Add(dataSource);
  m_items.removeLast();
  // After removeLast, index equal to size + 1 appends; with 2 connections, 3 appends and 2 swaps
  // out the second.
  if (index > m_items.size()) {
    m_items.append(connection);
  } else {
    // The old connection is closed only after the new one holds its slot.
    auto former = std::exchange(m_items[index - 1], connection);
    former->Close();
  }
  return connection;
}

void DbConnections::Remove(int index) {
  if (index < 1 || index > m_items.size()) vb::raise(vb::errSubscriptOutOfRange, QStringLiteral("DbConnections"));
  auto connection = m_items.takeAt(index - 1);
  connection->Close();
}

std::shared_ptr<DbConnection> DbConnections::Item(int index) const {
  if (index < 1 || index > m_items.size()) vb::raise(vb::errSubscriptOutOfRange, QStringLiteral("DbConnections"));
  return m_items.at(index - 1);
}

std::shared_ptr<DbConnection> DbConnections::Item(const QString& dsn) const {
  for (const auto& c : m_items)
    if (c->Dsn() == dsn) return c;
  vb::raise(vb::errSubscriptOutOfRange, QStringLiteral("DbConnections"));
}

std::shared_ptr<DbConnection> DbConnections::Item(const vb::Variant& index) const {
  // A numeric Variant is a position, truncated through toLong; any other value is looked up as a
  // Dsn, matched exactly.
  if (index.isNumber()) return Item(static_cast<int>(index.toLong()));
  return Item(index.toString());
}

void DbConnections::clear() {
  while (!m_items.isEmpty()) m_items.takeLast()->Close();
}

DbConnections& DbGateway::Connections() {
  // A function-local static, so every caller shares one list, created on first use.
  static DbConnections connections;
  return connections;
}

}  // namespace db
