#pragma once
// The messages of the link between a remote workstation and the central server: one JSON
// object per WebSocket text message, over TLS. A request carries "seq" (a number the client
// chooses) and "op"; its reply carries the same "seq" and "ok" (false with "error", a short
// code, and "message", a text for the log). Nothing but typed values ever travels: no SQL.

#include <QLatin1String>
#include <QtGlobal>

namespace net {

// Raised whenever a message changes its meaning; the server refuses any other.
inline constexpr int LinkProtocolVersion = 1;
// The largest message either side accepts (a snapshot chunk stays well below it).
inline constexpr qint64 LinkMaxMessageBytes = 16 * 1024 * 1024;
// How long a request may wait for its reply before it counts as failed.
inline constexpr int LinkDefaultTimeoutMs = 30000;
// How long a connection may stay without a completed hello.
inline constexpr int LinkHelloTimeoutMs = 10000;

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
