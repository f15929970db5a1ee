// The report engine against painting straight into a QPdfWriter: a 100-page report of
// 5,000 detail rows (five fields a row, a page header, "page n / pages" in the footer).
//   Report/Engine   lay the report out (real font metrics) and write it as PDF
//   Report/Direct   draw the same strings at the same positions into a QPdfWriter
//                   (strings, fonts and positions prepared before the timing)
//   Report/Pair     both in turn in every iteration; counters engine_ms, direct_ms and
//                   ratio (engine / direct), the figure the goal is set on (at most 3)
// Counters of Engine: heap_kb (heap held by the laid-out document, mapped chunks included) and rss_kb
// (growth of VmRSS over the first layout, fonts loaded included).
// Run: bench_report --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include "bench/BenchMeasure.h"

#include <malloc.h>
#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>

#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/TextMeasure.h"

using namespace report;

namespace {

constexpr int kRows = 5000;

std::shared_ptr<Report> bigReport() {
  auto d = std::make_shared<ReportDefinition>();
  d->name = QStringLiteral("Náklady na údržbu zařízení.");
  d->tables = {QStringLiteral("ado")};
  d->margins = QMargins(360, 283, 360, 283);  // body: 16838 - 566 - 600 - 672 = 15000 = 50 rows
  d->pageHeader.height = 600;
  const FontSpec caption = FontSpec::arial(9, true);
  d->pageHeader.add(ReportItem::label({114, 200, 2800, 230}, "Název", caption))
      .add(ReportItem::label({2964, 200, 1900, 230}, "Typ", caption))
      .add(ReportItem::label({4959, 200, 1100, 230}, "Inv. číslo", caption))
      .add(ReportItem::label({6099, 200, 1300, 230}, "Výrobní číslo", caption))
      .add(ReportItem::label({7500, 200, 1620, 230}, "Cena zařízení", caption, Align::Right))
      .add(ReportItem::hline(114, 500, 10830));
  const FontSpec value = FontSpec::arial(8);
  d->detail.height = 300;
  d->detail.add(ReportItem::field({114, 0, 2800, 200}, "Nazev", value))
      .add(ReportItem::field({2964, 0, 1900, 200}, "Typ", value))
      .add(ReportItem::field({4959, 0, 1100, 200}, "InvCis", value))
      .add(ReportItem::field({6099, 0, 1300, 200}, "VC", value))
      .add(ReportItem::field({7500, 0, 1620, 200}, "CenaCelkem", value));
  d->pageFooter.height = 672;
  d->pageFooter.add(ReportItem::label({4000, 200, 1280, 230}, "Strana:", FontSpec::arial(10), Align::Right))
      .add(ReportItem::special({5300, 200, 460, 230}, Source::PageNumber, FontSpec::arial(10), Align::Right))
      .add(ReportItem::label({5780, 200, 100, 230}, "/", FontSpec::arial(10)))
      .add(ReportItem::special({5880, 200, 500, 230}, Source::PageCount, FontSpec::arial(10)));
  QList<QList<vb::Variant>> rows;
  rows.reserve(kRows);
  for (int i = 1; i <= kRows; ++i)
    rows.append({QStringLiteral("Infuzní pumpa č. %1").arg(i), QStringLiteral("Typ ĚŠČŘ-%1").arg(i % 97),
                 QStringLiteral("INV%1").arg(100000 + i), QStringLiteral("VČ-%1").arg(i * 7),
                 vb::Variant::Currency(1234.5 * i)});
  auto r = std::make_shared<Report>(d);
  r->setDataSource(1, std::make_shared<RowTable>(QStringList{"Nazev", "Typ", "InvCis", "VC", "CenaCelkem"}, rows));
  r->rows(1);  // read the rows once, as the preview has before any print
  return r;
}

struct Drawn {
  QFont font;
  QPointF at;
  QString text;
};

// The same strings at the same positions, prepared without the engine's layout.
QList<QList<Drawn>> directPages(const Document& doc) {
  QList<QList<Drawn>> pages;
  FontMeasurer m;
  for (const Page& p : doc.pages) {
    QList<Drawn> out;
    for (const PlacedItem& i : p.items) {
      if (i.kind != PlacedItem::Text) continue;
      const double w = m.width(i.text, i.font);
      const double x = i.align == Align::Right ? i.rect.left() + i.rect.width() - w : i.rect.left();
      out.append({qtFont(i.font), QPointF(x, i.rect.top() + m.ascent(i.font)), i.text});
    }
    pages << out;
  }
  return pages;
}

double engineRun(const Report& r, QByteArray& out) {
  const auto t0 = std::chrono::steady_clock::now();
  const Document doc = r.layout(FontMeasurer());
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  writePdf(doc, buf);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double directRun(const QList<QList<Drawn>>& pages, const Document& doc, QByteArray& out) {
  const auto t0 = std::chrono::steady_clock::now();
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QPdfWriter w(&buf);
  w.setResolution(kTwipsPerInch);
  w.setPageLayout(doc.pageLayout());
  QPainter p(&w);
  for (int i = 0; i < pages.size(); ++i) {
    if (i > 0) w.newPage();
    for (const Drawn& d : pages[i]) {
      if (p.font() != d.font) p.setFont(d.font);
      p.drawText(d.at, d.text);
    }
  }
  p.end();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

long vmRssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

struct Fixture {
  std::shared_ptr<Report> report = bigReport();
  long rss0 = vmRssKb();
  size_t heap0 = bench::heapBytes();
  Document doc = report->layout(FontMeasurer());
  double heapKb = double(bench::heapBytes() - heap0) / 1024;  // held by the laid-out document
  double rssKb = double(vmRssKb() - rss0);                    // resident growth of the first layout
  QList<QList<Drawn>> direct = directPages(doc);
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Engine(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    QByteArray out;
    engineRun(*f.report, out);
    benchmark::DoNotOptimize(out.size());
  }
  state.counters["pages"] = f.doc.pageCount();
  state.counters["heap_kb"] = f.heapKb;
  state.counters["rss_kb"] = f.rssKb;
}

void BM_Direct(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    QByteArray out;
    directRun(f.direct, f.doc, out);
    benchmark::DoNotOptimize(out.size());
  }
}

void BM_Pair(benchmark::State& state) {
  Fixture& f = fixture();
  double engine = 0, direct = 0;
  for (auto _ : state) {
    QByteArray a, b;
    engine += engineRun(*f.report, a);
    direct += directRun(f.direct, f.doc, b);
  }
  const double n = double(state.iterations());
  state.counters["engine_ms"] = engine / n;
  state.counters["direct_ms"] = direct / n;
  state.counters["ratio"] = engine / direct;
}

}  // namespace

BENCHMARK(BM_Engine)->Name("Report/Engine")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct)->Name("Report/Direct")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pair)->Name("Report/Pair")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
