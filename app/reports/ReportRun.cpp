/*
 * Wraps recordsets as report row sources and runs one report command from start to end. RunReport
 * checks the command's right through the replaceable reportRightCheck and hands a ReportRun to the
 * fill callback. Every recordset the callback opens through the run is kept in the run's list. The
 * filled report is shown modally in frmReport, and only after that window is gone are the kept row
 * sets closed. ListNumber reads an integer from the list's current row through its text.
 */
#include "app/reports/ReportRun.h"

#include <cmath>

#include "app/core/Globals.h"
#include "app/reports/ReportsLog.h"
#include "app/reports/frmReport.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogGuard.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv {

// ----- RecordsetRows ------------------------------------------------------------------------

RecordsetRows::RecordsetRows(std::shared_ptr<db::Recordset> rs) : m_rs(std::move(rs)) {}

// An unopened recordset gives no columns, so the report sees an empty row source rather than an
// error.
QStringList RecordsetRows::columns() const {
  QStringList out;
  if (m_rs->State() != db::adStateOpen) return out;
  for (int i = 0; i < m_rs->fieldCount(); ++i) out << m_rs->fieldInfo(i).name;
  return out;
}

// The first call does not move, so the row the recordset stands on at the start is the first
// report row; each later call moves on unless already at EOF. For two rows: true (row 1), true
// (row 2), false (EOF), and false again on every further call.
bool RecordsetRows::next() {
  if (m_rs->State() != db::adStateOpen) return false;
  if (!m_started) {
    m_started = true;
  } else if (!m_rs->isEOF()) {
    m_rs->MoveNext();
  }
  return !m_rs->isEOF() && !m_rs->isBOF();
}

// Reads the row that next() last reached.
vb::Variant RecordsetRows::value(int column) const { return m_rs->field(column).Value(); }

// ----- ReportRun ----------------------------------------------------------------------------

ReportRun::ReportRun() = default;

// Closes the row sets when a run ends without reaching close(), for example when fill throws past
// RunReport's handler.
ReportRun::~ReportRun() { close(); }

std::shared_ptr<RecordsetRows> ReportRun::open(const QString& sql) {
  return open(sql, db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Client);
}

std::shared_ptr<RecordsetRows> ReportRun::open(const QString& sql, db::CursorType cursorType, db::LockType lockType,
                                               db::CursorLocation cursorLocation) {
  return keep(db::DbGateway::MainConnection()->OpenRecordset(sql, cursorType, lockType, cursorLocation));
}

std::shared_ptr<RecordsetRows> ReportRun::open(const QString& sql, const SqlCondition& condition) {
  // The condition's text is appended straight after the statement, so sql must end where its " AND
  // ..." can follow; its values are bound to the placeholders in order.
  return keep(db::DbGateway::MainConnection()->OpenRecordset(sql + condition.sql, condition.values,
                                                             db::CursorType::ForwardOnly, db::LockType::ReadOnly,
                                                             db::CursorLocation::Client));
}

// Every opened row set goes through here so that close() finds it, in opening order.
std::shared_ptr<RecordsetRows> ReportRun::keep(std::shared_ptr<db::Recordset> rs) {
  auto rows = std::make_shared<RecordsetRows>(std::move(rs));
  m_opened << rows;
  return rows;
}

// A Close that throws is logged and the remaining row sets are still closed; clearing the list
// makes a second call, such as the destructor's after an explicit close, do nothing.
void ReportRun::close() {
  for (const auto& rows : m_opened) {
    try {
      rows->recordset().Close();
    } catch (const std::exception& e) {
      qCWarning(lcReports) << "A report's row set could not be closed:" << vb::describe(e);
    }
  }
  m_opened.clear();
}

RightCheck& reportRightCheck() {
  // The default check refuses, with a log entry, while no user is logged in; tests assign another
  // function through the returned reference.
  static RightCheck check = [](int right) {
    if (!oPristupy) {
      qCWarning(lcReports) << "A report command ran without a logged-in user; refused.";
      return false;
    }
    return oPristupy->IsEnable(right);
  };
  return check;
}

bool RunReport(int right, const std::function<std::shared_ptr<report::Report>(ReportRun&)>& fill) {
  if (!reportRightCheck()(right)) return false;
  ReportRun run;
  std::shared_ptr<report::Report> filled;
  try {
    // The hourglass lives only while fill runs, so it is gone before the error message or the
    // preview window appears.
    ui::Hourglass hourglass;
    filled = fill(run);
  } catch (const std::exception& e) {
    qCWarning(lcReports) << "A report could not be filled:" << vb::describe(e);
    // The row sets are closed before the message, so nothing stays open while the user reads it.
    run.close();
    // A runtime error has its own description; any other exception shows its what() text read as
    // local 8-bit.
    const auto* re = dynamic_cast<const vb::RuntimeError*>(&e);
    ui::MsgBox(QStringLiteral("Sestavu se nepodařilo připravit:\r\n") +
                   (re ? re->description() : QString::fromLocal8Bit(e.what())),
               ui::vbCritical, QStringLiteral("Sestavy"));
    return false;
  }
  // A null report means nothing to show: no window and no message, and the run's destructor closes
  // what fill opened.
  if (!filled) return false;
  {
    // The window lives in its own block, so the viewer is destroyed before the row sets it read
    // are closed.
    frmReport window(ui::detail::dialogParent());
    window.Report = filled;
    window.ShowModal();
  }
  run.close();
  return true;
}

bool ListNumber(const IReportList& list, const QString& field, long& value) {
  // Set first, so every false or empty result leaves 0 behind.
  value = 0;
  if (list.Rows() < 1) return false;
  QString text;
  try {
    const vb::Variant v = list.Field(field);
    // Empty or Null counts as an empty field: success with 0.
    if (v.isEmpty() || v.isNull()) return true;
    text = v.toString().trimmed();
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcReports) << "A field of the device list has no text:" << field << vb::describe(e);
    return false;
  }
  if (text.isEmpty()) return true;
  bool ok = false;
  // A decimal comma is read as a point: "12,0" gives 12, "12,5" is refused as not whole, and
  // "3000000000" is refused as beyond the bound, which keeps both ends at 2147483647 in size.
  const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
  value = long(d);
  return true;
}

}  // namespace izorv
