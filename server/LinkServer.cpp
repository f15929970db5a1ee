#include "server/LinkServer.h"

#include "platform/net/LinkProtocol.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace izorv::server {

LinkServer::LinkServer(LinkService& service, UserFile users, const QSslConfiguration& tls)
    : m_service(service),
      m_users(std::move(users)),
      m_server(std::make_unique<QWebSocketServer>(QStringLiteral("izorv-server"), QWebSocketServer::SecureMode)) {
  m_server->setSslConfiguration(tls);
  m_server->setHandshakeTimeout(std::chrono::milliseconds(net::LinkHelloTimeoutMs));
  connect(m_server.get(), &QWebSocketServer::newConnection, this, &LinkServer::accept);
  connect(m_server.get(), &QWebSocketServer::sslErrors, this, [](const QList<QSslError>& errors) {
    for (const QSslError& e : errors) qCInfo(lcServer) << "TLS:" << e.errorString();
  });
}

LinkServer::~LinkServer() {
  for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
    m_service.closed(it.value()->session);
    it.key()->disconnect(this);
    it.key()->abort();
    it.key()->deleteLater();
  }
}

bool LinkServer::listen(const QString& address, quint16 port, QString* error) {
  QHostAddress host;
  if (!host.setAddress(address)) {
    if (error) *error = QStringLiteral("'%1' is no address").arg(address);
    return false;
  }
  if (!m_server->listen(host, port)) {
    if (error) *error = m_server->errorString();
    return false;
  }
  return true;
}

quint16 LinkServer::port() const { return m_server->serverPort(); }

void LinkServer::accept() {
  while (QWebSocket* socket = m_server->nextPendingConnection()) {
    socket->setMaxAllowedIncomingMessageSize(quint64(net::LinkMaxMessageBytes));
    auto conn = std::make_shared<Connection>();
    m_connections.insert(socket, conn);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { message(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) { drop(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    // A connection that does not introduce itself in time is closed.
    QTimer::singleShot(net::LinkHelloTimeoutMs, socket, [this, socket] {
      const auto it = m_connections.constFind(socket);
      if (it != m_connections.cend() && !it.value()->greeted) drop(socket);
    });
  }
}

void LinkServer::drop(QWebSocket* socket) {
  const auto it = m_connections.find(socket);
  if (it == m_connections.end()) return;
  const std::shared_ptr<Connection> conn = it.value();
  m_connections.erase(it);
  m_service.closed(conn->session);
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

namespace {
constexpr qint64 kTokenLifetimeMs = 8LL * 3600 * 1000;
constexpr int kMaxTokens = 10000;
}  // namespace

bool LinkServer::tokenValid(const QString& login, const QString& token) {
  if (token.isEmpty()) return false;
  const auto it = m_tokens.constFind(QByteArray::fromBase64(token.toLatin1()));
  return it != m_tokens.cend() && it->expiresMs > QDateTime::currentMSecsSinceEpoch() &&
         it->login.compare(login, Qt::CaseInsensitive) == 0;
}

QString LinkServer::issueToken(const QString& login) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (m_tokens.size() >= kMaxTokens) m_tokens.removeIf([now](const auto& t) { return t.value().expiresMs <= now; });
  if (m_tokens.size() >= kMaxTokens) m_tokens.clear();
  QByteArray token(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), token.size() / 4);
  m_tokens.insert(token, Token{login, now + kTokenLifetimeMs});
  return QString::fromLatin1(token.toBase64());
}

void LinkServer::message(QWebSocket* socket, const QString& text) {
  const auto it = m_connections.constFind(socket);
  if (it == m_connections.cend()) return;
  const std::shared_ptr<Connection> conn = it.value();
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    qCInfo(lcServer) << "a message that is no JSON object; the connection is closed";
    drop(socket);
    return;
  }
  const QJsonObject request = doc.object();
  const QJsonValue seq = request.value(QStringLiteral("seq"));
  QJsonObject reply;
  if (!conn->greeted) {
    const QString login = request.value(QStringLiteral("login")).toString();
    if (request.value(QStringLiteral("op")).toString() != net::op::Hello) {
      drop(socket);
      return;
    }
    if (request.value(QStringLiteral("protocol")).toInt(-1) != net::LinkProtocolVersion) {
      reply = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("protocol")}};
    } else if (!m_service.compatibleVersion(request.value(QStringLiteral("version")).toString())) {
      reply = {{QStringLiteral("ok"), false},
               {QStringLiteral("error"), QStringLiteral("version")},
               {QStringLiteral("version"), m_service.dataVersion()}};
    } else if (!tokenValid(login, request.value(QStringLiteral("token")).toString()) &&
               !m_users.verify(login, request.value(QStringLiteral("password")).toString())) {
      qCInfo(lcServer) << "refused login" << login.left(30);
      reply = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("auth")}};
    } else {
      conn->greeted = true;
      conn->session.login = login;
      reply = {
          {QStringLiteral("ok"), true}, {QStringLiteral("login"), login}, {QStringLiteral("token"), issueToken(login)}};
    }
    reply.insert(QStringLiteral("seq"), seq);
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    // A refused hello ends the connection once its answer has left.
    if (!conn->greeted) socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    return;
  }
  QByteArray page = std::move(conn->pageBytes);
  page.resize(0);  // its room stays
  try {
    reply = m_service.handle(conn->session, request, &page);
  } catch (const LinkDrop&) {
    qCInfo(lcServer) << "connection of" << conn->session.login << "dropped at a test failure point";
    drop(socket);
    return;
  }
  if (!page.isEmpty()) {
    // The page's UTF-8 as the text of a message, in the room of the last one.
    QString& text = conn->pageText;
    text.resize(page.size());
    QStringDecoder utf8(QStringDecoder::Utf8);
    QChar* end = utf8.appendToBuffer(text.data(), page);
    text.resize(end - text.constData());
    if (!utf8.hasError()) {
      socket->sendTextMessage(text);
      conn->pageBytes = std::move(page);
      return;
    }
    // A text of the central file that is no UTF-8 would arrive with other letters: the
    // snapshot is refused instead.
    qCWarning(lcServer) << "the snapshot for" << conn->session.login << "holds a text that is no UTF-8";
    reply = {{QStringLiteral("ok"), false},
             {QStringLiteral("error"), QStringLiteral("failed")},
             {QStringLiteral("message"), QStringLiteral("the snapshot holds a text that is no UTF-8")}};
  }
  conn->pageText = QString();  // no page in this reply: the snapshot's room is given back
  reply.insert(QStringLiteral("seq"), seq);
  socket->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

}  // namespace izorv::server
