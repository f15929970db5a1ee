// The common run of a report command on a copy of the data file: the right first, the
// row sets open while the window is shown and closed after it, a failure told and nothing
// shown, and the device read from the list's current row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "app/reports/ReportRun.h"
#include "app/reports/frmReport.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;

namespace {

class FakeList : public IReportList {
 public:
  long rows = 1;
  QHash<QString, vb::Variant> current;
  SqlCondition where;
  long Rows() const override { return rows; }
  vb::Variant Field(const QString& name) const override { return current.value(name.toLower()); }
  SqlCondition cWhere() const override { return where; }
};

std::shared_ptr<const report::ReportDefinition> deviceSheet() {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = QStringLiteral("Evidenční list zařízení.");
  d->tables = {QStringLiteral("Zarizeni"), QStringLiteral("Vyrobce")};
  d->detail.height = 600;
  d->detail.add(report::ReportItem::field({0, 0, 5000, 300}, "Zarizeni.Nazev"))
      .add(report::ReportItem::field({0, 300, 5000, 300}, "Vyrobce.Nazev"));
  return d;
}

class ReportRunTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Sekce,Nazev,Vyrobce) VALUES(7,0,'Monitor vitálních funkcí',NULL)"),
              SQLITE_OK);
    db::DbGateway::Connections().clear();
    db::DbGateway::Connections().Add(m_path);
    oPristupy = std::make_unique<Pristupy>();
    oPristupy->setLogin(QStringLiteral("jan"));
    list.current.insert("id", vb::Variant(int32_t(7)));
  }
  void TearDown() override {
    oPristupy.reset();
    db::DbGateway::Connections().clear();
    DataFileCopy::TearDown();
  }

  // The device sheet: the device of the list's current row and its manufacturer.
  bool runSheet() {
    return RunReport(Pristupy::SesEvid, [this](ReportRun& run) -> std::shared_ptr<report::Report> {
      long id = 0, maker = 0;
      if (!ListNumber(list, "Id", id) || !ListNumber(list, "Vyrobce", maker)) return nullptr;
      auto device = run.open("SELECT * FROM Zarizeni WHERE id = " + QString::number(id));
      opened = {device};
      auto manufacturer =
          run.open(statement2.isEmpty() ? "SELECT * FROM C_Organ WHERE Id = " + QString::number(maker) : statement2);
      opened << manufacturer;
      auto r = std::make_shared<report::Report>(deviceSheet());
      r->setDataSource(1, device);
      r->setDataSource(2, manufacturer);
      return r;
    });
  }

  // While the next modal window is shown: notes what it shows and whether the row sets
  // are still open, then closes it.
  void closeWindowWhenShown() {
    QTimer::singleShot(0, [this] {
      auto* w = qobject_cast<frmReport*>(QApplication::activeModalWidget());
      if (!w) return;
      ++windowsShown;
      for (const auto& p : w->CRViewer1()->document().pages)
        for (const auto& i : p.items) shownTexts << i.text;
      for (const auto& rows : opened) openWhileShown << (rows->recordset().State() == db::adStateOpen);
      w->accept();
    });
  }

  // Runs the sheet expecting no window and one message box; returns that box.
  ui::MsgBoxRecord runWithoutWindow() {
    ui::MsgBoxScript boxes{ui::vbOK};
    closeWindowWhenShown();
    EXPECT_FALSE(runSheet());
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EXPECT_EQ(windowsShown, 0);
    EXPECT_EQ(boxes.boxes().size(), 1);
    return boxes.boxes().value(0);
  }

  FakeList list;
  QString statement2;
  QList<std::shared_ptr<RecordsetRows>> opened;
  int windowsShown = 0;
  QStringList shownTexts;
  QList<bool> openWhileShown;
};

}  // namespace

TEST_F(ReportRunTest, ShowsTheReportAndClosesTheRowsAfterTheWindow) {
  ui::MsgBoxScript boxes;  // no box may come
  closeWindowWhenShown();
  ASSERT_TRUE(runSheet());
  EXPECT_EQ(windowsShown, 1);
  // A manufacturer that is not there leaves its place empty.
  EXPECT_EQ(shownTexts, QStringList({"Monitor vitálních funkcí"}));
  EXPECT_EQ(openWhileShown, QList<bool>({true, true}));
  for (const auto& rows : opened) EXPECT_EQ(rows->recordset().State(), db::adStateClosed);
  EXPECT_EQ(opened[0]->recordset().CursorType(), db::CursorType::ForwardOnly);
  EXPECT_EQ(opened[0]->recordset().LockType(), db::LockType::ReadOnly);

  // Run again: a new report from fresh row sets.
  const auto first = opened;
  closeWindowWhenShown();
  ASSERT_TRUE(runSheet());
  EXPECT_EQ(windowsShown, 2);
  EXPECT_NE(opened[0], first[0]);
}

TEST_F(ReportRunTest, RefusedRightShowsOnlyTheRefusal) {
  ASSERT_EQ(exec("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES('SesEvid','jan',0)"), SQLITE_OK);
  EXPECT_EQ(runWithoutWindow().prompt, Pristupy::RefusalMessage());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ReportRunTest, FailedStatementIsToldAndNothingShown) {
  statement2 = QStringLiteral("SELECT * FROM C_Neni");
  const ui::MsgBoxRecord box = runWithoutWindow();
  EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("Sestavu se nepodařilo připravit:"))) << box.prompt.toStdString();
  EXPECT_EQ(box.icon, ui::vbCritical);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0]->recordset().State(), db::adStateClosed) << "what was opened before is closed";
}

TEST_F(ReportRunTest, TheListsSelectionIsBoundNotSpliced) {
  ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Sekce,Nazev) VALUES(8,0,'Odsávačka O''Brien'),(9,0,'Lůžko')"), SQLITE_OK);
  const auto names = [this] {
    ReportRun run;
    auto rows = run.open(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Sekce = 0"), list.cWhere());
    QStringList out;
    while (rows->next()) out << rows->value(0).toString();
    out.sort();
    return out;
  };
  EXPECT_EQ(names(), QStringList({"Lůžko", "Monitor vitálních funkcí", "Odsávačka O'Brien"})) << "no selection";
  // A value with a quote and one that would widen the condition are matched as values only.
  list.where = {QStringLiteral(" AND Zarizeni.Nazev = ?"), {vb::Variant(QStringLiteral("Odsávačka O'Brien"))}};
  EXPECT_EQ(names(), QStringList({"Odsávačka O'Brien"}));
  list.where = {QStringLiteral(" AND Zarizeni.Nazev = ? AND Zarizeni.Id > ?"),
                {vb::Variant(QStringLiteral("x' OR 1=1 --")), vb::Variant(int32_t(0))}};
  EXPECT_TRUE(names().isEmpty());
}

TEST(ReportListNumber, ReadsTheCurrentRowThroughItsText) {
  FakeList list;
  struct Case {
    vb::Variant value;
    bool ok;
    long number;
  };
  const Case cases[] = {
      {vb::Variant(int32_t(12)), true, 12},
      {vb::Variant(12.0), true, 12},
      {vb::Variant(QStringLiteral(" 5 ")), true, 5},
      {vb::Variant(), true, 0},
      {vb::Variant::Null(), true, 0},
      {vb::Variant(QStringLiteral("")), true, 0},
      {vb::Variant(QStringLiteral("5 OR 1=1")), false, 0},
      {vb::Variant(2.5), false, 0},
  };
  for (const Case& c : cases) {
    list.current.insert("id", c.value);
    long n = -1;
    EXPECT_EQ(ListNumber(list, "Id", n), c.ok) << c.value.toString().toStdString();
    if (c.ok) {
      EXPECT_EQ(n, c.number);
    }
  }
  list.rows = 0;
  long n = -1;
  EXPECT_FALSE(ListNumber(list, "Id", n)) << "no current row";
}
