#pragma once
// The common run of a report command: the command's right, its row sets, the filled
// report shown in frmReport, the row sets closed after the window.
//
//   RunReport(Pristupy::SesEvid, [&](ReportRun& run) {
//     long id = 0;
//     if (!ListNumber(list, "Id", id)) return std::shared_ptr<report::Report>();
//     auto rs = run.open("SELECT * FROM Zarizeni WHERE id = " + QString::number(id));
//     auto r = std::make_shared<report::Report>(crpKarta());
//     r->setDataSource(1, rs);
//     return r;
//   });
//
// Row sets are read forward only and read-only on the gateway's main connection, owned by
// the run and closed in the order they were opened once the window has been closed.
// Nothing is written and no lock is taken.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "app/core/SqlCondition.h"
#include "platform/db/RecordsetOptions.h"
#include "platform/report/RowSource.h"
#include "platform/vbrt/Variant.h"

namespace db {
class Recordset;
}
namespace report {
class Report;
}

namespace izorv {

// What the report commands read of the device list (frmPrehled): its rows, the current
// row and the selection. The device list installs one; tests give a fake.
class IReportList {
 public:
  virtual ~IReportList() = default;
  // The number of rows the list holds.
  virtual long Rows() const = 0;
  // A field of the current row; Empty when there is no current row or no such field.
  virtual vb::Variant Field(const QString& name) const = 0;
  // The list's selection (" AND ..." conditions with their bound values), empty for the
  // whole section.
  virtual SqlCondition cWhere() const = 0;
};

// A recordset read as report rows: forward from its current row.
class RecordsetRows : public report::RowSource {
 public:
  explicit RecordsetRows(std::shared_ptr<db::Recordset> rs);
  QStringList columns() const override;
  bool next() override;
  vb::Variant value(int column) const override;
  db::Recordset& recordset() const { return *m_rs; }

 private:
  std::shared_ptr<db::Recordset> m_rs;
  bool m_started = false;
};

class ReportRun {
 public:
  ReportRun();
  ~ReportRun();  // closes what is still open
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  // Opens a statement (forward only, read-only, on the client, no row limit) on the main
  // connection and keeps it until close(). Gateway errors reach the caller.
  std::shared_ptr<RecordsetRows> open(const QString& sql);
  // The same with other recordset options (the row count of a command that picks its
  // definition by it).
  std::shared_ptr<RecordsetRows> open(const QString& sql, db::CursorType cursorType, db::LockType lockType,
                                      db::CursorLocation cursorLocation);
  // The statement sql followed by the condition's text, its values bound to the condition's
  // placeholders (the device list's selection: open(select, list.cWhere())).
  std::shared_ptr<RecordsetRows> open(const QString& sql, const SqlCondition& condition);
  // Closes the row sets in the order they were opened.
  void close();
  int openCount() const { return int(m_opened.size()); }

 private:
  std::shared_ptr<RecordsetRows> keep(std::shared_ptr<db::Recordset> rs);
  QList<std::shared_ptr<RecordsetRows>> m_opened;
};

// The check of a command's right: true when granted; otherwise it has told the user.
// By default the logged-in user's rights object; tests may replace it.
using RightCheck = std::function<bool(int right)>;
RightCheck& reportRightCheck();

// The whole run: the right; fill opens the row sets through the run and returns the
// filled report (nullptr: nothing to show, no message); the report shown in frmReport
// modally; the row sets closed. A failure while opening or filling is told in a Czech
// message, closes what was opened and shows no window. True when the window was shown.
bool RunReport(int right, const std::function<std::shared_ptr<report::Report>(ReportRun&)>& fill);

// A number from a field of the list's current row, read through its text: 0 for an empty
// field (Empty, Null, blank). False when the list has no current row or the field is not
// a number.
bool ListNumber(const IReportList& list, const QString& field, long& value);

}  // namespace izorv
