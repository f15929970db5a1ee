#include "server/LinkServer.h"

#include "platform/net/LinkProtocol.h"
#include "platform/vbrt/RuntimeError.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace izorv::server {

// Listens on the port and accepts each connection itself, handing it to the server as it is.
// (Qt's own accepting, once an accept has found no connection waiting, takes a later failure
// for want of a file for a passing one and tries again at once, for ever.) Accepting rests
// while the server wants no more connections, until resume(), and for a moment after an
// accept failed.
class LinkServer::Listener : public QObject {
 public:
  explicit Listener(LinkServer& server) : m_server(server) {}

  bool listen(const QHostAddress& host, quint16 port) {
    if (!m_tcp.listen(host, port)) return false;
    m_tcp.pauseAccepting();
    m_ready = std::make_unique<QSocketNotifier>(m_tcp.socketDescriptor(), QSocketNotifier::Read);
    connect(m_ready.get(), &QSocketNotifier::activated, this, &Listener::acceptAll);
    return true;
  }
  QString errorString() const { return m_tcp.errorString(); }
  quint16 port() const { return m_tcp.serverPort(); }

  void resume() {
    if (!m_ready) return;
    m_ready->setEnabled(true);
    acceptAll();
  }

 private:
  void acceptAll() {
    while (m_server.wantsConnection()) {
      const int descriptor = ::accept4(int(m_tcp.socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
      if (descriptor >= 0) {
        m_server.incoming(descriptor);
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;  // the next one
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;    // none waits
      m_server.acceptFailed(errno);
      m_ready->setEnabled(false);
      QTimer::singleShot(kAcceptRestMs, this, [this] { resume(); });
      return;
    }
    m_ready->setEnabled(false);  // until a place is free
  }

  // How long accepting rests after an accept failed (no file left) before it is tried again.
  static constexpr int kAcceptRestMs = 250;

  LinkServer& m_server;
  QTcpServer m_tcp;
  std::unique_ptr<QSocketNotifier> m_ready;
};

struct LinkServer::Connection {
  LinkSession session;
  QHostAddress address;
  bool greeted = false;
  bool checking = false;  // its hello's data version or password is being checked
  QByteArray userHash;    // of the user's line in the users file its hello was checked against
  bool refused = false;   // its hello was refused; it ends
  quint64 waiting = 0;    // its hello waits for its turn (its number in the throttle)
  int underway = 0;       // its requests not yet answered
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

// A peer that is gone without a word (its machine switched off, its network lost) is found by
// the system within minutes, and its connection ends: otherwise it would count against the
// bounds of signed-in connections for ever.
void watchPeer(int descriptor) {
  const int on = 1, idleSeconds = 60, intervalSeconds = 10, probes = 6;
  if (::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
      ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) != 0 ||
      ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) != 0 ||
      ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) != 0)
    qCWarning(lcServer) << "a connection is not watched for a peer that is gone:" << std::strerror(errno);
}

// The most files the process may open.
qint64 openFileLimit() {
  rlimit files{};
  return ::getrlimit(RLIMIT_NOFILE, &files) == 0 ? qint64(files.rlim_cur) : 1024;
}

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// The most requests of one connection that may wait for their answers: a workstation asks
// for at most one more (the next page of a snapshot) before an answer has come. A connection
// that sends more is closed, so that the requests waiting for the central file stay few.
constexpr int kMaxRequestsUnderway = 4;

// Throws at the test failure point of that name, the first time it is passed.
void failAt(LinkService& service, const char* point) {
  if (service.failsOnce(QLatin1String(point))) throw std::runtime_error(std::string("the test failure point ") + point);
}

}  // namespace

LinkServer::LinkServer(LinkService& service, UserFile users, const QSslConfiguration& tls)
    : m_service(service),
      m_users(std::move(users)),
      m_tls(tls),
      m_listener(std::make_unique<Listener>(*this)),
      m_upgrader(std::make_unique<QWebSocketServer>(QStringLiteral("izorv-server"), QWebSocketServer::NonSecureMode)),
      m_bounds(openFileLimit(),
               [this] { QMetaObject::invokeMethod(this, &LinkServer::startWaiting, Qt::QueuedConnection); }),
      m_centralWork(std::make_unique<CentralQueue>()) {
  m_clock.start();
  // The threads of the password checks are made now and kept: a thread made later needs
  // files for its event loop, and a server that has none left would end there. Each first
  // task holds its thread until all have one.
  const int threads = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
  m_hashing.setMaxThreadCount(threads);
  m_hashing.setExpiryTimeout(-1);
  struct Start {
    QSemaphore started, go;
  };
  const auto start = std::make_shared<Start>();
  for (int i = 0; i < threads; ++i)
    m_hashing.start([start] {
      start->started.release();
      start->go.acquire();
    });
  if (!start->started.tryAcquire(threads, 10000))
    qCWarning(lcServer) << "not every thread of the password checks has started; they start when needed";
  start->go.release(threads);
  connect(m_upgrader.get(), &QWebSocketServer::newConnection, this, &LinkServer::upgraded);
  auto* usersRead = new QTimer(this);
  connect(usersRead, &QTimer::timeout, this, &LinkServer::readUsers);
  usersRead->start(1000);
  m_turns.setSingleShot(true);
  m_turns.setTimerType(Qt::PreciseTimer);
  connect(&m_turns, &QTimer::timeout, this, &LinkServer::takeTurns);
}

LinkServer::~LinkServer() {
  m_centralWork.reset();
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

quint16 LinkServer::port() const { return m_listener->port(); }

QString LinkServer::caught(const char* what) {
  try {
    throw;
  } catch (const std::exception& e) {
    qCWarning(lcServer).noquote() << what << "failed:" << vb::describe(e);
    return refusalOf(e);
  } catch (...) {
    qCWarning(lcServer).noquote() << what << "failed with an unknown exception";
  }
  return QStringLiteral("failed");
}

bool LinkServer::wantsConnection() const { return m_bounds.wantsConnection(); }

void LinkServer::acceptFailed(int error) {
  // Counted, not logged one by one: it comes again at each try while no file is left.
  if (m_acceptFailures++ % 100 == 0)
    qCWarning(lcServer) << "a connection cannot be accepted:" << std::strerror(error)
                        << "; failures so far:" << m_acceptFailures;
}

bool LinkServer::admit(QObject* connection, const QHostAddress& address) {
  const ConnectionBounds::Admission admission = m_bounds.admit(ConnectionBounds::Key(connection), address);
  // Counted, not logged one by one: a flood would fill the log.
  if (!admission.admitted) {
    if (m_refusedUnfinished++ % 1000 == 0)
      qCInfo(lcServer) << "too many unfinished connections from" << address.toString()
                       << "; every one has sent its hello, a new one refused:" << m_refusedUnfinished;
    return false;
  }
  if (!admission.givesWay) return true;
  if (m_closedUnfinished++ % 1000 == 0)
    qCInfo(lcServer) << "too many unfinished connections from" << address.toString()
                     << "; the oldest silent one closed for a new one:" << m_closedUnfinished;
  auto* oldest = reinterpret_cast<QObject*>(admission.givesWay);
  if (auto* web = qobject_cast<QWebSocket*>(oldest)) {
    drop(web);
  } else {
    auto* raw = static_cast<QTcpSocket*>(oldest);
    raw->abort();
    raw->deleteLater();
  }
  return true;
}

void LinkServer::incoming(qintptr descriptor) {
  QSslSocket* socket = nullptr;
  try {
    failAt(m_service, "throw_accept");
    watchPeer(int(descriptor));
    socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      qCWarning(lcServer) << "an accepted connection cannot be used:" << socket->errorString();
      ::close(int(descriptor));
      delete socket;
      return;
    }
    start(socket);
  } catch (...) {
    caught("the start of an accepted connection");
    if (!socket) {
      ::close(int(descriptor));
    } else {
      socket->abort();
      socket->deleteLater();
    }
  }
}

// Further connections wait in the system's queue while so many are unfinished; a place is
// free now.
void LinkServer::startWaiting() { m_listener->resume(); }

void LinkServer::start(QSslSocket* socket) {
  const QHostAddress address = plain(socket->peerAddress());
  if (socket->state() != QAbstractSocket::ConnectedState) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  if (!admit(socket, address)) {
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

void LinkServer::handshakeGone(QObject* socket) try {
  const auto it = m_handshakes.find(socket);
  if (it == m_handshakes.end()) return;
  m_handshakes.erase(it);
  m_bounds.end(ConnectionBounds::Key(socket));
} catch (...) {
  caught("the end of a connection before its upgrade");
}

void LinkServer::encrypted(QSslSocket* socket) try {
  // The upgrade reads the socket from now on; it goes with the WebSocket made from it, or,
  // should the upgrade not come, at the end of its time.
  socket->disconnect(socket);
  disconnect(socket, &QSslSocket::encrypted, this, nullptr);
  m_upgrader->handleConnection(socket);
} catch (...) {
  caught("the upgrade of an encrypted connection");
  socket->abort();
  socket->deleteLater();
}

void LinkServer::upgraded() {
  while (QWebSocket* socket = m_upgrader->nextPendingConnection()) {
    // The TCP connection it was upgraded from: the same peer.
    const QHostAddress address = plain(socket->peerAddress());
    try {
      failAt(m_service, "throw_upgrade");
      welcome(socket, address);
    } catch (...) {
      caught("the start of an upgraded connection");
      m_bounds.end(ConnectionBounds::Key(socket));
      if (m_connections.contains(socket)) {
        drop(socket);
      } else {
        socket->abort();
        socket->deleteLater();
      }
    }
  }
}

void LinkServer::welcome(QWebSocket* socket, const QHostAddress& address) {
  QDeadlineTimer deadline(net::LinkHelloTimeoutMs);
  bool found = false;
  for (auto it = m_handshakes.begin(); it != m_handshakes.end(); ++it) {
    auto* raw = static_cast<QTcpSocket*>(it.key());
    if (raw->peerPort() != socket->peerPort() || it->address != address) continue;
    deadline = it->deadline;
    raw->disconnect(this);
    raw->setParent(socket);  // the WebSocket does not delete the connection it was made from
    m_handshakes.erase(it);
    // Its place among the unfinished, and its age there, go with it.
    found = m_bounds.move(ConnectionBounds::Key(raw), ConnectionBounds::Key(socket));
    break;
  }
  if (!found && !admit(socket, address)) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  socket->setMaxAllowedIncomingMessageSize(quint64(net::LinkMaxMessageBytes));
  auto conn = std::make_shared<Connection>();
  conn->address = address;
  m_connections.insert(socket, conn);
  connect(socket, &QWebSocket::textMessageReceived, this,
          [this, socket](const QString& text) { message(socket, text); });
  connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) { drop(socket); });
  connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
  // A connection that does not introduce itself in time is closed; one whose hello is being
  // checked waits for the answer.
  QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), socket,
                     [this, socket, weak = std::weak_ptr<Connection>(conn)] {
                       const auto c = weak.lock();
                       if (c && !c->greeted && !c->checking) drop(socket);
                     });
}

void LinkServer::drop(QWebSocket* socket) try {
  const auto it = m_connections.find(socket);
  if (it == m_connections.end()) return;
  const std::shared_ptr<Connection> conn = it.value();
  m_connections.erase(it);
  m_bounds.end(ConnectionBounds::Key(socket));
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
  // Whatever it had open is let go on the central file's thread, after its requests.
  m_centralWork->post([this, conn] { m_service.closed(conn->session); });
} catch (...) {
  caught("the end of a connection");
  socket->abort();
  socket->deleteLater();
}

// A user added, a password changed or a line removed applies from the next hello on; a
// signed-in connection whose user's line has gone or changed ends (its workstation signs in
// again at its next task). Content that cannot be used leaves the users as they were.
void LinkServer::readUsers() try {
  QString why;
  const UserFile::Reread read = m_users.reread(&why);
  if (read == UserFile::Reread::Refused)
    qCWarning(lcServer) << "the users file has changed and cannot be used; the users stay as they were:" << why;
  if (read != UserFile::Reread::Changed) return;
  qCInfo(lcServer) << "the users file has changed and is read again";
  QList<QWebSocket*> ended;
  for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
    if (it.value()->greeted && !m_users.stands(it.value()->session.login, it.value()->userHash)) ended << it.key();
  for (QWebSocket* socket : ended) {
    qCInfo(lcServer) << "the user" << m_connections.value(socket)->session.login
                     << "has changed in the users file; a connection is closed";
    drop(socket);
  }
} catch (...) {
  caught("reading the users file again");  // the users stay as they were
}

namespace {
constexpr qint64 kTokenLifetimeMs = 8LL * 3600 * 1000;
constexpr int kMaxTokens = 10000;
}  // namespace

bool LinkServer::tokenValid(const QString& login, const QString& token) {
  if (token.isEmpty()) return false;
  const auto it = m_tokens.constFind(QByteArray::fromBase64(token.toLatin1()));
  return it != m_tokens.cend() && it->expiresMs > QDateTime::currentMSecsSinceEpoch() &&
         it->login.compare(login, Qt::CaseInsensitive) == 0 && m_users.stands(login, it->userHash);
}

QString LinkServer::issueToken(const QString& login, const QByteArray& userHash) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (m_tokens.size() >= kMaxTokens) m_tokens.removeIf([now](const auto& t) { return t.value().expiresMs <= now; });
  if (m_tokens.size() >= kMaxTokens) m_tokens.clear();
  QByteArray token(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), token.size() / 4);
  m_tokens.insert(token, Token{login, userHash, now + kTokenLifetimeMs});
  return QString::fromLatin1(token.toBase64());
}

void LinkServer::message(QWebSocket* socket, const QString& text) {
  const auto it = m_connections.constFind(socket);
  if (it == m_connections.cend()) return;
  const std::shared_ptr<Connection> conn = it.value();
  if (conn->refused) return;  // its answer is on its way, and then it ends
  QJsonValue seq;
  try {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
      qCInfo(lcServer) << "a message that is no JSON object; the connection is closed";
      drop(socket);
      return;
    }
    const QJsonObject request = doc.object();
    seq = request.value(QStringLiteral("seq"));
    if (!conn->greeted) {
      failAt(m_service, "throw_hello");
      hello(socket, conn, request);
      return;
    }
    if (conn->underway >= kMaxRequestsUnderway) {
      qCInfo(lcServer) << "a connection of" << conn->session.login << "sent more than" << kMaxRequestsUnderway
                       << "requests before their answers; it is closed";
      drop(socket);
      return;
    }
    failAt(m_service, "throw_request");
    answer(socket, conn, request, seq);
  } catch (...) {
    refuse(socket, conn, seq, caught(conn->greeted ? "a request" : "a hello"));
  }
}

void LinkServer::onCentralFile(std::function<std::function<void()>()> work) {
  m_centralWork->post([this, work = std::move(work), deadline = m_service.busyDeadline()] {
    m_service.setBusyDeadline(deadline);
    QMetaObject::invokeMethod(this, work(), Qt::QueuedConnection);
  });
}

void LinkServer::answer(QWebSocket* socket, const std::shared_ptr<Connection>& conn, const QJsonObject& request,
                        const QJsonValue& seq) {
  QByteArray page = std::move(conn->pageBytes);
  page.resize(0);  // its room stays
  ++conn->underway;
  onCentralFile([this, socket, conn, request, seq, page = std::move(page)]() mutable {
    QJsonObject reply;
    bool dropped = false;
    QString failure;
    try {
      reply = m_service.handle(conn->session, request, &page);
    } catch (const LinkDrop&) {
      dropped = true;
    } catch (...) {
      failure = caught("a request");
    }
    return [this, socket, weak = std::weak_ptr<Connection>(conn), seq, reply = std::move(reply), page = std::move(page),
            dropped,
            failure]() mutable { answered(socket, weak, seq, std::move(reply), std::move(page), dropped, failure); };
  });
}

void LinkServer::answered(QWebSocket* socket, const std::weak_ptr<Connection>& weak, const QJsonValue& seq,
                          QJsonObject reply, QByteArray page, bool dropped, const QString& failure) try {
  const auto found = weak.lock();
  if (!found || m_connections.value(socket) != found) return;  // the connection has ended
  Connection& conn = *found;
  --conn.underway;
  if (dropped) {
    qCInfo(lcServer) << "connection of" << conn.session.login << "dropped at a test failure point";
    drop(socket);
    return;
  }
  if (!failure.isEmpty()) {
    refuse(socket, weak, seq, failure);
    return;
  }
  if (!page.isEmpty()) {
    // The page's UTF-8 as the text of a message, in the room of the last one.
    QString& text = conn.pageText;
    text.resize(page.size());
    QStringDecoder utf8(QStringDecoder::Utf8);
    QChar* end = utf8.appendToBuffer(text.data(), page);
    text.resize(end - text.constData());
    if (!utf8.hasError()) {
      socket->sendTextMessage(text);
      conn.pageBytes = std::move(page);
      return;
    }
    // A text of the central file that is no UTF-8 would arrive with other letters: the
    // snapshot is refused instead.
    qCWarning(lcServer) << "the snapshot for" << conn.session.login << "holds a text that is no UTF-8";
    reply = {{QStringLiteral("ok"), false},
             {QStringLiteral("error"), QStringLiteral("failed")},
             {QStringLiteral("message"), QStringLiteral("the snapshot holds a text that is no UTF-8")}};
  }
  conn.pageText = QString();  // no page in this reply: the snapshot's room is given back
  reply.insert(QStringLiteral("seq"), seq);
  socket->sendTextMessage(compact(reply));
} catch (...) {
  refuse(socket, weak, seq, caught("a request"));
}

void LinkServer::hello(QWebSocket* socket, const std::shared_ptr<Connection>& conn, const QJsonObject& request) {
  // Nothing but one hello, and nothing more while it is checked.
  if (conn->checking || conn->waiting || request.value(QStringLiteral("op")).toString() != net::op::Hello) {
    drop(socket);
    return;
  }
  // From now on it is no silent connection, and gives way to none.
  m_bounds.helloCame(ConnectionBounds::Key(socket));
  readUsers();
  if (request.value(QStringLiteral("protocol")).toInt(-1) != net::LinkProtocolVersion) {
    answerHello(socket, *conn, request.value(QStringLiteral("seq")), request.value(QStringLiteral("login")).toString(),
                QStringLiteral("protocol"));
    return;
  }
  // The data version is read on the central file's thread, in turn with the requests;
  // meanwhile the hello is being checked.
  conn->checking = true;
  onCentralFile([this, socket, conn, request] {
    QString version, failure;
    try {
      version = m_service.dataVersion();
    } catch (...) {
      failure = caught("a hello");
    }
    return [this, socket, weak = std::weak_ptr<Connection>(conn), request, version, failure] {
      versionRead(socket, weak, request, version, failure);
    };
  });
}

void LinkServer::versionRead(QWebSocket* socket, const std::weak_ptr<Connection>& weak, const QJsonObject& request,
                             const QString& version, const QString& failure) try {
  const auto conn = weak.lock();
  if (!conn || m_connections.value(socket) != conn || conn->refused) return;  // it has ended, or is ending
  conn->checking = false;
  const QJsonValue seq = request.value(QStringLiteral("seq"));
  const QString login = request.value(QStringLiteral("login")).toString();
  if (!failure.isEmpty()) {
    refuse(socket, weak, seq, failure);
  } else if (!LinkService::compatibleVersion(request.value(QStringLiteral("version")).toString(), version)) {
    answerHello(socket, *conn, seq, login, QStringLiteral("version"), version);
  } else if (tokenValid(login, request.value(QStringLiteral("token")).toString())) {
    conn->userHash = m_users.check(login).hash;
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
} catch (...) {
  refuse(socket, weak, request.value(QStringLiteral("seq")), caught("a hello"));
}

void LinkServer::takeTurns() try {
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
} catch (...) {
  // The hellos still waiting have their turn at the next hello or answer, or end with their
  // connection's time.
  caught("the turns of the password checks");
}

void LinkServer::checkPassword(QWebSocket* socket, const std::shared_ptr<Connection>& conn,
                               const QJsonObject& request) try {
  conn->checking = true;
  failAt(m_service, "throw_password");
  const QString login = request.value(QStringLiteral("login")).toString();
  const UserFile::Check check = m_users.check(login);
  conn->userHash = check.hash;
  const QString password = request.value(QStringLiteral("password")).toString();
  const int priority = m_throttle.suspect(conn->address, login, m_clock.elapsed()) ? 0 : 1;
  const bool fails = m_service.failsOnce(QLatin1String("throw_hash"));
  m_hashing.start(
      [this, socket, weak = std::weak_ptr<Connection>(conn), address = conn->address, request, check, password, fails] {
        bool matches = false;
        QString refusal;
        try {
          if (fails) throw std::runtime_error("the test failure point throw_hash");
          matches = check.matches(password);
        } catch (...) {
          refusal = caught("the hash of a password");
        }
        QMetaObject::invokeMethod(
            this,
            [this, socket, weak, address, request, matches, refusal] {
              passwordChecked(socket, weak, address, request, matches, refusal);
            },
            Qt::QueuedConnection);
      },
      priority);
} catch (...) {
  const QString refusal = caught("the check of a password");
  // The check did not start: its turn is over, and no failure of the hello.
  m_throttle.answered(conn->address, request.value(QStringLiteral("login")).toString(), true, m_clock.elapsed());
  refuse(socket, conn, request.value(QStringLiteral("seq")), refusal);
}

// The answer of a password check: the check's turn is over (a failure of the server is no
// failed hello), and the hello is answered, or refused with the failure.
void LinkServer::passwordChecked(QWebSocket* socket, const std::weak_ptr<Connection>& weak, const QHostAddress& address,
                                 const QJsonObject& request, bool matches, const QString& failure) try {
  const QString login = request.value(QStringLiteral("login")).toString();
  m_throttle.answered(address, login, matches || !failure.isEmpty(), m_clock.elapsed());
  takeTurns();  // a failure may change whose turn comes first
  failAt(m_service, "throw_checked");
  if (!failure.isEmpty()) {
    refuse(socket, weak, request.value(QStringLiteral("seq")), failure);
    return;
  }
  const auto conn = weak.lock();
  if (!conn || m_connections.value(socket) != conn) return;
  conn->checking = false;
  if (!matches) qCInfo(lcServer) << "refused login" << login.left(30) << "from" << conn->address.toString();
  answerHello(socket, *conn, request.value(QStringLiteral("seq")), login, matches ? QString() : QStringLiteral("auth"));
} catch (...) {
  refuse(socket, weak, request.value(QStringLiteral("seq")), caught("the answer to a checked password"));
}

void LinkServer::refuse(QWebSocket* socket, const std::weak_ptr<Connection>& weak, const QJsonValue& seq,
                        const QString& refusal) noexcept {
  try {
    const auto conn = weak.lock();
    if (!conn || m_connections.value(socket) != conn || conn->refused) return;
    if (conn->greeted) {
      socket->sendTextMessage(compact({{QStringLiteral("ok"), false},
                                       {QStringLiteral("error"), refusal},
                                       {QStringLiteral("message"), QStringLiteral("the server failed; see its log")},
                                       {QStringLiteral("seq"), seq}}));
      return;
    }
    conn->checking = false;
    answerHello(socket, *conn, seq, QString(), refusal);
  } catch (...) {
    caught("the answer to a failure");
    drop(socket);
  }
}

// Answers a hello: welcomed when refusal is empty and the login may have one more connection
// signed in, else refused, after which the connection ends once the answer has left.
void LinkServer::answerHello(QWebSocket* socket, Connection& conn, const QJsonValue& seq, const QString& login,
                             QString refusal, const QString& dataVersion) {
  // The user's line changed while the password was checked against it.
  if (refusal.isEmpty() && !m_users.stands(login, conn.userHash)) refusal = QStringLiteral("auth");
  if (refusal.isEmpty() && !m_bounds.signIn(ConnectionBounds::Key(socket), login)) {
    // Counted, not logged one by one: a user's flood would fill the log.
    if (m_refusedSignedIn++ % 100 == 0)
      qCWarning(lcServer) << "a hello of" << login.left(30) << "from" << conn.address.toString()
                          << "refused: signed-in connections of the login" << m_bounds.signedIn(login) << "of"
                          << ConnectionBounds::MaxSignedInPerLogin << ", in all" << m_bounds.signedInTotal() << "of"
                          << m_bounds.signedInBound() << "; refused so far:" << m_refusedSignedIn;
    refusal = QStringLiteral("limit");
  }
  QJsonObject reply;
  if (refusal.isEmpty()) {
    conn.greeted = true;
    conn.session.login = login;
    reply = {{QStringLiteral("ok"), true},
             {QStringLiteral("login"), login},
             {QStringLiteral("token"), issueToken(login, conn.userHash)}};
  } else {
    reply = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), refusal}};
    if (refusal == QLatin1String("version")) reply.insert(QStringLiteral("version"), dataVersion);
  }
  reply.insert(QStringLiteral("seq"), seq);
  conn.refused = !conn.greeted;
  socket->sendTextMessage(compact(reply));
  if (!conn.greeted) socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

}  // namespace izorv::server
