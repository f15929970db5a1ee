// Opening and saving a device card with 20 plans, 50 handover participants and 100
// accessories, against the bare SELECTs that read the same rows.
//   Card/Open       from the click (DeviceCard::Run) to the first paint of the card, tab 0;
//                   start_ms/paint_ms split it, close_ms the closing; empty_window_ms is an
//                   empty window of the card's size with as many plain widgets in the same
//                   tab pages, shown, painted and closed (outside the timing), empty_ratio
//                   the median of (card opened and closed) / (empty window), plain_ratio
//                   the same against plain widgets that paint nothing; the widgets are
//                   counted on the whole card, every tab entered (the card builds a tab's
//                   controls when it is first entered: widgets_open counts those it has
//                   built when the timing stops);
//                   sql_ms/sql_statements what SQLite spent on the card's own statements
//   Card/OpenAll    the same, then the handover tabs entered and painted
// Each iteration runs the card and the bare SELECTs one after the other (interleaved);
// counters: card_ms, bare_ms and their ratio (means over the iterations), rss_kb (VmRSS
// growth over the first opening) and heap_kb (heap held by one open card, mapped chunks included).
//   Card/SaveUnchanged  Zapis of an unchanged card; counter rows_written (must be 0)
#include <benchmark/benchmark.h>
#include "bench/BenchMeasure.h"

#include <malloc.h>
#include <sqlite3.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <vector>

#include "app/core/Globals.h"
#include "app/devices/card/frmEditE.h"
#include "app/devices/list/ListedDevices.h"
#include "app/shell/Neighbours.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Regional.h"
#include "tests/app/shell/StubDeviceList.h"

namespace {

constexpr long kDevice = 1;

// The device list as the card sees it: one current device.
struct OneDevice : StubDeviceList {
  long Rows() const override { return 1; }
  vb::Variant Field(const QString& name) const override {
    if (name.compare(QStringLiteral("Id"), Qt::CaseInsensitive) == 0) return vb::Variant(int32_t(kDevice));
    return vb::Variant::Null();
  }
  void SetField(const QString&, const vb::Variant&) override {}
};

struct Setup {
  QTemporaryDir dir;
  QString path;
  frmMdiRiruda* w = nullptr;
  OneDevice list;
  izorv::card::DeviceCard* card = nullptr;

  Setup() {
    path = dir.filePath(QStringLiteral("iZorv.mdb"));
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto conn = db::DbConnection::open(path);
    conn->BeginTrans();
    conn->Execute(QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES (1,'Interna')"));
    conn->Execute(QStringLiteral("INSERT INTO C_Organ(Id,Nazev,Adr1) VALUES (12,'Medika','Dlouhá 1')"));
    conn->Execute(
        QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Typ,InvCis,Sekce,Vyrobce,Dodavatel,Zaruka,DPorizeni,Pozadavky,"
                       "TypUdrzby,DUdrzby) VALUES (1,'EKG','MAC 1200','1',1,12,12,24,'2020-01-15','SRK','R',"
                       "'2026-05-01')"));
    for (int i = 0; i < 20; ++i)
      conn->Execute(QStringLiteral("INSERT INTO Plany(Id_z,Typ,DOd,Interval,DPlan,HlasitPH) VALUES (1,?,?,12,?,7)"),
                    {vb::Variant(QStringLiteral("T%1").arg(i)), vb::Variant(QDate(2025, 1 + i % 12, 1)),
                     vb::Variant(QDate(2026, 1 + i % 12, 1))});
    for (int i = 1; i <= 50; ++i)
      conn->Execute(QStringLiteral("INSERT INTO Prejali(Id,Por,Datum,Jmeno,Funkce) VALUES (1,?,'2020-01-20',?,?)"),
                    {vb::Variant(int32_t(i)), vb::Variant(QStringLiteral("Účastník %1").arg(i)),
                     vb::Variant(QStringLiteral("technik"))});
    for (int i = 1; i <= 100; ++i)
      conn->Execute(QStringLiteral("INSERT INTO Prislus(Id,Por,Nazev,VC,PC) VALUES (1,?,?,?,?)"),
                    {vb::Variant(int32_t(i)), vb::Variant(QStringLiteral("Příslušenství %1").arg(i)),
                     vb::Variant(QStringLiteral("SN%1").arg(i)), vb::Variant(100.0 + i)});
    conn->CommitTrans();
    conn->Close();
    db::DbGateway::Connections().Add(path);
    cDataPath = dir.path();
    w = new frmMdiRiruda();
    w->resize(1280, 1000);
    w->show();
    Neighbours::setDeviceList(&list);
    card = izorv::card::InstallDeviceCard(*w);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The bare SELECTs of the same rows, each row's values copied out.
void bareSelects(sqlite3* db, bool allTabs) {
  const char* queries[] = {"SELECT * FROM Zarizeni WHERE Id = 1", "SELECT * FROM Plany WHERE Id_z = 1",
                           "SELECT * FROM Prejali WHERE Id = 1 ORDER BY Por",
                           "SELECT * FROM Prislus WHERE Id = 1 ORDER BY Por"};
  for (int q = 0; q < (allTabs ? 4 : 2); ++q) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, queries[q], -1, &st, nullptr);
    std::string keep;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        if (t) keep.append(reinterpret_cast<const char*>(t));
      }
    benchmark::DoNotOptimize(keep);
    sqlite3_finalize(st);
  }
}

long rssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// Time SQLite spent on the card's statements, and how many there were.
struct StatementClock {
  qint64 ns = 0;
  long statements = 0;
  static int onProfile(unsigned, void* self, void*, void* ns) {
    auto* c = static_cast<StatementClock*>(self);
    c->ns += qint64(*static_cast<sqlite3_int64*>(ns));
    ++c->statements;
    return 0;
  }
  void attach(sqlite3* h) { sqlite3_trace_v2(h, SQLITE_TRACE_PROFILE, &StatementClock::onProfile, this); }
  static void detach(sqlite3* h) { sqlite3_trace_v2(h, 0, nullptr, nullptr); }
};

// Returns the nanoseconds spent in the card's own start (reading, building, filling); the
// rest of the call is its first paint.
qint64 openCard(bool allTabs) {
  Setup& s = setup();
  QElapsedTimer t;
  t.start();
  s.card->SetNovyZaznam(0);
  s.card->Run();
  const qint64 built = t.nsecsElapsed();
  izorv::card::frmEditE* f = s.card->form();
  if (allTabs) f->SSTab()->setCurrentIndex(2);
  f->repaint();
  settle();
  return built;
}

// The floor of any window: an empty one of the card's size with as many plain widgets
// (line edits) as the card has, in the same places (each tab page of the card's tab strip
// as many as the card's page, the rest in the window), shown, painted and closed.
struct WidgetCounts {
  QSize size;
  int outside = 0;
  QList<int> pages;
};

WidgetCounts countWidgets(izorv::card::frmEditE* f) {
  WidgetCounts c;
  c.size = f->size();
  QTabWidget* tabs = f->SSTab();
  int inTabs = 0;
  for (int i = 0; i < tabs->count(); ++i) {
    c.pages << int(tabs->widget(i)->findChildren<QWidget*>().size());
    inTabs += c.pages.last() + 1;
  }
  c.outside = int(f->findChildren<QWidget*>().size()) - inTabs;
  return c;
}

void emptyWindow(const WidgetCounts& c, bool plain, bool allTabs) {
  QWidget w;
  w.resize(c.size);
  auto* tabs = new QTabWidget(&w);
  tabs->setGeometry(0, 0, c.size.width(), c.size.height());
  auto fill = [plain](QWidget* parent, int n) {
    for (int i = 0; i < n; ++i) {
      QWidget* e = plain ? new QWidget(parent) : new QLineEdit(parent);
      e->setGeometry(10 + (i % 6) * 200, 40 + (i / 6) * 26 % 900, 180, 22);
    }
  };
  for (int i = 0; i < c.pages.size(); ++i) {
    auto* page = new QWidget;
    fill(page, c.pages[i]);
    tabs->addTab(page, QStringLiteral("Strana %1").arg(i + 1));
  }
  fill(&w, std::max(c.outside - 1, 0));  // the tab strip itself is one of them
  w.show();
  if (allTabs) tabs->setCurrentIndex(std::min(2, tabs->count() - 1));
  w.repaint();
  settle();
}

void closeCard() {
  Setup& s = setup();
  if (s.card->form()) s.card->form()->Unload();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  settle();
}

void Open(benchmark::State& state, bool allTabs) {
  Setup& s = setup();
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(s.path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  const long rss0 = rssKb();
  const size_t heap0 = bench::heapBytes();
  openCard(allTabs);
  const double heapKb = double(bench::heapBytes() - heap0) / 1024;
  const double rssGrowth = double(rssKb() - rss0);
  const double widgetsOpen = double(s.card->form()->findChildren<QWidget*>().size());
  // The yardstick has as many widgets as the whole card: every tab entered once.
  for (int tab = 1; tab < s.card->form()->SSTab()->count(); ++tab) {
    s.card->form()->SSTab()->setCurrentIndex(tab);
    settle();
  }
  const WidgetCounts widgets = countWidgets(s.card->form());
  closeCard();
  double cardNs = 0, bareNs = 0, builtNs = 0, emptyNs = 0, closeNs = 0;
  std::vector<double> ratios, plainRatios;
  StatementClock sql;
  sqlite3* h = db::DbGateway::MainConnection()->handle();
  QElapsedTimer t;
  for (auto _ : state) {
    sql.attach(h);
    t.start();
    builtNs += double(openCard(allTabs));
    const double opened = double(t.nsecsElapsed());
    StatementClock::detach(h);
    closeCard();
    const double card = double(t.nsecsElapsed());
    cardNs += opened;
    closeNs += card - opened;
    state.PauseTiming();
    t.start();
    emptyWindow(widgets, false, allTabs);
    const double empty = double(t.nsecsElapsed());
    emptyNs += empty;
    ratios.push_back(card / empty);
    t.start();
    emptyWindow(widgets, true, allTabs);
    plainRatios.push_back(card / double(t.nsecsElapsed()));
    state.ResumeTiming();
    t.start();
    bareSelects(db, allTabs);
    bareNs += double(t.nsecsElapsed());
  }
  const double n = double(state.iterations());
  std::sort(ratios.begin(), ratios.end());
  std::sort(plainRatios.begin(), plainRatios.end());
  state.counters["card_ms"] = cardNs / n / 1e6;
  state.counters["bare_ms"] = bareNs / n / 1e6;
  state.counters["ratio"] = bareNs > 0 ? cardNs / bareNs : 0;
  // Where the card's time goes, and what an empty window of as many widgets costs alone.
  state.counters["start_ms"] = builtNs / n / 1e6;
  state.counters["paint_ms"] = (cardNs - builtNs) / n / 1e6;
  state.counters["close_ms"] = closeNs / n / 1e6;
  state.counters["widgets"] = double(widgets.outside + std::accumulate(widgets.pages.begin(), widgets.pages.end(), 0));
  state.counters["widgets_open"] = widgetsOpen;
  state.counters["empty_window_ms"] = emptyNs / n / 1e6;
  // Opening and closing the card against the empty window shown and closed (median).
  state.counters["empty_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  // The same with plain widgets that paint nothing (the floor of the floor).
  state.counters["plain_ratio"] = plainRatios.empty() ? 0 : plainRatios[plainRatios.size() / 2];
  // The card's own statements (its rows, code lists, lock rows) as SQLite timed them.
  state.counters["sql_ms"] = double(sql.ns) / n / 1e6;
  state.counters["sql_statements"] = double(sql.statements) / n;
  state.counters["heap_kb"] = heapKb;
  state.counters["rss_kb"] = rssGrowth;
  sqlite3_close(db);
}

void SaveUnchanged(benchmark::State& state) {
  Setup& s = setup();
  openCard(true);
  sqlite3* h = db::DbGateway::MainConnection()->handle();
  long written = 0;
  for (auto _ : state) {
    const int before = sqlite3_total_changes(h);
    benchmark::DoNotOptimize(s.card->form()->Zapis());
    written += sqlite3_total_changes(h) - before;
  }
  state.counters["rows_written"] = double(written);
  closeCard();
}

}  // namespace

BENCHMARK_CAPTURE(Open, Open, false)->Name("Card/Open")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, OpenAll, true)->Name("Card/OpenAll")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SaveUnchanged)->Name("Card/SaveUnchanged")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  ui::MsgBoxScript quiet;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
