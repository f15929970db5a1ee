// The service orders against bare SQLite, on a data file of 100,000 devices, 20,000 orders
// and 100,000 order items:
//   Order/Save        an order of 50 devices saved as the window saves it (checks of the 50
//                     types, the number, the order row, the items and the flags in one
//                     transaction)
//   Order/SaveBare    the same statements prepared once and run bare in one transaction
//   Overview/Open/0,1 the order overview opened: query, recordset, grid, first paint; 0 with
//                     the column widths fitted to the rows (the first opening), 1 with stored ones
//   Overview/OpenBare the same rows read with a bare sqlite3 loop into packed rows, plus a plain
//                     table's paint of the first rows
//   Overview/Parts    the opening in parts: the recordset; bound to a grid; widths fitted
//   Rtf/Read, Rtf/Write  a rich text of 64 KB, 256 KB and 1 MB read into the model and written
//                     back (the time per byte stays flat: linear in the size)
// Pairs run interleaved and repeated; cpu_ms counts every thread's CPU (getrusage RUSAGE_SELF).

#include <benchmark/benchmark.h>
#include "bench/BenchArgs.h"
#include "bench/BenchMeasure.h"
#include "bench/BenchSql.h"
#include "bench/PackedRows.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/Globals.h"
#include "app/core/SqlUtil.h"
#include "app/orders/OrderSave.h"
#include "app/orders/RtfText.h"
#include "app/orders/frmPrehledObj.h"
#include "controls/grid/FlgETypes.h"
#include "controls/grid/FlgEdit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/settings/SettingsStore.h"
#include "platform/vbrt/Regional.h"

namespace {

// 100,000 devices; 20,000 orders × 5 items also give 100,000 items.
constexpr int kDevices = 100000;
constexpr int kOrders = 20000;
constexpr int kItemsPerOrder = 5;
constexpr int kOrderSize = 50;

double cpuMs() { return bench::cpuSeconds() * 1000.0; }

// Takes the process CPU time when it is declared and, on leaving the benchmark function, stores
// the difference as cpu_ms. kAvgIterations divides it by the iteration count, so 400 ms over 200
// iterations shows 2 ms. Declare it after the setup, or the setup is counted.
struct CpuCounter {
  benchmark::State& state;
  double start = cpuMs();
  explicit CpuCounter(benchmark::State& s) : state(s) {}
  ~CpuCounter() { state.counters["cpu_ms"] = benchmark::Counter(cpuMs() - start, benchmark::Counter::kAvgIterations); }
};

using bench::exec;

// The shared data: the supplied file copied into a temporary directory, filled with devices,
// orders and items, registered with DbGateway, and made the data path. nextDevice hands out
// devices to the order saves.
struct World {
  QTemporaryDir dir;
  QString path;
  settings::ScopedTestStore store;
  int nextDevice = 1;

  World() {
    path = dir.filePath(QStringLiteral("iZorv.mdb"));
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, "BEGIN");
    exec(db, "INSERT INTO S_Sekce(Id,Nazev) VALUES (1,'Sekce')");
    exec(db, "INSERT INTO C_SOrgan(Id,Nazev) VALUES (1,'Servis')");
    sqlite3_stmt* dev = nullptr;
    // Prepared once and rebound for each row; sqlite3_reset keeps the handle ready to step again.
    sqlite3_prepare_v2(db, "INSERT INTO Zarizeni(Id,Nazev,Typ,InvCis,Sekce,TypUdrzby) VALUES (?,?,?,?,1,'R')", -1, &dev,
                       nullptr);
    for (int i = 1; i <= kDevices; ++i) {
      const std::string name = "Monitor " + std::to_string(i), inv = "INV-" + std::to_string(i);
      sqlite3_bind_int(dev, 1, i);
      sqlite3_bind_text(dev, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(dev, 3, "MX 40", -1, SQLITE_STATIC);
      sqlite3_bind_text(dev, 4, inv.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(dev);
      sqlite3_reset(dev);
    }
    sqlite3_stmt* ord = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Objednavky(Id,Cislo,DVystaveni,Stav,Id_Org,Nazev_org,Soubor,Poznamka) "
                       "VALUES (?,?,'2025-06-01',?,1,'Servis','',' ')",
                       -1, &ord, nullptr);
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ObjZarizeni(Id_obj,Typ,Id_z,Id_servisu,Stav) VALUES (?,'R',?,0,' ')", -1, &item,
                       nullptr);
    // o % 4 picks the state: order 1 'Z', 2 'V', 3 'S', 4 ' '. Half the orders (' ' and 'Z') pass
    // the overview's filter, which is 10,000 rows.
    const char* states[] = {" ", "Z", "V", "S"};
    for (int o = 1; o <= kOrders; ++o) {
      const std::string cislo = "OBJ-" + std::to_string(o);
      sqlite3_bind_int(ord, 1, o);
      sqlite3_bind_text(ord, 2, cislo.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ord, 3, states[o % 4], -1, SQLITE_STATIC);
      sqlite3_step(ord);
      sqlite3_reset(ord);
      for (int k = 0; k < kItemsPerOrder; ++k) {
        sqlite3_bind_int(item, 1, o);
        // Device 1 + (o*5+k) % 100000. Order 1 gets devices 6..10 and order 20000 wraps to 1..5.
        // The 100,000 values o*5+k cover every remainder once, so each device has exactly one
        // item.
        sqlite3_bind_int(item, 2, 1 + (o * kItemsPerOrder + k) % kDevices);
        sqlite3_step(item);
        sqlite3_reset(item);
      }
    }
    sqlite3_finalize(dev);
    sqlite3_finalize(ord);
    sqlite3_finalize(item);
    // The order counter starts at the highest seeded order, so the first save's number is 20001.
    exec(db, "INSERT INTO S_Id(Kod,Hodnota) VALUES ('IdObj',20000)");
    exec(db, "COMMIT");
    sqlite3_close(db);
    db::DbGateway::Connections().Add(path);
    cDataPath = dir.path();
  }
  // The next 50 devices for an order.
  std::vector<int> devices() {
    // Hands out 50 consecutive device ids and wraps after kDevices: from 99,980 it gives
    // 99,980..100,000 and then 1..29. OrderSave and OrderSaveBare share the counter, so they
    // continue where the other stopped.
    std::vector<int> ids;
    for (int i = 0; i < kOrderSize; ++i) {
      ids.push_back(nextDevice);
      nextDevice = nextDevice % kDevices + 1;
    }
    return ids;
  }
};

// The world is built on the first call, before the first benchmark's timed loop, and kept until
// the program exits.
World& world() {
  static World w;
  return w;
}

// Saves one 50-device order per iteration. CheckOrder fills codes, and WriteOrder needs those
// codes, so the check has to run first.
void OrderSave(benchmark::State& state) {
  World& w = world();
  db::DbConnection& conn = *db::DbGateway::MainConnection();
  CpuCounter cpu(state);
  for (auto _ : state) {
    QList<izorv::orders::OrderItem> items;
    for (int id : w.devices()) items << izorv::orders::OrderItem{id, QStringLiteral("Revize")};
    izorv::orders::OrderHead head{QStringLiteral("OBJ"), QStringLiteral("1.2.2026"), 1, QStringLiteral("Servis"),
                                  QString()};
    QStringList codes;
    izorv::orders::CheckOrder(conn, QStringLiteral("1"), head, items, &codes);
    izorv::orders::WriteOrder(conn, head, items, codes);
  }
}

void OrderSaveBare(benchmark::State& state) {
  World& w = world();
  sqlite3* db = nullptr;
  sqlite3_open(w.path.toUtf8().constData(), &db);
  // Waits up to 5 s on a lock instead of failing with SQLITE_BUSY, because another connection is
  // open on the same file.
  sqlite3_busy_timeout(db, 5000);
  auto prepare = [db](const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    return st;
  };
  // Looked up once per device, matching the save's 50 type checks. Every lookup is for "Revize",
  // so the last code found is used.
  sqlite3_stmt* kod = prepare("SELECT Kod FROM C_Servisy WHERE Nazev = ? ORDER BY Kod");
  // Raises the counter and returns the new value; it is stepped to the end before it is reset.
  sqlite3_stmt* num = prepare("UPDATE S_Id SET Hodnota = Hodnota+1 WHERE Kod = 'IdObj' RETURNING Hodnota");
  sqlite3_stmt* ord = prepare(
      "INSERT INTO Objednavky (Id,Cislo,DVystaveni,Stav,DVyrizeni,Id_Org,Nazev_org,Soubor,Poznamka) "
      "VALUES (?,'OBJ','2026-02-01',' ',null,1,'Servis','',' ')");
  sqlite3_stmt* item =
      prepare("INSERT INTO ObjZarizeni (Id_obj,Typ,Id_z,Id_servisu,Stav,DVyrizeni) VALUES (?,?,?,0,' ',null)");
  sqlite3_stmt* flag = prepare("UPDATE Zarizeni SET JeObjednavka = 1 WHERE Id = ?");
  CpuCounter cpu(state);
  for (auto _ : state) {
    const std::vector<int> ids = w.devices();
    std::string code;
    for (size_t i = 0; i < ids.size(); ++i) {
      sqlite3_bind_text(kod, 1, "Revize", -1, SQLITE_STATIC);
      if (sqlite3_step(kod) == SQLITE_ROW) code = reinterpret_cast<const char*>(sqlite3_column_text(kod, 0));
      sqlite3_reset(kod);
    }
    exec(db, "BEGIN IMMEDIATE");
    // The first step gives the new number, for example 20001 on the first save.
    sqlite3_step(num);
    const int id = sqlite3_column_int(num, 0);
    while (sqlite3_step(num) == SQLITE_ROW) {
    }
    sqlite3_reset(num);
    sqlite3_bind_int(ord, 1, id);
    sqlite3_step(ord);
    sqlite3_reset(ord);
    for (int d : ids) {
      sqlite3_bind_int(item, 1, id);
      sqlite3_bind_text(item, 2, code.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(item, 3, d);
      sqlite3_step(item);
      sqlite3_reset(item);
      sqlite3_bind_int(flag, 1, d);
      sqlite3_step(flag);
      sqlite3_reset(flag);
    }
    exec(db, "COMMIT");
  }
  // All five statements are finalized before the handle is closed.
  for (sqlite3_stmt* st : {kod, num, ord, item, flag}) sqlite3_finalize(st);
  sqlite3_close(db);
}

// Opens the overview form, sizes it and activates it, then grabs it to force a paint. The argument
// chooses whether the current user has stored widths for the grid's seven columns.
void OverviewOpen(benchmark::State& state) {
  world();
  // 1: the user has stored column widths (every opening after the first closing).
  db::DbConnection& conn = *db::DbGateway::MainConnection();
  // Cleared for both arguments, so argument 0 starts without stored widths whatever ran before.
  conn.Execute(QStringLiteral("DELETE FROM S_Sirky WHERE GridId = 'PrehledObj'"));
  if (state.range(0) == 1)
    for (int c = 0; c < 7; ++c)
      conn.Execute(QStringLiteral("INSERT INTO S_Sirky(Uzivatel,GridId,Sloupec,Sirka) VALUES (?,'PrehledObj',?,1500)"),
                   {vb::Variant(izorv::CurrentUserName()), vb::Variant(int32_t(c))});
  CpuCounter cpu(state);
  for (auto _ : state) {
    izorv::orders::frmPrehledObj o;
    o.resize(900, 480);
    o.Form_Activate();
    // grab renders the widget into a pixmap, so the paint is part of the time.
    benchmark::DoNotOptimize(o.grab());
  }
}

// Reads the overview's rows into PackedRows and fills a 30 × 7 table from the first rows and
// columns, then paints it.
void OverviewOpenBare(benchmark::State& state) {
  World& w = world();
  sqlite3* db = nullptr;
  sqlite3_open(w.path.toUtf8().constData(), &db);
  CpuCounter cpu(state);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Objednavky WHERE Stav <> 'V' and Stav <> 'S' ", -1, &st, nullptr);
    bench::PackedRows rows;
    rows.read(st);
    sqlite3_finalize(st);
    QTableWidget table(30, 7);
    table.resize(900, 480);
    for (int r = 0; r < 30 && r < int(rows.rows.size()); ++r)
      for (int c = 0; c < 7; ++c) {
        std::string_view v;
        int type = 0;
        QString text;
        // A Null value leaves the cell text empty.
        if (rows.value(size_t(r), c, v, &type)) {
          if (type == SQLITE_INTEGER) {
            int64_t n = 0;
            // Integers are held as 8 raw bytes; memcpy reads them without assuming alignment.
            std::memcpy(&n, v.data(), 8);
            text = QString::number(n);
          } else {
            text = QString::fromUtf8(v.data(), qsizetype(v.size()));
          }
        }
        // The table takes ownership of the item.
        table.setItem(r, c, new QTableWidgetItem(text));
      }
    benchmark::DoNotOptimize(table.grab());
  }
  sqlite3_close(db);
}

// The overview's opening in parts: 0 the recordset alone; 1 bound to a grid with the
// overview's columns, widths given; 2 the same with the widths fitted to the rows; 3 as 1 with
// the two virtual columns.
void OverviewParts(benchmark::State& state) {
  world();
  CpuCounter cpu(state);
  for (auto _ : state) {
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(
        QStringLiteral("SELECT * FROM Objednavky WHERE Stav <> 'V' and Stav <> 'S' "), db::CursorType::Static,
        db::LockType::BatchOptimistic, db::CursorLocation::Client);
    // Argument 0 stops after the recordset, so only the query and the recordset are measured.
    if (state.range(0) == 0) continue;
    tamb::FlgEdit grid;
    grid.resize(880, 400);
    grid.setRecordset(rs);
    for (const char* c : {"Cislo", "DVystaveni", "Nazev_org", "Stav", "DVyrizeni", "Soubor", "Poznamka"})
      grid.AddColumn(vb::Variant(QString::fromLatin1(c)), false);
    if (state.range(0) == 3) {
      grid.AddVirtualColumn(QStringLiteral("StavText"), tamb::dtAlfanum, 15, tamb::cmReadOnly);
      grid.AddVirtualColumn(QStringLiteral("Dokument"), tamb::dtAlfanum, 10, tamb::cmEditable);
      // The handler gives every virtual cell " ", so only the grid's own work for those columns is
      // measured.
      QObject::connect(&grid, &tamb::FlgEdit::ReadVirtualData,
                       [](vb::Variant* value, tamb::FlgEColumn*, int) { *value = vb::Variant(QStringLiteral(" ")); });
    }
    // Widths are fitted to the rows only for argument 2.
    grid.setAutoColumnWidth(state.range(0) == 2);
    grid.Refresh();
    benchmark::DoNotOptimize(grid.grab());
  }
}

// Adds paragraphs until the 110-byte estimate per paragraph reaches the requested size; 65,536
// bytes take 596 paragraphs. The written markup may be longer or shorter, so Rtf/Read counts the
// actual length.
QByteArray sampleRtf(int bytes) {
  izorv::orders::RtfText t;
  int size = 0;
  int n = 0;
  while (size < bytes) {
    izorv::orders::RtfParagraph p;
    izorv::orders::RtfRun a, b;
    a.text = QString::fromUtf8("Objednáváme servisní prohlídku přístroje č. %1, ").arg(n++);
    b.text = QString::fromUtf8("termín do konce měsíce.");
    b.bold = true;
    // n was already raised above, so paragraphs 3, 6, 9, ... are centered and the rest are
    // left-aligned.
    p.align = n % 3 ? izorv::orders::RtfAlign::Left : izorv::orders::RtfAlign::Center;
    p.runs = {a, b};
    t.paragraphs << p;
    size += 110;
  }
  return izorv::orders::WriteRtf(t);
}

void RtfRead(benchmark::State& state) {
  const QByteArray markup = sampleRtf(int(state.range(0)));
  izorv::orders::RtfLimits limits;
  CpuCounter cpu(state);
  for (auto _ : state) benchmark::DoNotOptimize(izorv::orders::ParseRtf(markup, limits));
  // The byte count turns the time into bytes per second, which shows whether the cost per byte
  // stays flat across the sizes.
  state.SetBytesProcessed(int64_t(state.iterations()) * markup.size());
}

void RtfWrite(benchmark::State& state) {
  // Parsed once, untimed; only writing the text back is measured.
  const izorv::orders::RtfText text = izorv::orders::ParseRtf(sampleRtf(int(state.range(0))));
  CpuCounter cpu(state);
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray out = izorv::orders::WriteRtf(text);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

}  // namespace

// A fixed 200 iterations use 200 × 50 = 10,000 devices from the shared counter on each run.
BENCHMARK(OrderSave)->Name("Order/Save")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(OrderSaveBare)->Name("Order/SaveBare")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(OverviewOpen)->Name("Overview/Open")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OverviewOpenBare)->Name("Overview/OpenBare")->Unit(benchmark::kMillisecond);
BENCHMARK(OverviewParts)->Name("Overview/Parts")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
// 64 << 10 = 65,536 and 1 << 20 = 1,048,576 bytes.
BENCHMARK(RtfRead)->Name("Rtf/Read")->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfWrite)->Name("Rtf/Write")->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // QApplication rather than QCoreApplication, because the overview benchmarks create and paint
  // widgets.
  QApplication app(argc, argv);
  // Set before any benchmark runs, so every form and check works under the Czech profile.
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  bench::InitializeInterleaved(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
