// The device register list against bare SQLite, on a data file of 100,000 devices in 10
// sections (each with a maintenance record, a document and a plan):
//   List/Open        the list of all sections: query, recordset, grid, sort, first paint
//   List/OpenBare    the same rows read with a bare sqlite3 loop, plus the grid's own paint
//   List/OpenNoAlarm List/Open without the computed Alarm column
//   Select/Section   a query-form selection on the indexed section column (compiled, bound,
//                    opened as the list's recordset)
//   Select/Bare      the same SELECT prepared, bound and stepped bare, rows copied
//   Delete/Device    one device with its dependent rows and files
//   Delete/Bare      the same DELETE statements run bare in one transaction
//   Parts/0,1,2      opening the list in parts: the recordset; with the grid loaded; sorted
// Pairs run interleaved and repeated (random interleaving, 5 repetitions by default).
// Counters: rss_mb (VmRSS after the run), heap_mb (heap in use).

#include <benchmark/benchmark.h>
#include "bench/BenchArgs.h"

#include <malloc.h>
#include <sqlite3.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <variant>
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
double heapMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }
void memory(benchmark::State& state) {
  state.counters["rss_mb"] = rssMb();
  state.counters["heap_mb"] = heapMb();
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    fprintf(stderr, "%s: %s\n", sql, err);
    sqlite3_free(err);
  }
}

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
    sqlite3_stmt* dev = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Zarizeni(Id,Nazev,Typ,InvCis,Sekce,Vyrobce,Dodavatel,ServisOrg,DUdrzby,TypUdrzby,"
                       "JeObjednavka,Poznamka,PC) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &dev, nullptr);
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
      sqlite3_bind_int(dev, 1, i);
      sqlite3_bind_text(dev, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(dev, 3, typ.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(dev, 4, inv.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(dev, 5, 1 + i % kSections);
      sqlite3_bind_int(dev, 6, 1 + i % 50);
      sqlite3_bind_int(dev, 7, 1 + i % 49);
      sqlite3_bind_int(dev, 8, 1 + i % 48);
      sqlite3_bind_text(dev, 9, due.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(dev, 10, "S", -1, SQLITE_STATIC);
      sqlite3_bind_int(dev, 11, i % 11 == 0);
      sqlite3_bind_text(dev, 12, "Poznámka k zařízení", -1, SQLITE_STATIC);
      sqlite3_bind_double(dev, 13, 1000.5 + i);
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
    list->Run(nullptr, false);  // the columns are built once, as in a session
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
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
BENCHMARK(ListParts)->Name("Parts")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void ListOpen(benchmark::State& state) {
  World& wd = world();
  for (auto _ : state) {
    nSekce = 0;
    wd.list->Run(nullptr, false);
    wd.list->flgE()->repaint();
  }
  state.counters["rows"] = double(wd.list->Rows());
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
BENCHMARK(ListOpenNoAlarm)->Name("List/OpenNoAlarm")->Unit(benchmark::kMillisecond)->MinTime(2.0);

using Value = std::variant<std::monostate, long long, double, std::string>;

// Steps a statement and copies every value of every row.
size_t stepAll(sqlite3_stmt* st, std::vector<std::vector<Value>>& rows) {
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<Value> row(n);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
          row[c] = (long long)sqlite3_column_int64(st, c);
          break;
        case SQLITE_FLOAT:
          row[c] = sqlite3_column_double(st, c);
          break;
        case SQLITE_NULL:
          break;
        default:
          row[c] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows.size();
}

void ListOpenBare(benchmark::State& state) {
  World& wd = world();
  sqlite3* db = wd.list->flgE()->Recordset()->ActiveConnection()->handle();
  const QByteArray sql = (izorv::devices::DeviceListSelect() + QStringLiteral("WHERE  Sekce = Sekce ")).toUtf8();
  size_t n = 0;
  for (auto _ : state) {
    std::vector<std::vector<Value>> rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    n = stepAll(st, rows);
    sqlite3_finalize(st);
    wd.list->flgE()->repaint();
    benchmark::DoNotOptimize(rows.data());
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

void SelectBare(benchmark::State& state) {
  World& wd = world();
  sqlite3* db = db::DbGateway::MainConnection()->handle();
  const izorv::devices::SelectionQuery q = izorv::devices::CompileSelection(sectionBoxes(3));
  const QByteArray sql = q.statement(0).sql.toUtf8();
  size_t n = 0;
  for (auto _ : state) {
    std::vector<std::vector<Value>> rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_int(st, 1, 3);
    n = stepAll(st, rows);
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(rows.data());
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

BENCHMARK(ListOpen)->Name("List/Open")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ListOpenBare)->Name("List/OpenBare")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SelectSection)->Name("Select/Section")->Unit(benchmark::kMillisecond);
BENCHMARK(SelectBare)->Name("Select/Bare")->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteDevice)->Name("Delete/Device")->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(DeleteBare)->Name("Delete/Bare")->Unit(benchmark::kMicrosecond)->Iterations(300);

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
