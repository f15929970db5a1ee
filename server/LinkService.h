#pragma once
// What the central server does for a remote workstation: each operation one short
// transaction of the central data file, with named columns and bound values, answered
// with typed rows. The login of every operation is the one the connection authenticated.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <optional>

namespace db {
class DbConnection;
}

namespace izorv::server {

// Rows per page of a snapshot: what a workstation holds of it at a time. A page also ends
// once it holds SnapshotPageBytes (long notes), well below the largest message.
inline constexpr int SnapshotChunkRows = 2000;
inline constexpr qsizetype SnapshotPageBytes = 4 * 1024 * 1024;

// A connection's state between its messages: nothing but a snapshot being read (a private
// consistent copy of the central data, dropped with the connection).
struct LinkSession {
  QString login;
  struct Snapshot;
  std::unique_ptr<Snapshot> snapshot;
  LinkSession();
  ~LinkSession();
};

// The test-only failure points, named by the environment variable IZORV_SERVER_FAULT.
// The server drops the connection (LinkDrop) or fails the operation at them.
struct LinkDrop {};

// The refusal a workstation is told for a failure: "busy" while the central data file is
// held by another connection beyond the busy timeout, "failed" for anything else.
QString refusalOf(const std::exception& e);

class LinkService {
 public:
  explicit LinkService(std::shared_ptr<db::DbConnection> central);

  // The central data file's version (S_Verze).
  QString dataVersion() const;
  // Whether a workstation of that data version may work with a central file of this one
  // (same major and minor number).
  static bool compatibleVersion(const QString& clientVersion, const QString& ownVersion);

  // The deadline of the work a request that arrives now calls for: the busy timeout from now.
  QDeadlineTimer busyDeadline() const { return QDeadlineTimer(m_busyTimeoutMs); }
  // The work from now on waits for a central file held by another program only until the
  // deadline (it is then refused as busy).
  void setBusyDeadline(QDeadlineTimer deadline);

  // Answers one request of an authenticated session. The reply carries "ok" and, when it
  // is false, "error" (a short code) and "message" (for the log). A page of a snapshot is
  // written as its own message (app/core/LinkPage.h) into *page (in the memory *page
  // brings), and the JSON reply is then only for the log; without page a page is refused. Throws LinkDrop at a
  // test failure point that drops the connection.
  QJsonObject handle(LinkSession& session, const QJsonObject& request, QByteArray* page = nullptr);
  // A connection ended: whatever it had open is let go.
  void closed(LinkSession& session);

  // Rows per snapshot block.
  void setChunkRows(int rows) { m_chunkRows = rows; }

  // Whether the test failure point of that name (IZORV_SERVER_FAULT) fails now: the first
  // time it is passed, and not again (on whichever thread).
  bool failsOnce(QLatin1String point);

 private:
  QJsonObject checkout(LinkSession& s, const QJsonObject& r);
  QJsonObject release(LinkSession& s, const QJsonObject& r);
  QJsonObject markState(LinkSession& s, const QJsonObject& r);
  QJsonObject checkinCard(LinkSession& s, const QJsonObject& r);
  QJsonObject checkinReport(LinkSession& s, const QJsonObject& r);
  QJsonObject issueReportNumber(LinkSession& s, const QJsonObject& r);
  QJsonObject snapshotBegin(LinkSession& s);
  QJsonObject snapshotNext(LinkSession& s, const QJsonObject& r, QByteArray* page);

  bool mayChange(const QString& login, int right) const;
  // The answer of a check-in that must not go on (the record missing, no longer the user's,
  // no right to change it); no value when it may.
  std::optional<QJsonObject> refuseCheckin(const QString& table, qint32 id, const QString& login, int right);
  // A request that must not run twice: its key, and what it was (the operation and the
  // record it was for, and the digest of all it carried).
  struct Request {
    QString key;
    QString login;
    QString op;
    QString table;
    qint32 id = 0;
    QString digest;
  };
  struct Stored;
  void ensureRequestTable();
  std::optional<Stored> findRequest(const QString& key);
  // The reply given before under the request's key; a refusal when the key belongs to
  // another request; no value when the key is new.
  std::optional<QJsonObject> storedReply(const Request& request);
  void storeReply(const Request& request, const QJsonObject& reply);

  std::shared_ptr<db::DbConnection> m_central;
  QString m_fault;
  std::atomic<bool> m_faultPassed = false;  // the failure point of failsOnce has failed
  int m_busyTimeoutMs = 0;
  int m_chunkRows = SnapshotChunkRows;
};

}  // namespace izorv::server
