// The save of one device's maintenance records against bare SQLite, on a data file with
// 100,000 order items and 20,000 records of other devices: the device has 500 records with 2,000 spare parts and 10
// plans, and 20 records (each with one of its spare parts) and one plan changed.
//   Save/Rowsets  the records window's save: batch row sets sent, order states, device row
//   Save/Bare     the same statements prepared, bound and stepped bare in one transaction
// Pairs run interleaved and repeated (random interleaving, 5 repetitions by default).
// Before the runs the query plans of the order-state statements are printed.
// Counters: rss_mb (VmRSS after the run), heap_mb (heap in use).

#include <benchmark/benchmark.h>
#include "bench/BenchArgs.h"
#include "bench/BenchMeasure.h"
#include "bench/BenchSql.h"

#include <malloc.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/servicing/maintenance/MaintenanceSave.h"
#include "app/servicing/maintenance/OrderStates.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

namespace {

// The device whose maintenance is saved; both sides bind it, and the setup gives it records
// 1..500, the plans and the first item of orders 1..50.
constexpr int kDevice = 1;
// Records 1..500 of the device, each with kPartsPerRecord parts: 500 × 4 = 2,000 spare parts.
constexpr int kRecords = 500;
constexpr int kPartsPerRecord = 4;
constexpr int kPlans = 10;
// Both sides change the first 20 records by date; the bare side's LIMIT 20 has to stay equal to
// it.
constexpr int kChanged = 20;
constexpr int kOrders = 20000;
constexpr int kItemsPerOrder = 5;  // 100,000 order items
// The day handed to WriteMaintenance; the bare side binds the same day as the text 2025-03-14 to
// order statement 4.
const QDate kToday(2025, 3, 14);

// Reads the VmRSS line of /proc/self/status, which is in kB, and gives MB. For "VmRSS:   204800
// kB", substr(6) drops the label, stod skips the blanks and stops at " kB", and 204800 / 1024 =
// 200.0. It gives 0 when no such line is found.
double rssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
double heapMb() { return double(bench::heapBytes()) / (1024.0 * 1024.0); }
// Called once after the loop, so the counters show memory after every iteration has run, not the
// growth per iteration.
void memory(benchmark::State& state) {
  state.counters["rss_mb"] = rssMb();
  state.counters["heap_mb"] = heapMb();
}

using bench::mustExec;

// Heap-allocated so the directory outlives the benchmarks; main deletes it only after g_conn is
// reset.
QTemporaryDir* g_dir = nullptr;
QString g_path;
std::shared_ptr<db::DbConnection> g_conn;
// Shared by both benchmarks through provedl, so every save writes a value no earlier save wrote.
int g_round = 0;

// Builds the data once before any benchmark runs. It copies the supplied file into a fresh
// temporary directory and fills it through a bare handle in one transaction. It then analyzes the
// file, prints the order-state plans and opens g_conn on it.
void world() {
  g_dir = new QTemporaryDir;
  g_path = g_dir->filePath(QStringLiteral("iZorv.mdb"));
  QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), g_path);
  // Owner read and write, so the copy can be written whatever permissions the supplied file had.
  QFile::setPermissions(g_path, QFile::ReadOwner | QFile::WriteOwner);
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(g_path).constData(), &db);
  mustExec(db, "BEGIN");
  // INSERT OR IGNORE keeps any of these codes already present in the supplied file instead of
  // failing the setup.
  mustExec(db,
           "INSERT OR IGNORE INTO C_Servisy (Kod, Nazev) VALUES "
           "('R','Revize'),('K','Kalibrace'),('O','Oprava'),('P','Prohlídka'),"
           "('E','Elektro'),('M','Měření'),('S','Servis'),('T','Test'),('V','Validace'),('X','Výměna')");
  // Ten one-letter codes, indexed by r % 10: record 1 gets 'K', record 10 gets 'R'.
  const char* types = "RKOPEMSTVX";
  // Devices 1..2000; the other devices' records and order items use 2..2000 (2 + n % 1999).
  for (int d = 1; d <= 2000; ++d)
    mustExec(db, "INSERT INTO Zarizeni (Id, Nazev, Sekce) VALUES (" + std::to_string(d) + ", 'Z', 1)");
  // Record r is dated 2020-01-01 plus r days, so order by date equals order by Id. Records 1..50
  // point at orders 1..50 and the rest at 0.
  for (int r = 1; r <= kRecords; ++r) {
    const std::string id = std::to_string(r);
    mustExec(db, "INSERT INTO Servisy (Id, Id_z, Typ, Datum, Provedl, Id_obj) VALUES (" + id + ", 1, '" +
                     types[r % 10] + "', date('2020-01-01', '+" + id + " days'), 'A', " +
                     std::to_string(r <= 50 ? r : 0) + ")");
    for (int p = 0; p < kPartsPerRecord; ++p) {
      // Part ids r*4+p give each record its own block of four: record 1 gets 4..7, record 500 gets
      // 2000..2003.
      const std::string pid = std::to_string(r * kPartsPerRecord + p);
      mustExec(db, "INSERT INTO NahrDily (Id, Id_z, Id_Servisu, Cislo, Nazev, Mnozstvi) VALUES (" + pid + ", 1, " + id +
                       ", 'C" + pid + "', 'Díl', '1')");
    }
  }
  // Records of the other devices, so that the device's own records are found by its index.
  for (int r = 1; r <= 20000; ++r)
    mustExec(db, "INSERT INTO Servisy (Id, Id_z, Typ, Datum, Provedl, Id_obj) VALUES (" + std::to_string(100000 + r) +
                     ", " + std::to_string(2 + r % 1999) + ", 'R', '2021-01-01', 'B', 0)");
  // One plan per code, with HlasitPH running 0..9.
  for (int p = 0; p < kPlans; ++p)
    mustExec(db, std::string("INSERT INTO Plany (Id_z, Typ, DOd, Interval, DPlan, HlasitPH) VALUES (1, '") + types[p] +
                     "', '2024-01-01', 12, '2025-01-01', " + std::to_string(p) + ")");
  // Orders 1..50 each have an item of the device (settled by records 1..50); the rest
  // belong to other devices.
  for (int o = 1; o <= kOrders; ++o) {
    mustExec(db, "INSERT INTO Objednavky (Id, Cislo, Stav) VALUES (" + std::to_string(o) + ", 'O', ' ')");
    for (int i = 0; i < kItemsPerOrder; ++i) {
      // Only item 0 of orders 1..50 belongs to device 1. Every other item goes to 2..2000; for
      // example o=51, i=0 gives 255 % 1999 + 2 = 257.
      const int dev = (o <= 50 && i == 0) ? kDevice : 2 + (o * kItemsPerOrder + i) % 1999;
      // The device's item gets types[o % 10], the same code as record o (types[r % 10]), so the
      // item and the record that settles it agree in type.
      const char typ = o <= 50 && i == 0 ? types[o % 10] : types[i];
      mustExec(db, "INSERT OR IGNORE INTO ObjZarizeni (Id_obj, Id_z, Typ, Stav, Id_servisu) VALUES (" +
                       std::to_string(o) + ", " + std::to_string(dev) + ", '" + typ + "', ' ', 0)");
    }
  }
  // The device column of the order items needs its index for the order-state statements.
  mustExec(db, "CREATE INDEX IF NOT EXISTS ObjZarizeni_Id_z ON ObjZarizeni(Id_z)");
  // Committed before ANALYZE, so the statistics cover all rows just written.
  mustExec(db, "COMMIT");
  // The planner uses these statistics, so the plans printed below are the ones the benchmarks run
  // with.
  mustExec(db, "ANALYZE");
  for (int i = 0; i < izorv::servicing::kOrderStatementCount; ++i) {
    // No parameters are bound; EXPLAIN QUERY PLAN only plans the statement. Column 3 of each row
    // is the plan step's text.
    const std::string sql = std::string("EXPLAIN QUERY PLAN ") + izorv::servicing::OrderStatementTexts()[i];
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    fprintf(stderr, "order statement %d:\n", i + 1);
    while (sqlite3_step(st) == SQLITE_ROW)
      fprintf(stderr, "  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  g_conn = db::DbConnection::open(g_path);
}

// Gives "P1", "P2", ... with one number per call, so every save really changes the rows it
// touches.
QString provedl() { return QStringLiteral("P%1").arg(++g_round); }

// Only WriteMaintenance is timed. Opening the records, parts and plans, and marking 20 records,
// one part of each and one plan, happen with the timer paused.
void SaveRowsets(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    izorv::servicing::PendingMaintenance p;
    p.records =
        g_conn->OpenRecordset(QStringLiteral("SELECT * FROM Servisy WHERE Id_z = 1 order by datum"),
                              db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
    const QString value = provedl();
    int changed = 0;
    for (p.records->MoveFirst(); !p.records->isEOF() && changed < kChanged; p.records->MoveNext(), ++changed) {
      p.records->field(QStringLiteral("Provedl")).setValue(vb::Variant(value));
      p.records->Update();
      // The record's Id as text keys its parts recordset in spareParts.
      const QString id = p.records->field(QStringLiteral("Id")).Value().toString();
      auto parts = g_conn->OpenRecordset(QStringLiteral("SELECT * FROM NahrDily WHERE Id_Servisu = ? ORDER BY Id"),
                                         {p.records->field(QStringLiteral("Id")).Value()}, db::CursorType::Static,
                                         db::LockType::BatchOptimistic, db::CursorLocation::Client);
      // One part row per changed record, as on the bare side (the lowest Id, LIMIT 1).
      parts->field(QStringLiteral("Mnozstvi")).setValue(vb::Variant(value));
      parts->Update();
      p.spareParts.insert(id, parts);
    }
    p.plans = g_conn->OpenRecordset(QStringLiteral("SELECT * FROM Plany WHERE Id_z = 1"), db::CursorType::Static,
                                    db::LockType::BatchOptimistic, db::CursorLocation::Client);
    p.plans->field(QStringLiteral("Poznamka")).setValue(vb::Variant(value));
    p.plans->Update();
    state.ResumeTiming();
    izorv::servicing::WriteMaintenance(*g_conn, kDevice, p, kToday);
  }
  memory(state);
}

// Prepares in the constructor and finalizes in the destructor. run steps to the end and resets,
// which leaves the bindings in place for the next run.
struct Stmt {
  sqlite3_stmt* st = nullptr;
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
  ~Stmt() { sqlite3_finalize(st); }
  void run() {
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
  }
};

// Runs the save's statements on its own handle. The ids of the first 20 records by date are read
// once, untimed. Each iteration prepares, binds and steps every statement inside one BEGIN
// IMMEDIATE transaction, so preparing is part of the measured time.
void SaveBare(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(g_path).constData(), &db);
  std::vector<int> ids;
  {
    Stmt s(db, "SELECT Id FROM Servisy WHERE Id_z = 1 ORDER BY Datum LIMIT 20");
    while (sqlite3_step(s.st) == SQLITE_ROW) ids.push_back(sqlite3_column_int(s.st, 0));
  }
  for (auto _ : state) {
    const std::string value = provedl().toStdString();
    // IMMEDIATE takes the write lock at the start instead of at the first UPDATE.
    mustExec(db, "BEGIN IMMEDIATE");
    {
      Stmt rec(db, "UPDATE Servisy SET Provedl = ? WHERE Id = ? AND Provedl IS ?");
      Stmt part(db, "UPDATE NahrDily SET Mnozstvi = ? WHERE Id = ? AND Mnozstvi IS ?");
      Stmt partId(db, "SELECT Id, Mnozstvi FROM NahrDily WHERE Id_Servisu = ? ORDER BY Id LIMIT 1");
      for (int id : ids) {
        sqlite3_bind_text(rec.st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(rec.st, 2, id);
        sqlite3_bind_null(rec.st, 3);
        rec.run();
        sqlite3_bind_int(partId.st, 1, id);
        sqlite3_step(partId.st);
        const int pid = sqlite3_column_int(partId.st, 0);
        sqlite3_reset(partId.st);
        sqlite3_bind_text(part.st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(part.st, 2, pid);
        sqlite3_bind_null(part.st, 3);
        part.run();
      }
      // Statement 4 (index 3) takes the day and then the device; every other order statement takes
      // only the device.
      for (int i = 0; i < izorv::servicing::kOrderStatementCount; ++i) {
        Stmt s(db, izorv::servicing::OrderStatementTexts()[i]);
        if (i == 3) {
          sqlite3_bind_text(s.st, 1, "2025-03-14", -1, SQLITE_STATIC);
          sqlite3_bind_int(s.st, 2, kDevice);
        } else {
          sqlite3_bind_int(s.st, 1, kDevice);
        }
        s.run();
      }
      // Tells whether the device still has an open order. The item must not be 'V' and the order
      // must not be 'V' or 'S'; LIMIT 1 stops at the first match.
      Stmt flag(db,
                "SELECT Objednavky.Id FROM Objednavky, ObjZarizeni WHERE Objednavky.Id = ObjZarizeni.Id_obj "
                "AND ObjZarizeni.Id_z = ? AND ObjZarizeni.Stav <> 'V' AND Objednavky.Stav NOT IN ('V','S') LIMIT 1");
      sqlite3_bind_int(flag.st, 1, kDevice);
      // The row's existence alone gives 1 or 0, which is written into JeObjednavka.
      const int open = sqlite3_step(flag.st) == SQLITE_ROW ? 1 : 0;
      Stmt z(db, "UPDATE Zarizeni SET JeObjednavka = ? WHERE Id = ?");
      sqlite3_bind_int(z.st, 1, open);
      sqlite3_bind_int(z.st, 2, kDevice);
      z.run();
      Stmt plan(db, "UPDATE Plany SET Poznamka = ? WHERE Id_z = 1 AND Typ = 'R'");
      sqlite3_bind_text(plan.st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
      plan.run();
      // The plans are read in full but their values are not used; only the cost of reading them is
      // measured.
      Stmt plans(db, "SELECT Typ, DPlan, HlasitPH FROM Plany WHERE Id_z = 1");
      plans.run();
      Stmt next(db, "UPDATE Zarizeni SET DUdrzby = ?, TypUdrzby = ? WHERE Id = ?");
      sqlite3_bind_text(next.st, 1, "2024-12-31", -1, SQLITE_STATIC);
      sqlite3_bind_text(next.st, 2, "R", -1, SQLITE_STATIC);
      sqlite3_bind_int(next.st, 3, kDevice);
      next.run();
    }
    // The block above has ended, so every Stmt is finalized before the commit.
    mustExec(db, "COMMIT");
  }
  sqlite3_close(db);
  memory(state);
}

}  // namespace

// Process CPU time counts every thread of the process, not just the benchmark's own thread.
BENCHMARK(SaveRowsets)->Name("Save/Rowsets")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBare)->Name("Save/Bare")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::InitializeInterleaved(argc, argv);
  world();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The connection is released before the directory and its file are removed.
  g_conn.reset();
  delete g_dir;
  return 0;
}
