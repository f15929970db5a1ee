// The printed reports and exports of the device register on 100,000 devices with 500,000
// priced maintenance records in 200 cost centres (10 groups), against their bare forms:
//   Costs/Report   the cost report per cost centre: its statement through the gateway, the
//                  report laid out with the real fonts and written as PDF
//   Costs/Bare     the same statement stepped with bare sqlite3, the sums kept by hand and
//                  the same strings painted straight into a QPdfWriter
//   Export/Sheet   the list export of 100,000 rows (seven columns: texts, a date, a price)
//                  through the gateway into an .xlsx in libxlsxwriter's constant-memory mode
//   Export/Bare    the same rows stepped bare and written with libxlsxwriter directly
//   List/Print/n   the printed device list of n rows (five columns) to PDF through QPrinter
// Times are the process's CPU time (every thread, getrusage RUSAGE_SELF). Pairs run
// interleaved; counters: ratio (ours / bare, set on the first pair of each kind), heap_mb
// (heap in use after the run), ms_per_1000_rows for the printed list.
// Run: bench_reports [--benchmark_repetitions=n]

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <map>

#include "app/core/Globals.h"
#include "app/reports/CostReports.h"
#include "app/reports/Exports.h"
#include "app/reports/PrintedList.h"
#include "app/reports/ReportRun.h"
#include "bench/BenchArgs.h"
#include "bench/BenchMeasure.h"
#include "bench/BenchSql.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/TextMeasure.h"
#include "platform/vbrt/Regional.h"

namespace {

// Adds user and system CPU time for every thread of the process. The microsecond parts are added
// before dividing, so carries come out right: 1.600000 s user plus 0.500000 s system gives 1 +
// 1,100,000 / 1e6 = 2.1 s.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
// Uses glibc's uordblks, the bytes in chunks that are currently allocated. Blocks that malloc
// served by mmap are counted in hblkhd instead, so they are not included here.
double heapMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

using bench::exec;

// Builds the shared data set once. It copies the supplied data file into a temporary directory and
// fills it with 100,000 devices, 500,000 maintenance records and 200 cost centres through a bare
// connection. The bare handle stays open for the bare sides, and the path is registered with the
// gateway for the gateway sides.
struct World {
  QTemporaryDir dir;
  QString path;
  sqlite3* bare = nullptr;
  World() {
    path = dir.filePath(QStringLiteral("iZorv.mdb"));
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), path);
    // Makes the copy readable and writable by its owner before the bare connection writes into it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_open(QFile::encodeName(path).constData(), &bare);
    // All three inserts share one transaction, so the 600,000 rows commit once instead of once per
    // statement.
    exec(bare, "BEGIN");
    // Each device i gets centre S + (i % 200) padded to three digits and group G + (i % 200) / 20.
    // This gives 20 centres per group in 10 groups. For example, i = 245 gives S045 in group G02.
    exec(bare,
         "INSERT INTO Zarizeni(Id,Sekce,Nazev,Typ,InvCis,VC,DUdrzby,CenaCelkem,Org,SkupOrg) WITH RECURSIVE c(i) AS "
         "(SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<100000) SELECT i, 1 + i % 10, 'Zařízení ' || i, 'Typ ' || "
         "(i % 50), 'INV' || i, 'SN' || i, '2026-03-01', 1000 + i % 997, printf('S%03d', i % 200), printf('G%02d', "
         "(i % 200) / 20) FROM c");
    // Five records per device: Id_z = 1 + (i - 1) / 5, so records 1..5 belong to device 1 and
    // record 6 to device 2. Each price is 100 + i % 37.
    exec(bare,
         "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c "
         "WHERE i<500000) SELECT i, 1 + (i - 1) / 5, 'PR', '2025-01-01', 100 + i % 37 FROM c");
    // The counter runs from 0 to 199, naming S000..S199, which are exactly the centre codes the
    // devices use.
    exec(bare,
         "INSERT INTO C_Org(Org,Nazev) WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<199) "
         "SELECT printf('S%03d', i), 'Středisko ' || i FROM c");
    exec(bare, "COMMIT");
    // Registers the file so that ReportRun and WriteSheet on the gateway side read the same
    // database as the bare handle.
    db::DbGateway::Connections().Add(path);
  }
  ~World() {
    db::DbGateway::Connections().clear();
    sqlite3_close(bare);
  }
};

// The static is built on the first call. CostsPair, ExportPair and PrintedList all call world()
// before their timed loops, so building the data is never timed.
World& world() {
  static World w;
  return w;
}

// QString::number ignores the locale, so 1234.5 always becomes "1234.50" with a point.
QString money(double v) { return QString::number(v, 'f', 2); }

// ----- The cost report per cost centre -----------------------------------------------------

void runCostReport() {
  // Opens the statement for all records through the gateway and lays the report out with real font
  // metrics. It then writes the PDF into a memory buffer that is dropped on return.
  izorv::ReportRun run;
  auto r = std::make_shared<report::Report>(izorv::reports::crpServisNakladyOrg());
  r->setDataSource(1, run.open(QString(), izorv::reports::ServisNakladyOrgSql(0, {})));
  r->setParameter(1, QStringLiteral("Všechny záznamy"));
  report::FontMeasurer m;
  const report::Document doc = r->layout(m);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  report::writePdf(doc, out);
}

void runCostBare() {
  // The SQL comes from the same builder the report uses, so both sides step identical rows.
  const QByteArray sql = izorv::reports::ServisNakladyOrgSql(0, {}).sql.toUtf8();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(world().bare, sql.constData(), -1, &st, nullptr);
  struct Sums {
    QString name;
    double price = 0, cost = 0;
  };
  // The map is ordered by (group, centre), so the loop below meets each group's centres together
  // and sorted. The group break relies on that order.
  std::map<std::pair<QString, QString>, Sums> sums;  // (group, centre)
  while (sqlite3_step(st) == SQLITE_ROW) {
    auto text = [st](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
    // operator[] creates zeroed sums the first time a pair appears; later rows of that centre add
    // to them. Column 1 is the group, 2 the centre, 3 its name, 6 the cost and 7 the price.
    Sums& s = sums[{text(1), text(2)}];
    s.name = text(3);
    s.price += sqlite3_column_double(st, 7);
    s.cost += sqlite3_column_double(st, 6);
  }
  sqlite3_finalize(st);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&out);
  // At 1440 dots per inch, one unit is a twip, the unit of the report's coordinates.
  pdf.setResolution(1440);
  QPainter p(&pdf);
  QFont f = report::qtFont(report::FontSpec::arial(8));
  p.setFont(f);
  int y = 600, line = 0;
  QString group;
  double gp = 0, gc = 0;
  auto put = [&](const QString& a, const QString& b, const QString& c, const QString& d) {
    // A new page starts when the line count reaches a multiple of 60. The first page therefore
    // holds 59 lines and later pages hold 60, each starting 600 twips down and 220 apart.
    if (++line % 60 == 0) {
      pdf.newPage();
      y = 600;
    }
    p.drawText(QPointF(474, y), a);
    p.drawText(QPointF(2070, y), b);
    p.drawText(QPointF(8000, y), c);
    p.drawText(QPointF(9800, y), d);
    y += 220;
  };
  for (const auto& [key, s] : sums) {
    // No totals are printed before the first group because group starts empty. At each later
    // change, the previous group's totals come first and then the new heading.
    if (key.first != group) {
      if (!group.isEmpty()) put(QStringLiteral("Celkem za skupinu středisek:"), QString(), money(gp), money(gc));
      group = key.first;
      gp = gc = 0;
      put(QStringLiteral("Skupina nákladových středisek:"), group, QString(), QString());
    }
    put(key.second, s.name, money(s.price), money(s.cost));
    gp += s.price;
    gc += s.cost;
  }
  // Prints the last group's totals, since no change of group follows it inside the loop.
  put(QStringLiteral("Celkem za skupinu středisek:"), QString(), money(gp), money(gc));
}

// ----- The list export -----------------------------------------------------------------------

const QString kExportSql = QStringLiteral(
    "SELECT Zarizeni.Nazev,Zarizeni.Typ,Zarizeni.InvCis,Zarizeni.VC,Zarizeni.DUdrzby,Zarizeni.CenaCelkem,Zarizeni.Org "
    "FROM Zarizeni ORDER BY Zarizeni.Id");

// Both sides use these headings and widths. The bare writer applies each width with
// worksheet_set_column.
QList<izorv::reports::SheetColumn> exportColumns() {
  return {{QStringLiteral("Název"), 30, {}},   {QStringLiteral("Typ"), 15, {}},    {QStringLiteral("Inv.č."), 12, {}},
          {QStringLiteral("Výr.č."), 12, {}},  {QStringLiteral("Údržba"), 10, {}}, {QStringLiteral("Cena"), 12, {}},
          {QStringLiteral("Středisko"), 8, {}}};
}

void runExportSheet(const QString& path) {
  QString error;
  // The error text is not checked; only the time of the call matters here.
  izorv::reports::WriteSheet(path, QStringLiteral("Přehled zařízení Zorv"), exportColumns(), {kExportSql, {}}, &error);
}

void runExportBare(const QString& path) {
  lxw_workbook_options options{};
  // In constant-memory mode, libxlsxwriter flushes each row once a later row starts, so rows must
  // be written in increasing order. Stepping the ordered statement does this.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd.mm.yyyy");
  worksheet_set_zoom(ws, 70);
  const auto cols = exportColumns();
  for (int k = 0; k < cols.size(); ++k) worksheet_set_column(ws, k, k, cols[k].width, nullptr);
  for (int k = 0; k < cols.size(); ++k) worksheet_write_string(ws, 0, k, cols[k].heading.toUtf8().constData(), bold);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(world().bare, kExportSql.toUtf8().constData(), -1, &st, nullptr);
  lxw_row_t row = 1;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int k = 0; k < 7; ++k) {
      if (sqlite3_column_type(st, k) == SQLITE_NULL) continue;
      // The date text becomes a spreadsheet serial day counted from 1899-12-30. For example,
      // 2026-03-01 gives 46082, shown through the dd.mm.yyyy format.
      if (k == 4) {
        const QDate d = QDate::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, k))),
                                          Qt::ISODate);
        worksheet_write_number(ws, row, k, double(QDate(1899, 12, 30).daysTo(d)), date);
      } else if (k == 5) {
        worksheet_write_number(ws, row, k, sqlite3_column_double(st, k), nullptr);
      } else {
        worksheet_write_string(ws, row, k, reinterpret_cast<const char*>(sqlite3_column_text(st, k)), nullptr);
      }
    }
    // Row 0 holds the headings, so data starts at row 1. NULL cells are skipped and stay empty.
    ++row;
  }
  sqlite3_finalize(st);
  workbook_close(wb);
}

// ----- Pairs ---------------------------------------------------------------------------------

void CostsPair(benchmark::State& state) {
  world();
  double ours = 0, bare = 0;
  for (auto _ : state) {
    // iterations() counts finished iterations, so the gateway goes first in iteration 0 and the
    // bare side goes first in iteration 1.
    const bool oursFirst = state.iterations() % 2 == 0;
    double pair = 0;
    for (int k = 0; k < 2; ++k) {
      const double t0 = cpuSeconds();
      // The condition is true in the gateway's slot: k = 0 when the gateway goes first, k = 1
      // otherwise.
      if ((k == 0) == oursFirst)
        runCostReport();
      else
        runCostBare();
      const double t = cpuSeconds() - t0;
      ((k == 0) == oursFirst ? ours : bare) += t;
      pair += t;
    }
    // The manual time is the CPU time of both sides together.
    state.SetIterationTime(pair);
  }
  state.counters["report_ms"] = 1000 * ours / double(state.iterations());
  state.counters["bare_ms"] = 1000 * bare / double(state.iterations());
  // Both totals are summed over all iterations, so this is the ratio of the mean times.
  state.counters["ratio"] = ours / bare;
  // This is the heap in use after the last run, not a peak.
  state.counters["heap_mb"] = heapMb();
}

void ExportPair(benchmark::State& state) {
  world();
  const QString a = world().dir.filePath(QStringLiteral("ours.xlsx")),
                b = world().dir.filePath(QStringLiteral("bare.xlsx"));
  double ours = 0, bare = 0, heapGrowth = 0;
  for (auto _ : state) {
    const bool oursFirst = state.iterations() % 2 == 0;
    double pair = 0;
    for (int k = 0; k < 2; ++k) {
      const double h0 = heapMb();
      const double t0 = cpuSeconds();
      if ((k == 0) == oursFirst)
        runExportSheet(a);
      else
        runExportBare(b);
      const double t = cpuSeconds() - t0;
      ((k == 0) == oursFirst ? ours : bare) += t;
      pair += t;
      // Only the gateway side is tracked: the largest heap growth over any single run, which is
      // the heap it left behind.
      if ((k == 0) == oursFirst) heapGrowth = std::max(heapGrowth, heapMb() - h0);
    }
    state.SetIterationTime(pair);
  }
  state.counters["sheet_ms"] = 1000 * ours / double(state.iterations());
  state.counters["bare_ms"] = 1000 * bare / double(state.iterations());
  state.counters["ratio"] = ours / bare;
  state.counters["heap_left_mb"] = heapGrowth;
  // The size of the gateway's spreadsheet.
  state.counters["file_kb"] = double(QFile(a).size()) / 1024.0;
}

void PrintedList(benchmark::State& state) {
  const qint64 rows = state.range(0);
  QList<QStringList> cells;
  cells.reserve(rows);
  for (qint64 r = 1; r <= rows; ++r)
    cells << QStringList{QStringLiteral("Zařízení %1").arg(r), QStringLiteral("Typ %1").arg(r % 50),
                         QStringLiteral("INV%1").arg(r), QStringLiteral("01.03.2026"),
                         QStringLiteral("S%1").arg(r % 200)};
  izorv::reports::PrintedListInput in;
  in.columns = {{"!", "!", 300},
                {"Název", "Název", 3000},
                {"Typ", "Typ", 1500},
                {"Inv", "Inv. číslo", 1500},
                {"Údržba", "Údržba", 1200},
                {"Stř", "Středisko", 1000}};
  in.rows = rows;
  // Rows are 1-based and column 0 is the "!" column with empty text. For example, r = 1 and c = 1
  // give cells[0][0], "Zařízení 1".
  in.cell = [&cells](qint64 r, int c) { return c == 0 ? QString() : cells[int(r - 1)][c - 1]; };
  in.fontFamily = QStringLiteral("Arial");
  in.fontPoints = 8;
  in.today = QDate(2026, 2, 1);
  const QString path = world().dir.filePath(QStringLiteral("prehled.pdf"));
  double total = 0;
  for (auto _ : state) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The clock starts after the printer is set up, so building the QPrinter is not timed.
    const double t0 = cpuSeconds();
    QString error;
    izorv::reports::PrintListOn(printer, in, &error);
    const double t = cpuSeconds() - t0;
    total += t;
    state.SetIterationTime(t);
  }
  // For example, 2 s of CPU time in one iteration over 50,000 rows gives 1000 × 2 / 1 / 50 = 40 ms
  // per 1,000 rows.
  state.counters["ms_per_1000_rows"] = 1000 * total / double(state.iterations()) / (double(rows) / 1000);
}

}  // namespace

// Two iterations let each side go first exactly once.
BENCHMARK(CostsPair)->Name("Costs/ReportVsBare")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ExportPair)->Name("Export/SheetVsBare")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PrintedList)
    ->Name("List/Print")
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
  // This overrides any QT_QPA_PLATFORM that is already set, so painting and font metrics run
  // without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Set before any benchmark runs, so every gateway run uses the Czech regional profile.
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  bench::InitializeInterleaved(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
