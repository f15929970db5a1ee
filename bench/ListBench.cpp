// The device register list against bare SQLite, on a data file of 100,000 devices in 10
// sections (every column of each device filled; each with a maintenance record, a document
// and a plan):
//   List/Open        the list of all sections: query, recordset, grid, sort, first paint;
//                    first_ms, first_ratio, first_cpu_ratio: the process's first load (at
//                    the start, the columns built) against the mean of the next ones;
//                    first_faults and faults: the page faults of the first and of a next load
//   List/OpenBare    the same rows read with a bare sqlite3 loop into packed rows (one block
//                    per row), plus the grid's own paint
//   List/OpenNoAlarm List/Open without the computed Alarm column
//   Select/Section   a query-form selection on the indexed section column (compiled, bound,
//                    opened as the list's recordset)
//   Select/Bare      the same SELECT prepared, bound and stepped bare into packed rows
//   Select/SameRows  the same rows opened with the list's own statement (section 3)
//   Select/Shown     a selection compiled, opened and shown by the list, against
//   Select/SectionShown  the list showing section 3 itself
//   Delete/Device    one device with its dependent rows and files
//   Delete/Bare      the same DELETE statements run bare in one transaction
//   Parts/0,1,2      opening the list in parts: the recordset; with the grid loaded; sorted
// Pairs run interleaved and repeated (random interleaving, 5 repetitions by default).
// Counters: rss_mb (VmRSS after the run), heap_mb (heap in use, mapped chunks included).

#include <benchmark/benchmark.h>
#include "bench/BenchArgs.h"
#include "bench/BenchMeasure.h"
#include "bench/BenchSql.h"
#include "bench/PackedRows.h"

#include <malloc.h>
#include <sqlite3.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/Globals.h"
#include "app/devices/list/ColumnSettings.h"
#include "app/devices/list/DeviceDeletion.h"
#include "app/devices/list/SelectionQuery.h"
#include "app/devices/list/frmPrehled.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEdit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/settings/SettingsStore.h"
#include "platform/vbrt/Regional.h"

namespace {

constexpr int kDevices = 100000;
constexpr int kSections = 10;

double rssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
double heapMb() { return double(bench::heapBytes()) / (1024.0 * 1024.0); }
void memory(benchmark::State& state) {
  state.counters["rss_mb"] = rssMb();
  state.counters["heap_mb"] = heapMb();
}

using bench::exec;

struct World {
  QTemporaryDir dir;
  QString path;
  settings::ScopedTestStore store;
  frmMdiRiruda* w = nullptr;
  izorv::devices::frmPrehled* list = nullptr;
  int nextDelete = 1;

  World() {
    path = dir.filePath(QStringLiteral("iZorv.mdb"));
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, "BEGIN");
    for (int s = 1; s <= kSections; ++s)
      exec(db, ("INSERT INTO S_Sekce(Id,Nazev) VALUES (" + std::to_string(s) + ",'Sekce " + std::to_string(s) + "')")
                   .c_str());
    for (int o = 1; o <= 50; ++o) {
      exec(db, ("INSERT INTO C_Organ(Id,Nazev) VALUES (" + std::to_string(o) + ",'Výrobce " + std::to_string(o) + "')")
                   .c_str());
      exec(db,
           ("INSERT INTO C_SOrgan(Id,Nazev) VALUES (" + std::to_string(o) + ",'Oddělení " + std::to_string(o) + "')")
               .c_str());
    }
    // Every column of the device table holds a value, as in a register kept for years.
    std::vector<std::pair<std::string, std::string>> columns;  // name, declared type
    {
      sqlite3_stmt* info = nullptr;
      sqlite3_prepare_v2(db, "PRAGMA table_info(Zarizeni)", -1, &info, nullptr);
      while (sqlite3_step(info) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)),
                             reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
      sqlite3_finalize(info);
    }
    std::string insert = "INSERT INTO Zarizeni(", marks;
    for (size_t c = 0; c < columns.size(); ++c) {
      insert += (c ? "," : "") + columns[c].first;
      marks += c ? ",?" : "?";
    }
    insert += ") VALUES (" + marks + ")";
    sqlite3_stmt* dev = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &dev, nullptr);
    sqlite3_stmt* srv = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Servisy(Id,Id_z,Typ,Datum) VALUES (?,?,'S','2025-06-01')", -1, &srv, nullptr);
    sqlite3_stmt* doc = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Dokumenty(Id,Id_z,Nazev) VALUES (?,?,'Návod')", -1, &doc, nullptr);
    sqlite3_stmt* plan = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Plany(Id_z,Typ,DPlan) VALUES (?,'S','2026-06-01')", -1, &plan, nullptr);
    const char* names[] = {"Defibrilátor", "EKG přístroj", "Infuzní pumpa", "Monitor", "Odsávačka", "Ventilátor"};
    for (int i = 1; i <= kDevices; ++i) {
      const std::string name = std::string(names[i % 6]) + " " + std::to_string(i);
      const std::string typ = "Typ " + std::to_string(i % 97);
      const std::string inv = "INV-" + std::to_string(i);
      const std::string due = "2026-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 9);
      for (size_t c = 0; c < columns.size(); ++c) {
        const std::string& col = columns[c].first;
        const std::string& type = columns[c].second;
        const int p = int(c) + 1;
        if (col == "Id")
          sqlite3_bind_int(dev, p, i);
        else if (col == "Nazev")
          sqlite3_bind_text(dev, p, name.c_str(), -1, SQLITE_TRANSIENT);
        else if (col == "Typ")
          sqlite3_bind_text(dev, p, typ.c_str(), -1, SQLITE_TRANSIENT);
        else if (col == "InvCis")
          sqlite3_bind_text(dev, p, inv.c_str(), -1, SQLITE_TRANSIENT);
        else if (col == "Sekce")
          sqlite3_bind_int(dev, p, 1 + i % kSections);
        else if (col == "Vyrobce")
          sqlite3_bind_int(dev, p, 1 + i % 50);
        else if (col == "Dodavatel")
          sqlite3_bind_int(dev, p, 1 + i % 49);
        else if (col == "ServisOrg")
          sqlite3_bind_int(dev, p, 1 + i % 48);
        else if (col == "DUdrzby")
          sqlite3_bind_text(dev, p, due.c_str(), -1, SQLITE_TRANSIENT);
        else if (col == "TypUdrzby")
          sqlite3_bind_text(dev, p, "S", -1, SQLITE_STATIC);
        else if (col == "JeObjednavka")
          sqlite3_bind_int(dev, p, i % 11 == 0);
        else if (col == "Poznamka")
          sqlite3_bind_text(dev, p, "Poznámka k zařízení", -1, SQLITE_STATIC);
        else if (col == "PC")
          sqlite3_bind_double(dev, p, 1000.5 + i);
        else if (col == "Zamek")
          sqlite3_bind_text(dev, p, "", -1, SQLITE_STATIC);  // not checked out
        else if (col == "Pozadavky")
          sqlite3_bind_text(dev, p, "SRK", -1, SQLITE_STATIC);
        else if (col == "RokVyroby")
          sqlite3_bind_text(dev, p, std::to_string(1990 + i % 30).c_str(), -1, SQLITE_TRANSIENT);
        else if (type == "DATETIME")
          sqlite3_bind_text(
              dev, p,
              ("20" + std::to_string(10 + i % 15) + "-0" + std::to_string(1 + i % 9) + "-2" + std::to_string(i % 8))
                  .c_str(),
              -1, SQLITE_TRANSIENT);
        else if (type == "MONEY" || type == "DOUBLE")
          sqlite3_bind_double(dev, p, 10.25 * (i % 400));
        else if (type.rfind("VARCHAR(", 0) == 0) {
          const size_t width = std::stoul(type.substr(8));
          std::string text = col + " " + std::to_string(i);
          if (width < 10) text = std::to_string(i % 100);
          sqlite3_bind_text(dev, p, text.substr(0, std::min(width, text.size())).c_str(), -1, SQLITE_TRANSIENT);
        } else
          sqlite3_bind_int(dev, p, i % 100);
      }
      sqlite3_step(dev);
      sqlite3_reset(dev);
      for (sqlite3_stmt* st : {srv, doc}) {
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, i);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_bind_int(plan, 1, i);
      sqlite3_step(plan);
      sqlite3_reset(plan);
    }
    for (sqlite3_stmt* st : {dev, srv, doc, plan}) sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);

    db::DbGateway::Connections().Add(path);
    cDataPath = dir.path();
    cRegSuffix = QStringLiteral("\\/bench");
    nSekce = 0;
    w = new frmMdiRiruda();
    w->resize(1200, 800);
    w->show();
    list = izorv::devices::InstallDeviceList(*w);
    // The first load of the process, as at login (the columns are built once, as in a
    // session), timed apart from the next ones.
    const double cpu0 = bench::cpuSeconds();
    const long faults0 = bench::minorFaults();
    QElapsedTimer t;
    t.start();
    list->Run(nullptr, false);
    list->flgE()->repaint();
    firstMs = double(t.nsecsElapsed()) / 1e6;
    firstCpuMs = (bench::cpuSeconds() - cpu0) * 1e3;
    firstFaults = double(bench::minorFaults() - faults0);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  double firstMs = 0, firstCpuMs = 0, firstFaults = 0;
};

World& world() {
  static World* w = new World();
  return *w;
}

// ----- the list of all sections -----

// The parts of opening the list, for finding where its time goes.
void ListParts(benchmark::State& state) {
  World& wd = world();
  const int part = int(state.range(0));
  for (auto _ : state) {
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(
        izorv::devices::DeviceListSelect() + QStringLiteral("WHERE  Sekce = Sekce "), {}, db::CursorType::Static,
        db::LockType::BatchOptimistic, db::CursorLocation::Client);
    if (part >= 1) {
      wd.list->flgE()->setRecordset(rs);
      wd.list->flgE()->Refresh();
    }
    if (part >= 2) wd.list->flgE()->Sort(vb::Variant(QStringLiteral("Nazev")), false);
  }
}
BENCHMARK(ListParts)->Name("Parts")->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void ListOpen(benchmark::State& state) {
  World& wd = world();
  double cpu = 0, wall = 0;
  const long faults0 = bench::minorFaults();
  QElapsedTimer t;
  for (auto _ : state) {
    nSekce = 0;
    const double cpu0 = bench::cpuSeconds();
    t.start();
    wd.list->Run(nullptr, false);
    wd.list->flgE()->repaint();
    wall += double(t.nsecsElapsed()) / 1e6;
    cpu += (bench::cpuSeconds() - cpu0) * 1e3;
  }
  const double n = double(state.iterations());
  state.counters["rows"] = double(wd.list->Rows());
  // The process's first load against the mean of these.
  state.counters["first_ms"] = wd.firstMs;
  state.counters["first_ratio"] = wd.firstMs / (wall / n);
  state.counters["first_cpu_ratio"] = wd.firstCpuMs / (cpu / n);
  // Fresh memory first touched: in the first load, and in the mean next one.
  state.counters["first_faults"] = wd.firstFaults;
  state.counters["faults"] = double(bench::minorFaults() - faults0) / n;
  memory(state);
}

// The same list without the computed Alarm column (its cost apart).
void ListOpenNoAlarm(benchmark::State& state) {
  World& wd = world();
  QList<izorv::devices::ListColumn> columns = izorv::devices::DefaultColumns();
  columns.removeFirst();
  izorv::devices::WriteColumns(columns);
  wd.list->ClearColumns();
  wd.list->Run(nullptr, false);
  for (auto _ : state) {
    nSekce = 0;
    wd.list->Run(nullptr, false);
    wd.list->flgE()->repaint();
  }
  izorv::devices::ResetRegistru();
  wd.list->ClearColumns();
  wd.list->Run(nullptr, false);
  memory(state);
}
BENCHMARK(ListOpenNoAlarm)
    ->Name("List/OpenNoAlarm")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void ListOpenBare(benchmark::State& state) {
  World& wd = world();
  sqlite3* db = wd.list->flgE()->Recordset()->ActiveConnection()->handle();
  const QByteArray sql = (izorv::devices::DeviceListSelect() + QStringLiteral("WHERE  Sekce = Sekce ")).toUtf8();
  size_t n = 0;
  for (auto _ : state) {
    bench::PackedRows rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    rows.read(st);
    n = rows.rows.size();
    sqlite3_finalize(st);
    wd.list->flgE()->repaint();
    benchmark::DoNotOptimize(rows.rows.data());
  }
  state.counters["rows"] = double(n);
  memory(state);
}

// ----- a selection on the section -----

QList<izorv::devices::SelectionBoxValue> sectionBoxes(int section) {
  QList<izorv::devices::SelectionBoxValue> boxes;
  for (const izorv::devices::SelectionBoxDef& d : izorv::devices::SelectionBoxes()) {
    izorv::devices::SelectionBoxValue v{QString::fromLatin1(d.name), d.kind, {}, {}};
    if (v.name == QLatin1String("ftbSekce")) {
      v.kind = izorv::devices::BoxKind::Text;
      v.value = QString::number(section);
    }
    boxes << v;
  }
  return boxes;
}

void SelectSection(benchmark::State& state) {
  world();  // the data file, built once
  long n = 0;
  for (auto _ : state) {
    const izorv::devices::SelectionQuery q = izorv::devices::CompileSelection(sectionBoxes(3));
    const SqlCondition s = q.statement(0);
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(s.sql, s.values, db::CursorType::Static,
                                                             db::LockType::BatchOptimistic, db::CursorLocation::Client);
    n = rs->RecordCount();
  }
  state.counters["rows"] = double(n);
  memory(state);
}

// The same rows (section 3) as the list opens them itself: its statement and recordset.
void SelectSameRows(benchmark::State& state) {
  world();
  long n = 0;
  for (auto _ : state) {
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(
        izorv::devices::DeviceListSelect() + QStringLiteral("WHERE  Sekce = 3 "), {}, db::CursorType::Static,
        db::LockType::BatchOptimistic, db::CursorLocation::Client);
    n = rs->RecordCount();
  }
  state.counters["rows"] = double(n);
}

// A selection shown: compiled, opened and handed to the list, which shows it; against the
// list showing the same section's rows itself.
void SelectShown(benchmark::State& state) {
  World& wd = world();
  for (auto _ : state) {
    const izorv::devices::SelectionQuery q = izorv::devices::CompileSelection(sectionBoxes(3));
    const SqlCondition s = q.statement(0);
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(s.sql, s.values, db::CursorType::Static,
                                                             db::LockType::BatchOptimistic, db::CursorLocation::Client);
    wd.list->Run(rs, false);
    wd.list->flgE()->repaint();
  }
  state.counters["rows"] = double(wd.list->Rows());
}

void SectionShown(benchmark::State& state) {
  World& wd = world();
  for (auto _ : state) {
    nSekce = 3;
    wd.list->Run(nullptr, false);
    wd.list->flgE()->repaint();
  }
  nSekce = 0;
  state.counters["rows"] = double(wd.list->Rows());
}

void SelectBare(benchmark::State& state) {
  World& wd = world();
  sqlite3* db = db::DbGateway::MainConnection()->handle();
  const izorv::devices::SelectionQuery q = izorv::devices::CompileSelection(sectionBoxes(3));
  const QByteArray sql = q.statement(0).sql.toUtf8();
  size_t n = 0;
  for (auto _ : state) {
    bench::PackedRows rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_int(st, 1, 3);
    rows.read(st);
    n = rows.rows.size();
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(rows.rows.data());
  }
  (void)wd;
  state.counters["rows"] = double(n);
  memory(state);
}

// ----- deleting one device -----

void DeleteDevice(benchmark::State& state) {
  World& wd = world();
  for (auto _ : state) {
    const int id = wd.nextDelete++;
    izorv::devices::DeleteDeviceData(*db::DbGateway::MainConnection(), cDataPath, id);
  }
  memory(state);
}

void DeleteBare(benchmark::State& state) {
  World& wd = world();
  sqlite3* db = db::DbGateway::MainConnection()->handle();
  static const char* const kStatements[] = {
      "SELECT Id FROM Servisy WHERE Id_z = ?",
      "SELECT Id FROM Dokumenty WHERE Id_z = ?",
      "DELETE FROM Dokumenty WHERE Id_z = ?",
      "DELETE FROM NahrDily WHERE Id_z = ?",
      "DELETE FROM Poznamky WHERE Id = ?",
      "DELETE FROM Plany WHERE Id_z = ?",
      "DELETE FROM Prejali WHERE Id = ?",
      "DELETE FROM Prislus WHERE Id = ?",
      "DELETE FROM Servisy WHERE Id_z = ?",
      "DELETE FROM Zarizeni WHERE Id = ?",
      "DELETE FROM Revize WHERE Id_z = ?",
      "SELECT DISTINCT Objednavky.Id, Objednavky.soubor FROM Objednavky,ObjZarizeni WHERE Objednavky.Id = "
      "ObjZarizeni.Id_obj and ObjZarizeni.Id_z = ?1 and (SELECT Count(ObjZarizeni.Id_obj) FROM ObjZarizeni WHERE "
      "ObjZarizeni.Id_obj = Objednavky.Id and ObjZarizeni.Id_z <> ?1) = 0",
      "UPDATE ObjZarizeni SET Stav = 'V' WHERE Id_z = ?",
      "UPDATE Objednavky SET Stav = 'V' WHERE (SELECT count(id_obj) FROM objZarizeni WHERE id_obj = objednavky.id) = "
      "(SELECT count(id_obj) FROM objZarizeni  WHERE id_obj = objednavky.id and stav = 'V') and stav not in "
      "('S','V') and id in (SELECT Id_obj FROM ObjZarizeni WHERE id_z = ?) ",
      "DELETE FROM ObjZarizeni WHERE Id_z = ?",
  };
  for (auto _ : state) {
    const int id = wd.nextDelete++;
    exec(db, "BEGIN IMMEDIATE");
    for (const char* sql : kStatements) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
      sqlite3_bind_int(st, 1, id);
      while (sqlite3_step(st) == SQLITE_ROW) {
      }
      sqlite3_finalize(st);
    }
    exec(db, "COMMIT");
  }
  memory(state);
}

}  // namespace

BENCHMARK(ListOpen)->Name("List/Open")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ListOpenBare)->Name("List/OpenBare")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SelectSection)->Name("Select/Section")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SelectSameRows)->Name("Select/SameRows")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SelectShown)->Name("Select/Shown")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SectionShown)->Name("Select/SectionShown")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SelectBare)->Name("Select/Bare")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteDevice)->Name("Delete/Device")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(DeleteBare)->Name("Delete/Bare")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  // Pairs interleaved and repeated unless the command line says otherwise.
  bench::InitializeInterleaved(argc, argv);
  world();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
