#pragma once
// The tests' own link to a server on loopback, which sends any text as the test wrote it.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocket>
#include <functional>
#include <optional>

#include "app/core/LinkPage.h"
#include "platform/net/LinkProtocol.h"

namespace linktest {

// A bare WebSocket to the server that trusts only the test's certificate and sends
// whatever it is given.
class RawLink {
 public:
  bool open(quint16 port, const QString& pem) {
    QFile f(pem);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QSslCertificate pinned = QSslCertificate::fromData(f.readAll(), QSsl::Pem).value(0);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket.setSslConfiguration(tls);
    QObject::connect(&m_socket, &QWebSocket::sslErrors, &m_socket, [this, pinned](const QList<QSslError>& errors) {
      if (m_socket.sslConfiguration().peerCertificate() == pinned) m_socket.ignoreSslErrors(errors);
    });
    // A snapshot's page must name the request and pass the workstation's reader and check;
    // it stands for a reply that succeeded.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString& t) {
      const QByteArray utf8 = t.toUtf8();
      qint64 seq = -1;
      if (net::pageSeq(utf8, seq)) {
        izorv::linkrows::Page page;
        QString fault;
        if (!page.parse(utf8, &fault) || !(fault = izorv::linkrows::CheckPage(page, page.table())).isEmpty())
          ADD_FAILURE() << "the server sent a page a workstation refuses: " << fault.toStdString();
        m_reply = seq == m_seq && page.seq() == seq ? QStringLiteral("{\"ok\":true,\"page\":true}")
                                                    : QStringLiteral("{\"ok\":false}");
      } else {
        m_reply = t;
      }
      m_replyMs = m_sent.elapsed();
      if (m_loop) m_loop->quit();
    });
    QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, &m_socket, [this](const QByteArray&) {
      ADD_FAILURE() << "the server sent a binary message";
      m_reply = QStringLiteral("{\"ok\":false}");
      if (m_loop) m_loop->quit();
    });
    QObject::connect(&m_socket, &QWebSocket::disconnected, &m_socket, [this] {
      m_closed = true;
      if (m_loop) m_loop->quit();
    });
    QObject::connect(&m_socket, &QWebSocket::connected, &m_socket, [this] {
      if (m_loop) m_loop->quit();
    });
    m_socket.open(QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(port)));
    wait([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; }, 10000);
    return m_socket.state() == QAbstractSocket::ConnectedState;
  }
  bool closed() const { return m_closed || m_socket.state() != QAbstractSocket::ConnectedState; }

  // Sends a text and waits for the reply; no value when the server closed the connection
  // or said nothing within the time.
  std::optional<QJsonObject> send(const QByteArray& text, int ms = 10000) {
    post(text);
    wait([this] { return m_reply.has_value() || m_closed; }, ms);
    return reply();
  }
  std::optional<QJsonObject> send(const QJsonObject& o) {
    return send(QJsonDocument(o).toJson(QJsonDocument::Compact));
  }
  // Sends a text and goes on; reply() tells the reply once it has come.
  void post(const QByteArray& text) {
    m_reply.reset();
    m_replyMs = -1;
    m_seq = QJsonDocument::fromJson(text).object().value(QStringLiteral("seq")).toInteger(0);
    m_socket.sendTextMessage(QString::fromUtf8(text));
    m_sent.start();
  }
  void post(const QJsonObject& o) { post(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
  // The reply to the text sent last; no value before it has come.
  std::optional<QJsonObject> reply() const {
    if (!m_reply) return std::nullopt;
    return QJsonDocument::fromJson(m_reply->toUtf8()).object();
  }
  // From the sending of the text to its reply, in milliseconds; -1 before the reply.
  qint64 replyMs() const { return m_replyMs; }
  void sendBinary(const QByteArray& bytes) {
    m_socket.sendBinaryMessage(bytes);
    wait([this] { return m_closed; }, 5000);
  }
  bool hello(const QString& version, const QString& login = QStringLiteral("alice")) {
    const auto r = send(helloOf(version, login));
    return r && r->value(QStringLiteral("ok")).toBool();
  }
  // The hello of the login with its test password.
  static QJsonObject helloOf(const QString& version, const QString& login) {
    return {{QStringLiteral("op"), net::op::Hello},
            {QStringLiteral("seq"), 1},
            {QStringLiteral("protocol"), net::LinkProtocolVersion},
            {QStringLiteral("version"), version},
            {QStringLiteral("login"), login},
            {QStringLiteral("password"), QStringLiteral("heslo-") + login}};
  }
  // Checks the card out and in again as a workstation does, the check-in carrying back the
  // rows the check-out brought, under the key; what went wrong, empty when both were done.
  QString checkOutAndIn(int id, const QString& key) {
    const auto out = send({{QStringLiteral("seq"), 2},
                           {QStringLiteral("op"), net::op::Checkout},
                           {QStringLiteral("kind"), QStringLiteral("card")},
                           {QStringLiteral("id"), id}});
    if (!out || out->value(QStringLiteral("result")).toString() != QLatin1String("ok"))
      return QStringLiteral("the check-out: ") + (out ? text(*out) : QStringLiteral("no reply"));
    const auto in = send({{QStringLiteral("seq"), 3},
                          {QStringLiteral("op"), net::op::CheckinCard},
                          {QStringLiteral("id"), id},
                          {QStringLiteral("key"), key},
                          {QStringLiteral("row"), out->value(QStringLiteral("row"))},
                          {QStringLiteral("deps"), out->value(QStringLiteral("deps"))}});
    if (!in || in->value(QStringLiteral("result")).toString() != QLatin1String("ok"))
      return QStringLiteral("the check-in: ") + (in ? text(*in) : QStringLiteral("no reply"));
    return QString();
  }
  static QString text(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
  }

 private:
  void wait(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
      QEventLoop loop;
      m_loop = &loop;
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
      m_loop = nullptr;
    }
  }
  QWebSocket m_socket;
  QEventLoop* m_loop = nullptr;
  std::optional<QString> m_reply;
  QElapsedTimer m_sent;
  qint64 m_replyMs = -1;
  qint64 m_seq = 0;
  bool m_closed = false;
};

}  // namespace linktest
