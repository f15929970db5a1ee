#pragma once
// The messages of the link between a remote workstation and the central server: one JSON
// object per WebSocket text message, over TLS. A request carries "seq" (a number the client
// chooses) and "op"; its reply carries the same "seq" and "ok" (false with "error", a short
// code, and "message", a text for the log). Nothing but typed values ever travels: no SQL.
//
// A page of a snapshot is answered by one binary message instead: the magic "IZP1", the
// request's seq (8 bytes, little-endian), then the page itself (app/core/LinkPage.h).

#include <QByteArray>
#include <QLatin1String>
#include <QtGlobal>

#include <cstring>

namespace net {

// Raised whenever a message changes its meaning; the server refuses any other.
inline constexpr int LinkProtocolVersion = 2;
// The largest message either side accepts (a snapshot chunk stays well below it).
inline constexpr qint64 LinkMaxMessageBytes = 16 * 1024 * 1024;
// How long a request may wait for its reply before it counts as failed.
inline constexpr int LinkDefaultTimeoutMs = 30000;
// How long a connection may stay without a completed hello.
inline constexpr int LinkHelloTimeoutMs = 10000;

// The head of a binary reply: the magic and the seq of the request it answers.
inline constexpr char LinkBinaryMagic[4] = {'I', 'Z', 'P', '1'};
inline constexpr int LinkBinaryHeadBytes = 12;

inline void writeBinaryHead(QByteArray& out, qint64 seq) {
  out.append(LinkBinaryMagic, 4);
  const quint64 v = quint64(seq);
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = char((v >> (8 * i)) & 0xff);
  out.append(bytes, 8);
}

// The seq of a binary reply; false when the message does not start with the head.
inline bool readBinaryHead(const QByteArray& in, qint64& seq) {
  if (in.size() < LinkBinaryHeadBytes || std::memcmp(in.constData(), LinkBinaryMagic, 4) != 0) return false;
  quint64 v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | quint8(in[4 + i]);
  seq = qint64(v);
  return true;
}

namespace op {
inline constexpr QLatin1String Hello{"hello"};
inline constexpr QLatin1String Checkout{"checkout"};
inline constexpr QLatin1String Release{"release"};
inline constexpr QLatin1String MarkState{"mark_state"};
inline constexpr QLatin1String CheckinCard{"checkin_card"};
inline constexpr QLatin1String CheckinReport{"checkin_report"};
inline constexpr QLatin1String IssueReportNumber{"issue_report_number"};
inline constexpr QLatin1String SnapshotBegin{"snapshot_begin"};
inline constexpr QLatin1String SnapshotNext{"snapshot_next"};
inline constexpr QLatin1String SnapshotEnd{"snapshot_end"};
}  // namespace op

}  // namespace net
