// The grid over 100,000 device records (the supplied data file's Zarizeni table), 15
// visible columns. Each pair runs its two sides alternately in every iteration and
// reports both times and their ratio; run with repetitions until the ratio is stable:
//   bench_grid --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
//   Bind/VsOpen      opening the recordset alone, against opening it, binding it to the
//                    grid (15 columns, Refresh) and painting the first screen
//                    (ratio_total = (open + bind + paint) / open, ratio_bind = (bind +
//                    paint) / open)
//   Sort/Text        a header click on Nazev (Czech order), against the same rows packed (a
//                    block per row), each row's stored text read and the rows stable-sorted
//                    by it with the same collation
//   Sort/Date        a header click on DUdrzby (dates, every fifth empty), against the same
//                    rows packed (a block per row), each row's stored date read and the rows
//                    stable-sorted by it
//                    (both sorts in one thread; ratio by the wall clock, ratio_cpu by the
//                    processor time of the whole process; medians over the iterations)
//   Step/PageDown    one page down in the bound grid (ms per page)
//   Step/RowDown     the cursor one row down through the cell-change protocol
//   Step/OpenEditor  opening and closing the cell editor on a text cell
//   Memory/Bound     heap (mapped chunks included) and resident size of the open recordset, and what binding it to
//                    the grid adds (ratio_heap, ratio_rss = (recordset + grid) / recordset)

#include <benchmark/benchmark.h>
#include "bench/BenchMeasure.h"
#include "bench/PackedRows.h"

#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgSort.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/DbValue.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Regional.h"
#include "platform/vbrt/Runtime.h"

#include <malloc.h>
#include <sqlite3.h>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

constexpr int kRows = 100000;
const QString kColumns = QStringLiteral(
    "Id,Nazev,Typ,VC,InvCis,Kateg,Umisteni,DPorizeni,DUdrzby,TypUdrzby,PC,Pozadavky,Vyrobce,Zaruka,Poznamka");
const QString kSelect = QStringLiteral("SELECT * FROM Zarizeni");

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

size_t heapInUse() { return bench::heapBytes(); }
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

// Both sides of a sort pair in one thread (the grid's helper threads off), timed by the wall
// clock and by the processor time of the whole process; each iteration runs the two sides
// one after the other and the medians of the per-iteration ratios are reported.
struct SortPair {
  std::vector<double> wall, cpu, bareWall, gridWall;
  template <class Bare, class Grid>
  void run(benchmark::State& state, Bare bare, Grid grid) {
    const double c0 = bench::cpuSeconds();
    const auto t0 = Clock::now();
    bare();
    const auto t1 = Clock::now();
    const double c1 = bench::cpuSeconds();
    grid();
    const auto t2 = Clock::now();
    const double c2 = bench::cpuSeconds();
    wall.push_back(seconds(t1, t2) / seconds(t0, t1));
    cpu.push_back((c2 - c1) / std::max(c1 - c0, 1e-6));
    bareWall.push_back(seconds(t0, t1));
    gridWall.push_back(seconds(t1, t2));
    state.SetIterationTime(seconds(t1, t2));
  }
  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  void report(benchmark::State& state) const {
    state.counters["bare_ms"] = median(bareWall) * 1e3;
    state.counters["grid_ms"] = median(gridWall) * 1e3;
    state.counters["ratio"] = median(wall);
    state.counters["ratio_cpu"] = median(cpu);
  }
};

// The list's rows packed as a lean program holds them, in the records' order, and the
// index of one column.
struct ListRows : bench::PackedRows {
  int column = -1;
  explicit ListRows(const char* name) {
    sqlite3* db = db::DbGateway::MainConnection()->handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kSelect.toUtf8().constData(), -1, &st, nullptr);
    for (int c = 0; c < sqlite3_column_count(st); ++c)
      if (std::string(sqlite3_column_name(st, c)) == name) column = c;
    read(st);
    sqlite3_finalize(st);
  }
  bool value(size_t record, std::string_view& out) const { return PackedRows::value(record, column, out); }
};

// The record of each row in the grid's present order (from 0).
std::vector<int> presentOrder(Window& win) {
  std::vector<int> present;
  for (int r = 1; r < win.grid->flg()->rows(); ++r) present.push_back(int(win.grid->flg()->bookmark(r)) - 1);
  return present;
}

// A header click on a column, in the direction given: what a user's click costs.
void clickHeader(Window& win, const QString& column, bool descend) {
  tamb::FlgEColumn* c = win.grid->FlgColumns()(column);
  c->setSortAscending(!descend);
  emit win.grid->flg()->mouseDownEvent(1, 0, 0, c->ColumnIndex());
}

// Sorting by Nazev (Czech order) against its lean bare form: the same rows packed, each
// row's stored text read, the texts laid one after another in the rows' present order and
// std::stable_sort of (text, row) with the same collation, giving their new order.
void Sort_Text(benchmark::State& state) {
  data();
  tamb::flgsort::setThreads(1);
  Window win;
  win.bind(openList());
  const ListRows packed("Nazev");
  SortPair pair;
  bool descend = false;
  for (auto _ : state) {
    const std::vector<int> present = presentOrder(win);
    std::vector<int> order;
    pair.run(
        state,
        [&] {
          const QCollator coll = tamb::flgsort::czechCollator();
          std::vector<QString> byRecord(packed.rows.size());
          for (size_t i = 0; i < packed.rows.size(); ++i) {
            std::string_view v;
            if (packed.value(i, v)) byRecord[i] = QString::fromUtf8(v.data(), qsizetype(v.size()));
          }
          // The texts one after another in the rows' order, sorted as views with their rows.
          const int n = int(present.size());
          std::vector<QChar> buffer;
          struct Item {
            qsizetype from, size;
            int row;
          };
          std::vector<Item> items(n);
          for (int i = 0; i < n; ++i) {
            const QString& t = byRecord[present[i]];
            items[i] = Item{qsizetype(buffer.size()), t.size(), i};
            buffer.insert(buffer.end(), t.begin(), t.end());
          }
          const QChar* base = buffer.data();
          auto view = [base](const Item& x) { return QStringView(base + x.from, x.size); };
          if (descend)
            std::stable_sort(items.begin(), items.end(),
                             [&](const Item& a, const Item& b) { return coll.compare(view(b), view(a)) < 0; });
          else
            std::stable_sort(items.begin(), items.end(),
                             [&](const Item& a, const Item& b) { return coll.compare(view(a), view(b)) < 0; });
          order.resize(n);
          for (int i = 0; i < n; ++i) order[i] = items[i].row;
          benchmark::DoNotOptimize(order.data());
        },
        [&] { clickHeader(win, QStringLiteral("Nazev"), descend); });
    descend = !descend;
  }
  pair.report(state);
  tamb::flgsort::setThreads(0);
}

// Sorting by a date column with empty cells (DUdrzby) against its lean bare form: the same
// rows packed, each row's stored date read, and std::stable_sort of (date, row) in the rows'
// present order, giving their new order.
void Sort_Date(benchmark::State& state) {
  data();
  tamb::flgsort::setThreads(1);
  Window win;
  win.bind(openList());
  const ListRows packed("DUdrzby");
  struct Item {
    double serial;
    int group;
    int row;
  };
  SortPair pair;
  bool descend = false;
  for (auto _ : state) {
    const std::vector<int> present = presentOrder(win);
    std::vector<int> order;
    pair.run(
        state,
        [&] {
          std::vector<std::pair<double, int>> byRecord(packed.rows.size());
          for (size_t i = 0; i < packed.rows.size(); ++i) {
            std::string_view v;
            double serial = 0;
            const bool has = packed.value(i, v) && db::parseIsoDate(v, serial);
            byRecord[i] = {has ? serial : 0, has ? 1 : 0};
          }
          const int n = int(present.size());
          std::vector<Item> items(n);
          for (int i = 0; i < n; ++i) items[i] = Item{byRecord[present[i]].first, byRecord[present[i]].second, i};
          if (descend)
            std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
              return a.group != b.group ? a.group > b.group : a.serial > b.serial;
            });
          else
            std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
              return a.group != b.group ? a.group < b.group : a.serial < b.serial;
            });
          order.resize(n);
          for (int i = 0; i < n; ++i) order[i] = items[i].row;
          benchmark::DoNotOptimize(order.data());
        },
        [&] { clickHeader(win, QStringLiteral("DUdrzby"), descend); });
    descend = !descend;
  }
  pair.report(state);
  tamb::flgsort::setThreads(0);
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

BENCHMARK(Bind_VsOpen)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Sort_Text)
    ->Name("Sort/Text")
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);
BENCHMARK(Sort_Date)
    ->Name("Sort/Date")
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);
BENCHMARK(Step_PageDown)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(Step_RowDown)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(Step_OpenEditor)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(Memory_Bound)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
