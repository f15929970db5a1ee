#pragma once
// The central server's network end: WebSockets over TLS. The server accepts each TCP
// connection and finishes its TLS handshake itself, then has the WebSocket upgrade done; a
// connection must then say hello (protocol version, data version, login and password,
// checked against the users file), and every later message is one operation of that login,
// answered in turn. Messages larger than the limit, anything but a JSON object, and a
// connection that has not finished its hello in time close the connection. One address may
// hold only a few unfinished connections at a time, so that silent or slow connections
// never keep correct workstations out; passwords are hashed on worker threads, and failed
// hellos slow further hellos of their address and login down, which then have their
// passwords checked in turn, however many connections they come on.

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
#include <memory>

class QJsonObject;
class QSslSocket;
class QWebSocket;
class QWebSocketServer;

namespace izorv::server {

class LinkServer : public QObject {
  Q_OBJECT
 public:
  // The most connections of one address that may be unfinished at a time (from their TCP
  // connection to their successful hello); more are closed at once.
  static constexpr int MaxUnfinishedPerAddress = 32;
  // The most unfinished connections in all, of a process that may open that many files:
  // half of them, so that the rest stays for the workstations that are served and for the
  // data file's journal. While so many are unfinished, accepting waits.
  static int maxUnfinished(qint64 openFiles);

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
  void message(QWebSocket* socket, const QString& text);
  void hello(QWebSocket* socket, const std::shared_ptr<Connection>& conn, const QJsonObject& request);
  void takeTurns();
  void checkPassword(QWebSocket* socket, const std::shared_ptr<Connection>& conn, const QJsonObject& request);
  void passwordChecked(QWebSocket* socket, const std::weak_ptr<Connection>& conn, const QHostAddress& address,
                       const QJsonObject& request, bool matches);
  void answerHello(QWebSocket* socket, Connection& conn, const QJsonValue& seq, const QString& login,
                   const QString& refusal);
  void drop(QWebSocket* socket);
  bool takeUnfinished(const QHostAddress& address);
  void giveUnfinished(const QHostAddress& address);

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
  QHash<QHostAddress, int> m_unfinished;  // per address
  int m_unfinishedTotal = 0;
  int m_maxUnfinished = 0;
  quint64 m_refusedUnfinished = 0;  // connections closed at once, counted for the log
  QHash<QWebSocket*, std::shared_ptr<Connection>> m_connections;
  // Session tokens handed out at a hello with the password: a workstation's next hello of
  // the same login within their lifetime needs no password hash (kept only in memory).
  struct Token {
    QString login;
    qint64 expiresMs = 0;
  };
  QHash<QByteArray, Token> m_tokens;
  bool tokenValid(const QString& login, const QString& token);
  QString issueToken(const QString& login);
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
  QThreadPool m_hashing;  // the password checks; last member, so that it ends first
};

}  // namespace izorv::server
