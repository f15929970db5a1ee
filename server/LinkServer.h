#pragma once
// The central server's network end: WebSockets over TLS. The server accepts each TCP
// connection and finishes its TLS handshake itself, then has the WebSocket upgrade done; a
// connection must then say hello (protocol version, data version, login and password,
// checked against the users file), and every later message is one operation of that login,
// answered in turn. Messages larger than the limit, anything but a JSON object, and a
// connection that has not finished its hello in time close the connection. One address may
// hold only a few unfinished connections at a time (a new one takes the place of its oldest
// that has not sent its hello, or is refused when none is left), so that silent or slow
// connections never keep correct workstations out (ConnectionBounds keeps these counts and
// those of the signed-in connections); passwords are hashed on worker threads started with
// the server, and failed hellos slow further hellos of their address and login down, which
// then have their passwords checked in turn, however many connections they come on. The work
// on the central data file (the requests, and the data version a hello is checked against) is
// done on a thread of its own, in the order it came, each piece waiting for a file held by
// another program no longer than the busy timeout from its own arrival; the server's own
// thread only receives, dispatches and sends, so that its timers keep their time. Signed-in
// connections are bounded per login and in all, below the files the process may open.
// Whatever fails in the handling of a connection is logged and answered as a refusal; the
// server goes on. The users file is read again when it changes, at every hello and every
// second: what a user was let in under (a connection, a session token) lasts only while the
// user's line stands.

#include "server/CentralQueue.h"
#include "server/ConnectionBounds.h"
#include "server/HelloThrottle.h"
#include "server/LinkService.h"
#include "server/UserFile.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

class QJsonObject;
class QSslSocket;
class QWebSocket;
class QWebSocketServer;

namespace izorv::server {

class LinkServer : public QObject {
  Q_OBJECT
 public:
  LinkServer(LinkService& service, UserFile users, const QSslConfiguration& tls);
  ~LinkServer() override;

  // Listens on the address and port (0 picks a free port); false with the reason.
  bool listen(const QString& address, quint16 port, QString* error = nullptr);
  quint16 port() const;

 private:
  class Listener;
  struct Connection;

  void incoming(qintptr descriptor);
  void start(QSslSocket* socket);
  void startWaiting();
  void encrypted(QSslSocket* socket);
  void handshakeGone(QObject* socket);
  void upgraded();
  void welcome(QWebSocket* socket, const QHostAddress& address);
  void message(QWebSocket* socket, const QString& text);
  // Does the work on the central file's thread, after the work given before it; its
  // statements wait for a file held by another program no longer than the busy timeout from
  // now. The work catches what it throws; what it returns is then done on the server's own
  // thread, with its outcome.
  void onCentralFile(std::function<std::function<void()>()> work);
  void answer(QWebSocket* socket, const std::shared_ptr<Connection>& conn, const QJsonObject& request,
              const QJsonValue& seq);
  // The answer of a request back from the central file's thread: its reply (a page in page),
  // the connection dropped at a test failure point, or the refusal after a failure.
  void answered(QWebSocket* socket, const std::weak_ptr<Connection>& conn, const QJsonValue& seq, QJsonObject reply,
                QByteArray page, bool dropped, const QString& failure);
  void hello(QWebSocket* socket, const std::shared_ptr<Connection>& conn, const QJsonObject& request);
  // The hello goes on with the central file's data version, or is refused with the failure
  // of its reading.
  void versionRead(QWebSocket* socket, const std::weak_ptr<Connection>& conn, const QJsonObject& request,
                   const QString& version, const QString& failure);
  void takeTurns();
  void checkPassword(QWebSocket* socket, const std::shared_ptr<Connection>& conn, const QJsonObject& request);
  void passwordChecked(QWebSocket* socket, const std::weak_ptr<Connection>& conn, const QHostAddress& address,
                       const QJsonObject& request, bool matches, const QString& failure);
  // dataVersion: the central file's, told with the refusal "version".
  void answerHello(QWebSocket* socket, Connection& conn, const QJsonValue& seq, const QString& login, QString refusal,
                   const QString& dataVersion = QString());
  // Answers the message of seq with the refusal after a failure (a hello's refusal ends its
  // connection); should even that fail, the connection is closed.
  void refuse(QWebSocket* socket, const std::weak_ptr<Connection>& conn, const QJsonValue& seq,
              const QString& refusal) noexcept;
  // Logs the exception being handled, with what was being done; the refusal it calls for.
  static QString caught(const char* what);
  bool wantsConnection() const;
  void acceptFailed(int error);
  void drop(QWebSocket* socket);
  void readUsers();
  // A new connection (its socket before the upgrade, its WebSocket after it) takes a place
  // among the unfinished ones of its address, maybe one that another gives way; false when
  // it is refused, and then it is closed.
  bool admit(QObject* connection, const QHostAddress& address);

  LinkService& m_service;
  UserFile m_users;
  QSslConfiguration m_tls;
  std::unique_ptr<Listener> m_listener;
  // Does the WebSocket upgrade of connections whose TLS handshake has finished.
  std::unique_ptr<QWebSocketServer> m_upgrader;
  // Connections between their TCP connection and their upgrade, with their address and the
  // end of their time.
  struct Handshake {
    QHostAddress address;
    QDeadlineTimer deadline;
  };
  QHash<QObject*, Handshake> m_handshakes;
  ConnectionBounds m_bounds;
  quint64 m_closedUnfinished = 0;   // connections closed for a newer one, counted for the log
  quint64 m_refusedUnfinished = 0;  // new connections refused for the hellos of their address, the same
  quint64 m_refusedSignedIn = 0;    // hellos refused over the signed-in bounds, the same
  quint64 m_acceptFailures = 0;     // counted for the log
  QHash<QWebSocket*, std::shared_ptr<Connection>> m_connections;
  // Session tokens handed out at a hello with the password: a workstation's next hello of
  // the same login within their lifetime needs no password hash (kept only in memory).
  struct Token {
    QString login;
    QByteArray userHash;  // of the user's line it was handed out under
    qint64 expiresMs = 0;
  };
  QHash<QByteArray, Token> m_tokens;
  bool tokenValid(const QString& login, const QString& token);
  QString issueToken(const QString& login, const QByteArray& userHash);
  HelloThrottle m_throttle;
  // The hellos waiting for their turn to be checked, by their number in the throttle.
  struct Waiting {
    QWebSocket* socket = nullptr;
    std::weak_ptr<Connection> conn;
    QJsonObject request;
  };
  QHash<quint64, Waiting> m_waiting;
  QTimer m_turns;              // the next turn
  quint64 m_endedWaiting = 0;  // hellos whose connection ended before their turn, counted for the log
  QElapsedTimer m_clock;
  // The work on the central data file; ended first of all, when the server ends.
  std::unique_ptr<CentralQueue> m_centralWork;
  QThreadPool m_hashing;  // the password checks; last member, so that it ends first
};

}  // namespace izorv::server
