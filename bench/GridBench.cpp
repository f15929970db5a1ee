// The grid over 100,000 device records (the supplied data file's Zarizeni table), 15
// visible columns. Each pair runs its two sides alternately in every iteration and
// reports both times and their ratio; run with repetitions until the ratio is stable:
//   bench_grid --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
//   Bind/VsOpen      opening the recordset alone, against opening it, binding it to the
//                    grid (15 columns, Refresh) and painting the first screen
//                    (ratio_total = (open + bind + paint) / open, ratio_bind = (bind +
//                    paint) / open)
//   Sort/VsStable    sorting the grid by Nazev (Czech order), against std::stable_sort of
//                    the same texts with the same collation (ratio)
//   Step/PageDown    one page down in the bound grid (ms per page)
//   Step/RowDown     the cursor one row down through the cell-change protocol
//   Step/OpenEditor  opening and closing the cell editor on a text cell
//   Memory/Bound     heap and resident size of the open recordset, and what binding it to
//                    the grid adds (ratio_heap, ratio_rss = (recordset + grid) / recordset)

#include <benchmark/benchmark.h>

#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgSort.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Regional.h"

#include <malloc.h>
#include <sqlite3.h>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace {

constexpr int kRows = 100000;
const QString kColumns = QStringLiteral(
    "Id,Nazev,Typ,VC,InvCis,Kateg,Umisteni,DPorizeni,DUdrzby,TypUdrzby,PC,Pozadavky,Vyrobce,Zaruka,Poznamka");
const QString kSelect = QStringLiteral("SELECT * FROM Zarizeni");

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

size_t heapInUse() { return mallinfo2().uordblks; }
size_t residentBytes() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

const char* kWords[] = {"Čerpadlo",      "ampérmetr", "Defibrilátor", "chladnička",  "Hadice",
                        "Infuzní pumpa", "Žehlička",  "EKG",          "ekg monitor", "Řídicí jednotka",
                        "Šicí stroj",    "Ultrazvuk", "Centrifuga",   "Lůžko"};

struct Data {
  QTemporaryDir dir;
  QString path;
  Data() {
    path = dir.path() + QStringLiteral("/iZorv.mdb");
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Zarizeni (Id, Nazev, Typ, VC, InvCis, Kateg, Umisteni, DPorizeni, DUdrzby, "
                       "TypUdrzby, PC, Pozadavky, Vyrobce, Zaruka, Poznamka, Sekce) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1)",
                       -1, &st, nullptr);
    for (int r = 1; r <= kRows; ++r) {
      int p = 1;
      sqlite3_bind_int(st, p++, r);
      const std::string nazev = std::string(kWords[r % 14]) + " " + std::to_string((r * 7919) % 100000);
      sqlite3_bind_text(st, p++, nazev.c_str(), -1, SQLITE_TRANSIENT);
      const std::string typ = "Typ " + std::to_string(r % 500);
      sqlite3_bind_text(st, p++, typ.c_str(), -1, SQLITE_TRANSIENT);
      const std::string vc = "VC-" + std::to_string(r * 13);
      sqlite3_bind_text(st, p++, vc.c_str(), -1, SQLITE_TRANSIENT);
      const std::string inv = "INV" + std::to_string(100000 + r);
      sqlite3_bind_text(st, p++, inv.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, p++, r % 3 ? "A" : "B", -1, SQLITE_STATIC);
      sqlite3_bind_text(st, p++, "01", -1, SQLITE_STATIC);
      const std::string d1 =
          "20" + std::to_string(10 + r % 14) + "-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 9);
      sqlite3_bind_text(st, p++, d1.c_str(), -1, SQLITE_TRANSIENT);
      if (r % 5)
        sqlite3_bind_text(st, p++, d1.c_str(), -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(st, p++);
      sqlite3_bind_text(st, p++, "R", -1, SQLITE_STATIC);
      sqlite3_bind_double(st, p++, (r % 1000) * 125.5);
      sqlite3_bind_text(st, p++, r % 2 ? "RTK" : "S", -1, SQLITE_STATIC);
      sqlite3_bind_int(st, p++, r % 40);
      sqlite3_bind_double(st, p++, r % 4 * 12);
      if (r % 4)
        sqlite3_bind_null(st, p++);
      else
        sqlite3_bind_text(st, p++, "Poznámka k zařízení", -1, SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db::DbGateway::Connections().clear();
    db::DbGateway::Connections().Add(path);
  }
};

Data& data() {
  static Data d;
  return d;
}

std::shared_ptr<db::Recordset> openList() {
  return db::DbGateway::MainConnection()->OpenRecordset(kSelect, db::CursorType::Static, db::LockType::BatchOptimistic,
                                                        db::CursorLocation::Client);
}

// A grid in a window, as a list window shows it.
struct Window {
  QWidget w;
  tamb::FlgEdit* grid;
  Window() : grid(new tamb::FlgEdit(&w)) {
    w.resize(1200, 800);
    grid->setGeometry(0, 0, 1200, 800);
    w.show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void bind(const std::shared_ptr<db::Recordset>& rs) {
    grid->setRecordset(rs);
    grid->SetFlgColumns(kColumns);
    grid->Refresh();
    QPixmap shot = grid->grab();  // the first screen painted
    benchmark::DoNotOptimize(shot);
  }
};

// The two sides of a pair, summed over the iterations and reported with their ratio.
struct Pair {
  double base = 0, measured = 0;
  void add(benchmark::State& state, double b, double m) {
    base += b;
    measured += m;
    state.SetIterationTime(m);
  }
  void report(benchmark::State& state, const char* baseName, const char* measuredName, const char* ratioName) const {
    state.counters[baseName] = base / state.iterations();
    state.counters[measuredName] = measured / state.iterations();
    state.counters[ratioName] = measured / base;
  }
};

void Bind_VsOpen(benchmark::State& state) {
  data();
  Pair pair;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto alone = openList();
    auto t1 = Clock::now();
    alone.reset();
    Window win;
    auto t2 = Clock::now();
    win.bind(openList());
    auto t3 = Clock::now();
    pair.add(state, seconds(t0, t1), seconds(t2, t3));
  }
  pair.report(state, "open_s", "open_bind_paint_s", "ratio_total");
  state.counters["ratio_bind"] = (pair.measured - pair.base) / pair.base;
}

void Sort_VsStable(benchmark::State& state) {
  data();
  Window win;
  win.bind(openList());
  Pair pair;
  bool descend = false;
  for (auto _ : state) {
    // The same texts, Czech collation, std::stable_sort with the collator's comparison.
    std::vector<QString> texts;
    texts.reserve(kRows);
    for (int r = 1; r < win.grid->flg()->rows(); ++r) texts.push_back(win.grid->flg()->textMatrix(r, 2));
    const QCollator coll = tamb::flgsort::czechCollator();
    auto t0 = Clock::now();
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const QString& a, const QString& b) { return coll.compare(a, b) < 0; });
    auto t1 = Clock::now();
    win.grid->Sort(QStringLiteral("Nazev"), descend);
    auto t2 = Clock::now();
    descend = !descend;
    pair.add(state, seconds(t0, t1), seconds(t1, t2));
  }
  pair.report(state, "stable_sort_s", "grid_sort_s", "ratio");
}

void key(QWidget* w, int k) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

template <class Step>
void steps(benchmark::State& state, Step step) {
  data();
  Window win;
  win.bind(openList());
  win.grid->flg()->setFocus();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  for (auto _ : state) {
    auto t0 = Clock::now();
    step(win);
    win.grid->flg()->viewport()->repaint();
    auto t1 = Clock::now();
    state.SetIterationTime(seconds(t0, t1));
  }
}

void Step_PageDown(benchmark::State& state) {
  steps(state, [](Window& win) {
    if (win.grid->Row() > kRows - 200) win.grid->MoveRowCol(1, 2);
    key(win.grid->flg(), Qt::Key_PageDown);
  });
}

void Step_RowDown(benchmark::State& state) {
  steps(state, [](Window& win) {
    if (win.grid->Row() > kRows - 2) win.grid->MoveRowCol(1, 2);
    key(win.grid->flg(), Qt::Key_Down);
  });
}

void Step_OpenEditor(benchmark::State& state) {
  steps(state, [](Window& win) {
    key(win.grid->flg(), Qt::Key_Return);
    key(win.grid->ftb()->txtInput(), Qt::Key_Escape);
  });
}

void Memory_Bound(benchmark::State& state) {
  data();
  for (auto _ : state) {
    malloc_trim(0);
    const size_t heap0 = heapInUse(), rss0 = residentBytes();
    auto rs = openList();
    malloc_trim(0);
    const size_t heap1 = heapInUse(), rss1 = residentBytes();
    {
      Window win;
      win.bind(rs);
      malloc_trim(0);
      const size_t heap2 = heapInUse(), rss2 = residentBytes();
      const double rsHeap = static_cast<double>(heap1 - heap0), gridHeap = static_cast<double>(heap2 - heap1);
      const double rsRss = static_cast<double>(rss1 > rss0 ? rss1 - rss0 : 0);
      const double gridRss = static_cast<double>(rss2 > rss1 ? rss2 - rss1 : 0);
      state.counters["recordset_heap"] = rsHeap;
      state.counters["grid_heap"] = gridHeap;
      state.counters["ratio_heap"] = (rsHeap + gridHeap) / rsHeap;
      state.counters["recordset_rss"] = rsRss;
      state.counters["grid_rss"] = gridRss;
      state.counters["ratio_rss"] = rsRss > 0 ? (rsRss + gridRss) / rsRss : 0;
    }
  }
}

}  // namespace

BENCHMARK(Bind_VsOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Sort_VsStable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Step_PageDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(Step_RowDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(Step_OpenEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(Memory_Bound)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
