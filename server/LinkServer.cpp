#include "server/LinkServer.h"

#include "platform/net/LinkProtocol.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace izorv::server {

// Hands each accepted connection to the server as it is, before Qt would count it as
// pending: accepting never pauses for connections that do not finish. Only a connection
// that must wait for a place among the unfinished is kept pending, and while it waits,
// accepting does.
class LinkServer::Listener : public QTcpServer {
 public:
  explicit Listener(LinkServer& server) : m_server(server) { setMaxPendingConnections(1); }
  void wait(QTcpSocket* socket) { addPendingConnection(socket); }

 protected:
  void incomingConnection(qintptr descriptor) override { m_server.incoming(descriptor); }

 private:
  LinkServer& m_server;
};

struct LinkServer::Connection {
  LinkSession session;
  QHostAddress address;
  bool greeted = false;
  bool checking = false;  // its hello's password is being checked
  quint64 waiting = 0;    // its hello waits for its turn (its number in the throttle)
  // The room of the last page (its UTF-8 and its text), kept for the next while a
  // snapshot is read, so that a page is not built in fresh memory each time.
  QByteArray pageBytes;
  QString pageText;
};

namespace {

// One address, however the socket writes it (an IPv4 peer of an IPv6 socket as IPv4).
QHostAddress plain(const QHostAddress& address) {
  bool v4 = false;
  const quint32 ip = address.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip) : address;
}

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

}  // namespace

LinkServer::LinkServer(LinkService& service, UserFile users, const QSslConfiguration& tls)
    : m_service(service),
      m_users(std::move(users)),
      m_tls(tls),
      m_listener(std::make_unique<Listener>(*this)),
      m_upgrader(std::make_unique<QWebSocketServer>(QStringLiteral("izorv-server"), QWebSocketServer::NonSecureMode)) {
  m_clock.start();
  m_hashing.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
  connect(m_upgrader.get(), &QWebSocketServer::newConnection, this, &LinkServer::upgraded);
  m_turns.setSingleShot(true);
  m_turns.setTimerType(Qt::PreciseTimer);
  connect(&m_turns, &QTimer::timeout, this, &LinkServer::takeTurns);
  rlimit files{};
  m_maxUnfinished = maxUnfinished(::getrlimit(RLIMIT_NOFILE, &files) == 0 ? qint64(files.rlim_cur) : 1024);
}

LinkServer::~LinkServer() {
  m_hashing.clear();
  m_hashing.waitForDone();
  for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
    m_service.closed(it.value()->session);
    it.key()->disconnect(this);
    it.key()->abort();
    it.key()->deleteLater();
  }
  for (auto it = m_handshakes.begin(); it != m_handshakes.end(); ++it) it.key()->disconnect(this);
}

bool LinkServer::listen(const QString& address, quint16 port, QString* error) {
  QHostAddress host;
  if (!host.setAddress(address)) {
    if (error) *error = QStringLiteral("'%1' is no address").arg(address);
    return false;
  }
  if (!m_listener->listen(host, port)) {
    if (error) *error = m_listener->errorString();
    return false;
  }
  return true;
}

quint16 LinkServer::port() const { return m_listener->serverPort(); }

int LinkServer::maxUnfinished(qint64 openFiles) { return int(std::clamp<qint64>(openFiles / 2, 8, 4096)); }

bool LinkServer::takeUnfinished(const QHostAddress& address) {
  int& held = m_unfinished[address];
  if (held >= MaxUnfinishedPerAddress) return false;
  ++held;
  ++m_unfinishedTotal;
  return true;
}

void LinkServer::giveUnfinished(const QHostAddress& address) {
  const auto it = m_unfinished.find(address);
  if (it == m_unfinished.end()) return;
  if (--it.value() <= 0) m_unfinished.erase(it);
  if (m_unfinishedTotal-- == m_maxUnfinished)
    QMetaObject::invokeMethod(this, &LinkServer::startWaiting, Qt::QueuedConnection);
}

void LinkServer::incoming(qintptr descriptor) {
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    qCWarning(lcServer) << "an accepted connection cannot be used:" << socket->errorString();
    ::close(int(descriptor));
    delete socket;
    return;
  }
  if (m_unfinishedTotal >= m_maxUnfinished) {
    // It waits, and further connections wait in the system's queue, until an unfinished
    // connection ends.
    m_listener->wait(socket);
    return;
  }
  start(socket);
}

void LinkServer::startWaiting() {
  while (m_unfinishedTotal < m_maxUnfinished && m_listener->hasPendingConnections())
    start(static_cast<QSslSocket*>(m_listener->nextPendingConnection()));  // accepting goes on
}

void LinkServer::start(QSslSocket* socket) {
  const QHostAddress address = plain(socket->peerAddress());
  if (socket->state() != QAbstractSocket::ConnectedState || !takeUnfinished(address)) {
    // Counted, not logged one by one: a flood would fill the log.
    if (socket->state() == QAbstractSocket::ConnectedState && m_refusedUnfinished++ % 1000 == 0)
      qCInfo(lcServer) << "too many unfinished connections from" << address.toString()
                       << "; closed at once:" << m_refusedUnfinished;
    socket->abort();
    socket->deleteLater();
    return;
  }
  m_handshakes.insert(socket, Handshake{address, QDeadlineTimer(net::LinkHelloTimeoutMs)});
  // Until its upgrade the socket is followed here; whoever deletes it (this server or the
  // upgrade) gives its place back.
  connect(socket, &QObject::destroyed, this, &LinkServer::handshakeGone);
  connect(socket, &QSslSocket::encrypted, this, [this, socket] { encrypted(socket); });
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QSslSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError) {
    if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
  });
  QTimer::singleShot(net::LinkHelloTimeoutMs, socket, [this, socket] {
    if (!m_handshakes.contains(socket)) return;
    socket->abort();
    socket->deleteLater();
  });
  socket->setSslConfiguration(m_tls);
  socket->startServerEncryption();
}

void LinkServer::handshakeGone(QObject* socket) {
  const auto it = m_handshakes.find(socket);
  if (it == m_handshakes.end()) return;
  const QHostAddress address = it->address;
  m_handshakes.erase(it);
  giveUnfinished(address);
}

void LinkServer::encrypted(QSslSocket* socket) {
  // The upgrade reads the socket from now on; it goes with the WebSocket made from it, or,
  // should the upgrade not come, at the end of its time.
  socket->disconnect(socket);
  disconnect(socket, &QSslSocket::encrypted, this, nullptr);
  m_upgrader->handleConnection(socket);
}

void LinkServer::upgraded() {
  while (QWebSocket* socket = m_upgrader->nextPendingConnection()) {
    // The TCP connection it was upgraded from: the same peer.
    const QHostAddress address = plain(socket->peerAddress());
    QDeadlineTimer deadline(net::LinkHelloTimeoutMs);
    bool found = false;
    for (auto it = m_handshakes.begin(); it != m_handshakes.end(); ++it) {
      auto* raw = static_cast<QTcpSocket*>(it.key());
      if (raw->peerPort() != socket->peerPort() || it->address != address) continue;
      deadline = it->deadline;
      raw->disconnect(this);
      raw->setParent(socket);  // the WebSocket does not delete the connection it was made from
      m_handshakes.erase(it);  // its place among the unfinished goes with it
      found = true;
      break;
    }
    if (!found && !takeUnfinished(address)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setMaxAllowedIncomingMessageSize(quint64(net::LinkMaxMessageBytes));
    auto conn = std::make_shared<Connection>();
    conn->address = address;
    m_connections.insert(socket, conn);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { message(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) { drop(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    // A connection that does not introduce itself in time is closed; one whose password is
    // being checked waits for the answer.
    QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), socket,
                       [this, socket, weak = std::weak_ptr<Connection>(conn)] {
                         const auto c = weak.lock();
                         if (c && !c->greeted && !c->checking) drop(socket);
                       });
  }
}

void LinkServer::drop(QWebSocket* socket) {
  const auto it = m_connections.find(socket);
  if (it == m_connections.end()) return;
  const std::shared_ptr<Connection> conn = it.value();
  m_connections.erase(it);
  if (!conn->greeted) giveUnfinished(conn->address);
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
  if (!conn->greeted) {
    hello(socket, conn, request);
    return;
  }
  QByteArray page = std::move(conn->pageBytes);
  page.resize(0);  // its room stays
  QJsonObject reply;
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
  socket->sendTextMessage(compact(reply));
}

void LinkServer::hello(QWebSocket* socket, const std::shared_ptr<Connection>& conn, const QJsonObject& request) {
  // Nothing but one hello, and nothing more while its password is checked.
  if (conn->checking || conn->waiting || request.value(QStringLiteral("op")).toString() != net::op::Hello) {
    drop(socket);
    return;
  }
  const QJsonValue seq = request.value(QStringLiteral("seq"));
  const QString login = request.value(QStringLiteral("login")).toString();
  if (request.value(QStringLiteral("protocol")).toInt(-1) != net::LinkProtocolVersion) {
    answerHello(socket, *conn, seq, login, QStringLiteral("protocol"));
  } else if (!m_service.compatibleVersion(request.value(QStringLiteral("version")).toString())) {
    answerHello(socket, *conn, seq, login, QStringLiteral("version"));
  } else if (tokenValid(login, request.value(QStringLiteral("token")).toString())) {
    answerHello(socket, *conn, seq, login, QString());
  } else {
    // The password is checked on a worker thread when the hello's turn comes, after the
    // wait that earlier failures of this address or login call for; the answer goes when
    // the check is done. A hello still waiting when its connection's time is up goes with
    // the connection.
    conn->waiting = m_throttle.queue(conn->address, login, m_clock.elapsed());
    m_waiting.insert(conn->waiting, Waiting{socket, conn, request});
    takeTurns();
  }
}

void LinkServer::takeTurns() {
  for (auto it = m_waiting.begin(); it != m_waiting.end();) {
    const auto conn = it->conn.lock();
    if (conn && m_connections.value(it->socket) == conn) {
      ++it;
      continue;
    }
    // Counted, not logged one by one: a guesser's connections would fill the log.
    if (m_endedWaiting++ % 1000 == 0)
      qCInfo(lcServer) << "a hello ended before its turn to be checked came; so far:" << m_endedWaiting;
    m_throttle.cancel(it.key());
    it = m_waiting.erase(it);
  }
  const qint64 now = m_clock.elapsed();
  qint64 next = -1;
  for (const quint64 turn : m_throttle.due(now, &next)) {
    const Waiting hello = m_waiting.take(turn);
    const auto conn = hello.conn.lock();
    conn->waiting = 0;
    checkPassword(hello.socket, conn, hello.request);
  }
  if (next >= 0)
    m_turns.start(int(std::clamp<qint64>(next - now, 0, std::numeric_limits<int>::max())));
  else
    m_turns.stop();
}

void LinkServer::checkPassword(QWebSocket* socket, const std::shared_ptr<Connection>& conn,
                               const QJsonObject& request) {
  conn->checking = true;
  const QString login = request.value(QStringLiteral("login")).toString();
  const UserFile::Check check = m_users.check(login);
  const QString password = request.value(QStringLiteral("password")).toString();
  const int priority = m_throttle.suspect(conn->address, login, m_clock.elapsed()) ? 0 : 1;
  m_hashing.start(
      [this, socket, weak = std::weak_ptr<Connection>(conn), address = conn->address, request, check, password] {
        const bool matches = check.matches(password);
        QMetaObject::invokeMethod(
            this,
            [this, socket, weak, address, request, matches] {
              passwordChecked(socket, weak, address, request, matches);
            },
            Qt::QueuedConnection);
      },
      priority);
}

void LinkServer::passwordChecked(QWebSocket* socket, const std::weak_ptr<Connection>& weak, const QHostAddress& address,
                                 const QJsonObject& request, bool matches) {
  const QString login = request.value(QStringLiteral("login")).toString();
  m_throttle.answered(address, login, matches, m_clock.elapsed());
  takeTurns();  // a failure may change whose turn comes first
  const auto conn = weak.lock();
  if (!conn || m_connections.value(socket) != conn) return;
  conn->checking = false;
  if (!matches) qCInfo(lcServer) << "refused login" << login.left(30) << "from" << conn->address.toString();
  answerHello(socket, *conn, request.value(QStringLiteral("seq")), login, matches ? QString() : QStringLiteral("auth"));
}

// Answers a hello: welcomed when refusal is empty, else refused with that error, after
// which the connection ends once the answer has left.
void LinkServer::answerHello(QWebSocket* socket, Connection& conn, const QJsonValue& seq, const QString& login,
                             const QString& refusal) {
  QJsonObject reply;
  if (refusal.isEmpty()) {
    conn.greeted = true;
    giveUnfinished(conn.address);
    conn.session.login = login;
    reply = {
        {QStringLiteral("ok"), true}, {QStringLiteral("login"), login}, {QStringLiteral("token"), issueToken(login)}};
  } else {
    reply = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), refusal}};
    if (refusal == QLatin1String("version")) reply.insert(QStringLiteral("version"), m_service.dataVersion());
  }
  reply.insert(QStringLiteral("seq"), seq);
  socket->sendTextMessage(compact(reply));
  if (!conn.greeted) socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

}  // namespace izorv::server
