#pragma once
// The database gateway: one process-wide list of open connections that the program, the
// grid and the input box all see. Connection 1 is the data file, 2 a file being imported.

#include "platform/db/DbConnection.h"
#include "platform/vbrt/Variant.h"

#include <QList>
#include <memory>

namespace db {

class DbConnections {
 public:
  // Opens a connection and appends it. user, password, flag and provider are accepted
  // for the callers' sake and not used. A failed open raises and appends nothing; a
  // missing file, an empty file or one that is not a database is refused.
  std::shared_ptr<DbConnection> Add(const QString& dataSource, const QString& user = QString(),
                                    const QString& password = QString(), long flag = -1,
                                    const QString& provider = QString());
  // Removes (and closes) the connection at a position counted from 1.
  void Remove(int index);
  // Opens dataSource as Add does and puts it at the position index (from 1) in place of the
  // connection there, which is closed; one past the last appends. A failed open raises and
  // leaves every connection as it was.
  std::shared_ptr<DbConnection> Replace(int index, const QString& dataSource);
  // By position from 1, or by Dsn. Raises error 9 (subscript out of range) when absent.
  std::shared_ptr<DbConnection> Item(int index) const;
  std::shared_ptr<DbConnection> Item(const QString& dsn) const;
  std::shared_ptr<DbConnection> Item(const vb::Variant& index) const;
  int Count() const { return m_items.size(); }
  // Removes and closes every connection (tests, program end).
  void clear();

  // Busy timeout for connections opened from now on (tests set a short one).
  void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }

 private:
  QList<std::shared_ptr<DbConnection>> m_items;
  int m_busyTimeoutMs = 5000;
};

class DbGateway {
 public:
  static DbConnections& Connections();
  static std::shared_ptr<DbConnection> MainConnection() { return Connections().Item(1); }
  static std::shared_ptr<DbConnection> SecondConnection() { return Connections().Item(2); }
};

}  // namespace db
