#pragma once
// The central server's network end: a WebSocket server over TLS. A connection must say
// hello first (protocol version, data version, login and password, checked against the
// users file); every later message is one operation of that login, answered in turn.
// Messages larger than the limit, anything but a JSON object, and silence before the hello
// close the connection.

#include "server/LinkService.h"
#include "server/UserFile.h"

#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <memory>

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
  void accept();
  void message(QWebSocket* socket, const QString& text);
  void drop(QWebSocket* socket);

  LinkService& m_service;
  UserFile m_users;
  std::unique_ptr<QWebSocketServer> m_server;
  struct Connection {
    LinkSession session;
    bool greeted = false;
    // The room of the last page (its UTF-8 and its text), kept for the next while a
    // snapshot is read, so that a page is not built in fresh memory each time.
    QByteArray pageBytes;
    QString pageText;
  };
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
};

}  // namespace izorv::server
