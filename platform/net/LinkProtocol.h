#pragma once
// The messages of the link between a remote workstation and the central server: one JSON
// object per WebSocket text message, over TLS. A request carries "seq" (a number the client
// chooses) and "op"; its reply carries the same "seq" and "ok" (false with "error", a short
// code, and "message", a text for the log). Nothing but typed values ever travels: no SQL.
//
// A page of a snapshot is such a reply too, with the page under "page" (app/core/LinkPage.h);
// the server writes it as {"seq":N,"ok":true,"page":…}, so that the workstation can tell a
// page and its request from the message's first bytes and leave the reading to the page's
// own reader.

#include <QByteArray>
#include <QLatin1String>
#include <QtGlobal>

#include <cstring>

namespace net {

// Raised whenever a message changes its meaning; the server refuses any other.
inline constexpr int LinkProtocolVersion = 3;
// The largest message either side accepts (a snapshot chunk stays well below it).
inline constexpr qint64 LinkMaxMessageBytes = 16 * 1024 * 1024;
// How long a request may wait for its reply before it counts as failed.
inline constexpr int LinkDefaultTimeoutMs = 30000;
// How long a connection may stay without a completed hello.
inline constexpr int LinkHelloTimeoutMs = 10000;

// The start of a page as the server writes it: the seq, then "ok" and "page".
inline constexpr char LinkPageStart[] = "{\"seq\":";
inline constexpr char LinkPageAfterSeq[] = ",\"ok\":true,\"page\":";

// The seq of a message that starts as a page does; false for any other message (which is
// then read as JSON, whatever its order of keys).
inline bool pageSeq(const QByteArray& message, qint64& seq) {
  const qsizetype start = qsizetype(sizeof LinkPageStart - 1);
  const qsizetype after = qsizetype(sizeof LinkPageAfterSeq - 1);
  if (!message.startsWith(LinkPageStart)) return false;
  qsizetype at = start;
  quint64 v = 0;
  while (at < message.size() && at - start < 18 && message[at] >= '0' && message[at] <= '9')
    v = v * 10 + quint64(message[at++] - '0');
  if (at == start || (message[start] == '0' && at - start > 1)) return false;
  if (message.size() - at < after || std::memcmp(message.constData() + at, LinkPageAfterSeq, size_t(after)) != 0)
    return false;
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
