#pragma once
// The workstation's end of the server link: a WebSocket over TLS to the central server,
// one JSON request at a time, each waited for with a time-out. The server's certificate is
// checked against the system's certificate store, or, where a certificate is pinned, the
// server must present exactly that certificate.
//
// While a request waits, pending window events run (the waiting window keeps painting) and
// the wait callback is called a few times a second. A request fails (no reply) when the
// time-out passes, the connection drops, the reply is too large or is no JSON object of
// this request; the failure is logged and lastError() tells it. A reply may also be a
// snapshot's page: its text is kept as it came, for the page's own reader (LinkPage.h).

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QWebSocket;

namespace net {

// A reply: a JSON object, or a page's message (UTF-8) as it came.
struct LinkReply {
  QJsonObject json;
  QByteArray page;
  bool isPage() const { return !page.isEmpty(); }
};

struct LinkEndpoint {
  QString host;
  quint16 port = 0;
  // A PEM file with the server's certificate; empty to trust the system's store.
  QString pinnedCertificateFile;
  int timeoutMs = 0;  // 0: LinkDefaultTimeoutMs
};

class LinkClient : public QObject {
  Q_OBJECT
 public:
  LinkClient();
  ~LinkClient() override;

  // Called on every pass of a wait (the moving dots).
  void setWaitCallback(std::function<void()> callback) { m_onWait = std::move(callback); }

  // Opens the connection (TLS handshake and WebSocket upgrade) within the time-out.
  bool open(const LinkEndpoint& endpoint);
  bool isOpen() const;
  // Closes the connection; the server rolls back whatever this connection left open.
  void close();

  // Sends one request and waits for its reply. No value when the request failed.
  std::optional<QJsonObject> request(QJsonObject message);
  // The same in two steps, so that the next request can be on its way while the caller
  // works on a reply: post gives the request's number (0 when it could not be sent), await
  // waits for that request's reply.
  qint64 post(QJsonObject message);
  std::optional<QJsonObject> await(qint64 seq);
  // The same for a request that may be answered with a page.
  std::optional<LinkReply> awaitReply(qint64 seq);

  QString lastError() const { return m_lastError; }

 private:
  bool waitFor(const std::function<bool()>& done);
  void fail(const QString& why);
  void wake();
  QByteArray utf8Of(const QString& text);

  std::unique_ptr<QWebSocket> m_socket;
  QEventLoop* m_loop = nullptr;
  std::function<void()> m_onWait;
  QSslCertificate m_pinned;
  int m_timeoutMs = 0;
  qint64 m_nextId = 1;
  QSet<qint64> m_pending;
  QHash<qint64, LinkReply> m_replies;
  QList<QByteArray> m_rooms;  // the memory of the last messages, for the next ones
  bool m_broken = false;
  QString m_lastError;
};

}  // namespace net
