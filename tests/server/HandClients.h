#pragma once
// Clients of the server written by hand, that bind to a chosen loopback address (127.0.0.x)
// as different machines: silent TCP connections, and one hello over a WebSocket.
#include "tests/server/LinkFixture.h"

#include "platform/net/LinkProtocol.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <vector>

namespace linktest {

// Silent TCP connections to the server from one loopback address. Each one the server ends
// is opened again a moment later (a fifth of a second), as a port scanner or a broken client
// would.
class SilentConnections {
 public:
  SilentConnections(quint16 port, const QHostAddress& from, int count) : m_port(port), m_from(from) {
    for (int i = 0; i < count; ++i) {
      auto socket = std::make_unique<QTcpSocket>();
      QTcpSocket* s = socket.get();
      auto held = std::make_shared<QElapsedTimer>();
      QObject::connect(s, &QTcpSocket::connected, s, [this, held] {
        ++m_connects;
        held->start();
      });
      QObject::connect(s, &QTcpSocket::disconnected, s, [this, s, held] {
        ++(held->elapsed() >= net::LinkHelloTimeoutMs / 2 ? m_endedInTime : m_endedAtOnce);
        QTimer::singleShot(kRenewMs, s, [this, s] { open(s); });
      });
      QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, s](QAbstractSocket::SocketError) {
        if (s->state() == QAbstractSocket::UnconnectedState) QTimer::singleShot(kRenewMs, s, [this, s] { open(s); });
      });
      m_sockets.push_back(std::move(socket));
      open(s);
    }
  }
  ~SilentConnections() { close(); }

  int connected() const {
    int n = 0;
    for (const auto& s : m_sockets) n += s->state() == QAbstractSocket::ConnectedState;
    return n;
  }
  // Connections made so far, and those the server ended after holding them for a while
  // (its time for an introduction) or at once.
  int connects() const { return m_connects; }
  int endedInTime() const { return m_endedInTime; }
  int endedAtOnce() const { return m_endedAtOnce; }

  void close() {
    for (auto& s : m_sockets) {
      s->disconnect();
      s->abort();
    }
    m_sockets.clear();
  }

 private:
  static constexpr int kRenewMs = 200;

  void open(QTcpSocket* s) {
    if (s->state() != QAbstractSocket::UnconnectedState) return;
    s->bind(m_from);
    s->connectToHost(QHostAddress::LocalHost, m_port);
  }

  quint16 m_port;
  QHostAddress m_from;
  std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
  int m_connects = 0;
  int m_endedInTime = 0;
  int m_endedAtOnce = 0;
};

// One hello to the server from a chosen loopback address (a WebSocket client cannot choose
// its own, so the upgrade and the one masked frame are written here by hand). It is done
// when the server has answered and ended the connection, or ended it without an answer.
class HandHello {
 public:
  // With hold, the hello waits after the upgrade until sayHello().
  HandHello(quint16 port, const QHostAddress& from, const QString& login, const QString& password,
            const QString& version, bool hold = false)
      : m_hold(hold) {
    m_message = QJsonDocument(QJsonObject{{QStringLiteral("seq"), 1},
                                          {QStringLiteral("op"), net::op::Hello},
                                          {QStringLiteral("protocol"), net::LinkProtocolVersion},
                                          {QStringLiteral("version"), version},
                                          {QStringLiteral("login"), login},
                                          {QStringLiteral("password"), password}})
                    .toJson(QJsonDocument::Compact);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket.setSslConfiguration(tls);
    QObject::connect(&m_socket, &QSslSocket::encrypted, &m_socket, [this, port] {
      m_socket.write(QStringLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Key: aXpvcnYtdGVzdC1rZXkxMg==\r\n"
                                    "Sec-WebSocket-Version: 13\r\n\r\n")
                         .arg(port)
                         .toLatin1());
    });
    QObject::connect(&m_socket, &QSslSocket::readyRead, &m_socket, [this] { read(); });
    QObject::connect(&m_socket, &QSslSocket::disconnected, &m_socket, [this] { m_ended = true; });
    QObject::connect(&m_socket, &QSslSocket::errorOccurred, &m_socket, [this](QAbstractSocket::SocketError) {
      if (m_socket.state() == QAbstractSocket::UnconnectedState) m_ended = true;
    });
    m_socket.bind(from);
    m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
  }

  bool done() const { return m_ended; }
  // The upgrade has been answered (and the hello sent unless held).
  bool upgraded() const { return m_upgraded; }
  void sayHello() {
    m_hold = false;
    if (m_upgraded && !m_sent.isValid()) send();
  }
  // The server's answer (its first text message); empty when none came.
  QJsonObject answer() const { return m_answer; }
  // From the hello's leaving to its answer, in milliseconds; -1 without an answer.
  qint64 answerMs() const { return m_answerMs; }

 private:
  void read() {
    m_in += m_socket.readAll();
    if (!m_upgraded) {
      const qsizetype end = m_in.indexOf("\r\n\r\n");
      if (end < 0) return;
      m_upgraded = m_in.startsWith("HTTP/1.1 101");
      m_in.remove(0, end + 4);
      if (!m_upgraded) return;
      if (!m_hold) send();
    }
    // The first frame from the server: unmasked, its length in 7 or 16 bits.
    if (m_answerMs >= 0 || m_in.size() < 2) return;
    qsizetype length = quint8(m_in[1]) & 0x7f, header = 2;
    if (length == 126) {
      if (m_in.size() < 4) return;
      length = (quint8(m_in[2]) << 8) | quint8(m_in[3]);
      header = 4;
    }
    if (m_in.size() < header + length) return;
    if ((quint8(m_in[0]) & 0x0f) == 1) m_answer = QJsonDocument::fromJson(m_in.mid(header, length)).object();
    m_answerMs = m_sent.elapsed();
  }

  void send() {
    sendText(m_message);
    m_sent.start();
  }

  void sendText(const QByteArray& text) {
    QByteArray frame;
    frame.append(char(0x81));
    if (text.size() < 126) {
      frame.append(char(0x80 | text.size()));
    } else {
      frame.append(char(0x80 | 126));
      frame.append(char(text.size() >> 8));
      frame.append(char(text.size() & 0xff));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (qsizetype i = 0; i < text.size(); ++i) frame.append(char(text[i] ^ mask[i % 4]));
    m_socket.write(frame);
  }

  QSslSocket m_socket;
  QByteArray m_message;
  bool m_hold = false;
  QByteArray m_in;
  bool m_upgraded = false;
  bool m_ended = false;
  QElapsedTimer m_sent;
  QJsonObject m_answer;
  qint64 m_answerMs = -1;
};

// Hellos of one login on so many connections at once from one machine, each with its answer
// or its end (within half a minute).
inline std::vector<std::unique_ptr<HandHello>> helloOn(int connections, quint16 port, const QHostAddress& machine,
                                                       const QString& login, const QString& password,
                                                       const QString& version) {
  std::vector<std::unique_ptr<HandHello>> hellos;
  for (int i = 0; i < connections; ++i)
    hellos.push_back(std::make_unique<HandHello>(port, machine, login, password, version));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return std::all_of(hellos.begin(), hellos.end(), [](const auto& h) { return h->answerMs() >= 0 || h->done(); });
      },
      30000));
  return hellos;
}

// Each hello's answer, "ok" or its refusal, one after the other.
inline std::string answersOf(const std::vector<std::unique_ptr<HandHello>>& hellos) {
  QStringList a;
  for (const auto& h : hellos)
    a << (h->answer().value(QStringLiteral("ok")).toBool() ? QStringLiteral("ok")
                                                           : h->answer().value(QStringLiteral("error")).toString());
  return a.join(QLatin1Char(' ')).toStdString();
}

// The same answer so many times, as answersOf() writes them.
inline std::string answersOf(int n, const char* answer) {
  return QStringList(n, QString::fromLatin1(answer)).join(QLatin1Char(' ')).toStdString();
}

}  // namespace linktest
