#pragma once
// A stand-in for the central server: a WebSocket server over TLS on loopback with the test's
// certificate, which hands every text message of its connections to the test's answer.

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>

namespace linktest {

class StandInServer {
 public:
  using Answer = std::function<void(QWebSocket* socket, const QString& text)>;

  // pem and key name the certificate and its key (the fixture's server.pem and server.key).
  StandInServer(const QString& pem, const QString& key, Answer answer)
      : m_server(QStringLiteral("stand-in"), QWebSocketServer::SecureMode), m_answer(std::move(answer)) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate::fromPath(pem).value(0));
    QFile k(key);
    k.open(QIODevice::ReadOnly);
    tls.setPrivateKey(QSslKey(&k, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
      while (QWebSocket* s = m_server.nextPendingConnection()) {
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [this, s](const QString& t) { m_answer(s, t); });
        QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  quint16 port() const { return m_server.serverPort(); }

 private:
  QWebSocketServer m_server;
  Answer m_answer;
};

}  // namespace linktest
