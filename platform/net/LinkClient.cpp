#include "platform/net/LinkClient.h"

#include "platform/net/LinkProtocol.h"
#include "platform/net/NetLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <memory>

namespace net {

LinkClient::LinkClient() = default;

LinkClient::~LinkClient() { close(); }

void LinkClient::wake() {
  if (m_loop) m_loop->quit();
}

void LinkClient::fail(const QString& why) {
  m_lastError = why;
  qCWarning(lcNet) << "server link:" << why;
}

bool LinkClient::isOpen() const {
  return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && !m_broken;
}

// Runs pending events until done() or the time-out; false on the time-out or a broken
// connection.
bool LinkClient::waitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  m_loop = &loop;
  struct Reset {
    QEventLoop*& ref;
    ~Reset() { ref = nullptr; }
  } reset{m_loop};
  QTimer tick;
  tick.setInterval(80);
  QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
  tick.start();
  while (!done()) {
    if (m_broken) return false;
    if (clock.elapsed() > m_timeoutMs) {
      fail(QStringLiteral("no answer within %1 ms").arg(m_timeoutMs));
      return false;
    }
    if (m_onWait) m_onWait();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  return true;
}

bool LinkClient::open(const LinkEndpoint& endpoint) {
  close();
  m_lastError.clear();
  m_broken = false;
  m_pending.clear();
  m_replies.clear();
  m_rooms.clear();
  m_timeoutMs = endpoint.timeoutMs > 0 ? endpoint.timeoutMs : LinkDefaultTimeoutMs;
  if (endpoint.host.trimmed().isEmpty() || endpoint.port == 0) {
    fail(QStringLiteral("no server address or port is set"));
    return false;
  }
  m_pinned = QSslCertificate();
  if (!endpoint.pinnedCertificateFile.isEmpty()) {
    QFile file(endpoint.pinnedCertificateFile);
    if (!file.open(QIODevice::ReadOnly)) {
      fail(QStringLiteral("the server certificate %1 cannot be read").arg(endpoint.pinnedCertificateFile));
      return false;
    }
    const QList<QSslCertificate> certs = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certs.isEmpty()) {
      fail(QStringLiteral("the server certificate %1 holds no certificate").arg(endpoint.pinnedCertificateFile));
      return false;
    }
    m_pinned = certs.first();
  }

  m_socket = std::make_unique<QWebSocket>();
  m_socket->setMaxAllowedIncomingMessageSize(quint64(LinkMaxMessageBytes));
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  m_socket->setSslConfiguration(tls);
  QWebSocket* socket = m_socket.get();
  // Whether the server's certificate was refused here: the error that then ends the
  // connection names the certificate's first fault, which may be one forgiven here (the host
  // name), and the reason that refused it stays the one logged and told.
  const auto refused = std::make_shared<bool>(false);
  connect(socket, &QWebSocket::sslErrors, this, [this, socket, refused](const QList<QSslError>& errors) {
    // A pinned certificate stands in for the certificate authority and the host name: when
    // the server shows exactly the pinned certificate, that it is self-signed and names
    // another host is forgiven. Nothing else is: a pinned certificate that has expired or
    // is not yet valid is refused like any other.
    const bool pinned = !m_pinned.isNull() && socket->sslConfiguration().peerCertificate() == m_pinned;
    QStringList texts;
    for (const QSslError& e : errors) {
      const bool forgiven =
          pinned && (e.error() == QSslError::HostNameMismatch || e.error() == QSslError::SelfSignedCertificate ||
                     e.error() == QSslError::SelfSignedCertificateInChain);
      if (!forgiven) texts << e.errorString();
    }
    if (texts.isEmpty()) {
      socket->ignoreSslErrors(errors);
      return;
    }
    *refused = true;
    fail(QStringLiteral("the server's certificate is refused: ") + texts.join(QStringLiteral("; ")));
  });
  connect(socket, &QWebSocket::connected, this, [this] { wake(); });
  connect(socket, &QWebSocket::disconnected, this, [this] {
    m_broken = true;
    wake();
    if (m_lastError.isEmpty()) m_lastError = QStringLiteral("the connection was closed");
  });
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this, socket, refused](QAbstractSocket::SocketError) {
            m_broken = true;
            wake();
            if (!*refused) fail(socket->errorString());
          });
  connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
    QByteArray utf8 = utf8Of(text);
    // A page is paired by the seq at its start and read later by its own reader; any other
    // reply is read here.
    qint64 seq = -1;
    QJsonObject reply;
    bool page = pageSeq(utf8, seq);
    if (!page) {
      QJsonParseError error{};
      const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
      if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        fail(QStringLiteral("the server sent a message that is no JSON object"));
        m_broken = true;
        wake();
        return;
      }
      reply = doc.object();
      seq = reply.value(QStringLiteral("seq")).toInteger(-1);
      page = reply.contains(QStringLiteral("page"));
      // No page (the end of a snapshot, say): the pages' memory is given back.
      if (!page) m_rooms.clear();
    }
    if (!m_pending.remove(seq)) {
      fail(QStringLiteral("the server sent a reply nobody waits for"));
      m_broken = true;
      wake();
      return;
    }
    if (page)
      m_replies.insert(seq, LinkReply{{}, std::move(utf8)});
    else
      m_replies.insert(seq, LinkReply{reply, {}});
    wake();
  });
  connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray&) {
    fail(QStringLiteral("the server sent a binary message"));
    m_broken = true;
    wake();
  });

  QUrl url;
  url.setScheme(QStringLiteral("wss"));
  url.setHost(endpoint.host.trimmed());
  url.setPort(endpoint.port);
  url.setPath(QStringLiteral("/"));
  socket->open(url);
  if (!waitFor([socket] { return socket->state() == QAbstractSocket::ConnectedState; })) {
    if (m_lastError.isEmpty()) fail(QStringLiteral("the server cannot be reached"));
    m_socket.reset();
    return false;
  }
  return true;
}

void LinkClient::close() {
  m_rooms.clear();
  if (!m_socket) return;
  QWebSocket* socket = m_socket.get();
  socket->disconnect(this);
  if (socket->state() == QAbstractSocket::ConnectedState) {
    socket->close();
    // Give the close frame a moment to leave, without waiting on the server.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  socket->abort();
  m_socket.reset();
}

qint64 LinkClient::post(QJsonObject message) {
  if (!isOpen()) {
    if (m_lastError.isEmpty()) fail(QStringLiteral("not connected"));
    return 0;
  }
  const qint64 seq = m_nextId++;
  message.insert(QStringLiteral("seq"), seq);
  const QByteArray text = QJsonDocument(message).toJson(QJsonDocument::Compact);
  if (text.size() > LinkMaxMessageBytes) {
    fail(QStringLiteral("the request is larger than a message may be"));
    return 0;
  }
  m_pending.insert(seq);
  m_socket->sendTextMessage(QString::fromUtf8(text));
  return seq;
}

// The message's UTF-8 in the room of an earlier one that nobody holds any more: a snapshot's
// pages come one after the other, each as large as the last.
QByteArray LinkClient::utf8Of(const QString& text) {
  QByteArray* room = nullptr;
  for (QByteArray& r : m_rooms)
    if (r.isDetached()) {
      room = &r;
      break;
    }
  if (!room) {
    if (m_rooms.size() >= 3) return text.toUtf8();
    m_rooms.append(QByteArray());
    room = &m_rooms.last();
  }
  QStringEncoder utf8(QStringEncoder::Utf8);
  room->resize(utf8.requiredSpace(text.size()));
  char* end = utf8.appendToBuffer(room->data(), text);
  room->resize(end - room->constData());
  return *room;
}

std::optional<LinkReply> LinkClient::awaitReply(qint64 seq) {
  if (seq == 0) return std::nullopt;
  const bool answered = waitFor([this, seq] { return m_replies.contains(seq); });
  if (!answered) {
    // A late reply must never be taken for another request's: the connection is spent.
    m_broken = true;
    return std::nullopt;
  }
  return m_replies.take(seq);
}

std::optional<QJsonObject> LinkClient::await(qint64 seq) {
  std::optional<LinkReply> reply = awaitReply(seq);
  if (!reply) return std::nullopt;
  if (reply->isPage()) {
    fail(QStringLiteral("the server answered with a page where a message was due"));
    m_broken = true;
    return std::nullopt;
  }
  return std::move(reply->json);
}

std::optional<QJsonObject> LinkClient::request(QJsonObject message) { return await(post(std::move(message))); }

}  // namespace net
