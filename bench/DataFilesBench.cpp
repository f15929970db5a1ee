// The backup and the import against their lean bare forms:
//   Backup/Ours    the backup window's work on a data file of 100,000 devices with their
//                  records (a plan, a document and two maintenance records each): online copy
//                  under a temporary name, quick_check, sync, marker, renames
//   Backup/Bare    what "sqlite3 <file> .backup <copy>" does: the online backup in steps of
//                  100 pages into a new file
//   Import/Ours    the import of 10,000 cards with 100,000 records (two plans, participants and
//                  accessories, a note, a document and two maintenance records each) into a
//                  copy of the supplied data file: code lists, organisations, sections, cards
//   Import/Bare    the same INSERTs, values read beforehand, run bare with one transaction per
//                  card
// Pairs run interleaved and repeated (random interleaving, 5 repetitions by default); the time
// is the wall time of the work, cpu_ms the CPU time of every thread of the process
// (getrusage RUSAGE_SELF).

#include <benchmark/benchmark.h>
#include "bench/BenchArgs.h"
#include "bench/BenchMeasure.h"
#include "bench/BenchSql.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "app/datafiles/BackupWork.h"
#include "app/datafiles/ImportWork.h"
#include "platform/db/DbConnection.h"

namespace {

// Number of devices written into the backup's data file, each with one plan, one document and two
// maintenance records.
constexpr int kDevices = 100000;
// Number of cards in the import's source; ImportOurs reports an error when the import reports
// another count.
constexpr int kImportCards = 10000;

using bench::exec;

// Process CPU time in milliseconds; it only means something as the difference of two calls taken
// around the measured work.
double cpuMs() { return bench::cpuSeconds() * 1000.0; }

// Devices with a card's usual texts; each device with `plans` plans and so on.
void fillDevices(sqlite3* db, int devices, int firstId, bool manyRecords) {
  // All rows of one call go in a single transaction; INSERT OR IGNORE lets the one organisation
  // and one section already exist without stopping the run.
  exec(db, "BEGIN");
  exec(db, "INSERT OR IGNORE INTO C_Organ VALUES (1,'Výrobce a.s.','Dlouhá 1','Praha',NULL)");
  exec(db, "INSERT OR IGNORE INTO S_Sekce VALUES (1,'Chirurgie')");
  sqlite3_stmt* dev = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO Zarizeni(Id,Nazev,VC,Typ,InvCis,Vyrobce,Dodavatel,Sekce,DPorizeni,Poznamka,PC,Umisteni,"
      "TypUdrzby) VALUES (?1,'Infuzní pumpa '||?1,'VC'||?1,'IP-'||(?1 % 50),'INV'||?1,1,1,1,'2019-03-01',"
      "'Poznámka k zařízení číslo '||?1,12500.5,NULL,'S')",
      -1, &dev, nullptr);
  sqlite3_stmt* plan = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Plany(Id_z,Typ,DOd,Interval,DPlan,Poznamka) VALUES (?1,?2,'2020-01-01',12,"
                     "'2026-01-01','plán')",
                     -1, &plan, nullptr);
  sqlite3_stmt* doc = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Dokumenty(Id,Id_z,Typ,Nazev,Soubor) VALUES (?2,?1,'P','Prohlášení o shodě',"
                     "?2||'.pdf')",
                     -1, &doc, nullptr);
  sqlite3_stmt* srv = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Provedl,Cena) VALUES (?2,?1,'S','2024-05-01',"
                     "'Servis s.r.o.',1500)",
                     -1, &srv, nullptr);
  sqlite3_stmt* who = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Prejali VALUES (?1,?2,'2019-03-01','Jan Novák','technik')", -1, &who, nullptr);
  sqlite3_stmt* acc = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Prislus(Id,Por,Nazev,VC) VALUES (?1,?2,'Kabel','K'||?1)", -1, &acc, nullptr);
  sqlite3_stmt* note = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Poznamky VALUES (?1,'Poznámkový blok zařízení')", -1, &note, nullptr);
  // Binds a as ?1 and b as ?2, runs the statement once and resets it so the same prepared
  // statement serves the next device.
  const auto run = [](sqlite3_stmt* st, sqlite3_int64 a, sqlite3_int64 b) {
    sqlite3_bind_int64(st, 1, a);
    sqlite3_bind_int64(st, 2, b);
    sqlite3_step(st);
    sqlite3_reset(st);
  };
  sqlite3_stmt* planText = plan;
  // Ids run from firstId upwards; each device gets document Id = id and maintenance Ids 2*id and
  // 2*id+1, so device 1 takes 2 and 3, device 2 takes 4 and 5, and no two devices share a record
  // Id.
  for (int i = 0; i < devices; ++i) {
    const sqlite3_int64 id = firstId + i;
    sqlite3_bind_int64(dev, 1, id);
    sqlite3_step(dev);
    sqlite3_reset(dev);
    // With manyRecords a device gets two plans (types "S" and "R"), two participants, two
    // accessories and a note; without, one plan of type "S".
    const int plans = manyRecords ? 2 : 1;
    for (int p = 0; p < plans; ++p) {
      sqlite3_bind_int64(planText, 1, id);
      sqlite3_bind_text(planText, 2, p == 0 ? "S" : "R", -1, SQLITE_STATIC);
      sqlite3_step(planText);
      sqlite3_reset(planText);
    }
    run(doc, id, id);
    run(srv, id, 2 * id);
    run(srv, id, 2 * id + 1);
    if (manyRecords) {
      run(who, id, 1);
      run(who, id, 2);
      run(acc, id, 1);
      run(acc, id, 2);
      run(note, id, 0);
    }
  }
  // Each of the seven prepared statements is finalized before the COMMIT.
  for (sqlite3_stmt* st : {dev, plan, doc, srv, who, acc, note}) sqlite3_finalize(st);
  exec(db, "COMMIT");
}

// The data files shared by all four benchmarks, built once on the first world() call and removed
// with the temporary folder at exit.
struct World {
  QTemporaryDir dir;
  QString big;     // 100,000 devices
  QString source;  // 10,000 cards to import
  QString target;  // the supplied data file, copied anew for every import
  QString folder;  // the backup folder

  World() {
    big = dir.filePath(QStringLiteral("big/iZorv.mdb"));
    source = dir.filePath(QStringLiteral("src/iZorv.mdb"));
    target = dir.filePath(QStringLiteral("target.mdb"));
    folder = dir.filePath(QStringLiteral("zaloha"));
    // The subfolders must exist first: QFile::copy does not create a missing folder.
    for (const char* sub : {"big", "src", "zaloha", "work"}) QDir(dir.path()).mkpath(QString::fromLatin1(sub));
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), big);
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), source);
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), target);
    // The copies get owner read and write whatever permissions the supplied file carries, so that
    // they can be filled and imported into.
    for (const QString& f : {big, source, target}) QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(big).constData(), &db);
    // The backup's file has many devices with few records; the source below has fewer cards with
    // every kind of record.
    fillDevices(db, kDevices, 1, false);
    sqlite3_close(db);
    sqlite3_open(QFile::encodeName(source).constData(), &db);
    fillDevices(db, kImportCards, 1, true);
    sqlite3_close(db);
  }
  // A fresh target of the import.
  QString freshTarget() {
    const QString t = dir.filePath(QStringLiteral("work/iZorv.mdb"));
    // QFile::copy does not overwrite an existing file, so the previous import's target is removed
    // first.
    QFile::remove(t);
    QFile::copy(target, t);
    QFile::setPermissions(t, QFile::ReadOwner | QFile::WriteOwner);
    return t;
  }
};

World& world() {
  static World w;
  return w;
}

template <class Work>
void timed(benchmark::State& state, Work work) {
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = cpuMs();
    QElapsedTimer t;
    t.start();
    work();
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    cpu += cpuMs() - c0;
  }
  state.counters["cpu_ms"] = cpu / double(state.iterations());
}

void BackupOurs(benchmark::State& state) {
  World& w = world();
  // The connection is opened outside the timing, so each iteration measures the backup alone.
  auto conn = db::DbConnection::open(w.big);
  timed(state, [&] { izorv::datafiles::WriteBackup(*conn, w.folder, QDate(2026, 2, 1)); });
}

void BackupBare(benchmark::State& state) {
  World& w = world();
  const QByteArray out = QFile::encodeName(w.dir.filePath(QStringLiteral("zaloha/bare.mdb")));
  sqlite3* src = nullptr;
  // One source connection for all iterations, as the backup window also works on an open data
  // file.
  sqlite3_open(QFile::encodeName(w.big).constData(), &src);  // the connection that stays open
  timed(state, [&] {
    ::unlink(out.constData());
    sqlite3* dst = nullptr;
    sqlite3_open(out.constData(), &dst);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    // Copies 100 pages per step until the step returns something other than SQLITE_OK, which is
    // SQLITE_DONE once every page is copied.
    while (sqlite3_backup_step(b, 100) == SQLITE_OK) {
    }
    sqlite3_backup_finish(b);
    sqlite3_close(dst);
  });
  sqlite3_close(src);
}

void ImportOurs(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    // Every iteration imports into its own copy of the supplied data file, so earlier imports
    // leave no rows behind.
    const QString t = w.freshTarget();
    auto target = db::DbConnection::open(t);
    auto source = db::DbConnection::open(w.source);
    // The source is made read-only for this connection, so the import cannot change what the next
    // iteration reads.
    source->Execute(QStringLiteral("PRAGMA query_only=ON"));
    const double c0 = cpuMs();
    QElapsedTimer timer;
    timer.start();
    const izorv::datafiles::ImportResult r = izorv::datafiles::RunImport(*target, *source);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    state.counters["cpu_ms"] += cpuMs() - c0;
    if (r.cards != kImportCards) state.SkipWithError("not every card was imported");
  }
  state.counters["cpu_ms"] /= double(state.iterations());
}

// The source's rows in memory, by card, as the bare INSERTs bind them.
struct Row {
  std::vector<sqlite3_value*> values;
};
struct Card {
  Row card;
  // The index picks the INSERT in ImportBare: 0 Plany, 1 Prejali, 2 Prislus, 3 Poznamky, 4
  // Dokumenty, 5 Servisy.
  std::vector<std::pair<int, Row>> records;  // statement index, values
};

// Column 0 of every query is the device's Id, used only to find the card, so each Row keeps the
// columns from 1 on; the Zarizeni query must run first so that `at` maps every device Id to its
// card's position.
std::vector<Card> readSource(const QString& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<Card> cards;
  std::map<sqlite3_int64, size_t> at;
  const auto read = [&](const char* sql, int stmt) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row r;
      for (int c = 1; c < sqlite3_column_count(st); ++c)
        r.values.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
      const sqlite3_int64 id = sqlite3_column_int64(st, 0);
      if (stmt < 0) {
        at[id] = cards.size();
        cards.push_back({std::move(r), {}});
      } else {
        cards[at[id]].records.emplace_back(stmt, std::move(r));
      }
    }
    sqlite3_finalize(st);
  };
  read(
      "SELECT Id,Nazev,VC,Typ,InvCis,Vyrobce,Dodavatel,Sekce,DPorizeni,Poznamka,PC,TypUdrzby FROM Zarizeni ORDER BY Id",
      -1);
  read("SELECT Id_z,Typ,DOd,Interval,DPlan,IntervalPH,VytizeniPH,HlasitPH,Poznamka FROM Plany", 0);
  read("SELECT Id,Por,Datum,Jmeno,Funkce FROM Prejali", 1);
  read("SELECT Id,Por,Nazev,VC,PC,Opravky,Poznamka FROM Prislus", 2);
  read("SELECT Id,Poznamka FROM Poznamky", 3);
  read("SELECT Id_z,Typ,Nazev,Umisteni,Poznamka,Soubor FROM Dokumenty", 4);
  read("SELECT Id_z,Typ,Datum,Provedl,Protokol,Umisteni,Poznamka,Cena,Doklad,Soubor FROM Servisy", 5);
  sqlite3_close(db);
  return cards;
}

void ImportBare(benchmark::State& state) {
  World& w = world();
  // The source is read once before any timing, so the bare side measures the INSERTs alone.
  const std::vector<Card> cards = readSource(w.source);
  for (auto _ : state) {
    const QString t = w.freshTarget();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(t).constData(), &db);
    const char* sql[] = {
        "INSERT INTO Plany(Id_z,Typ,DOd,Interval,DPlan,IntervalPH,VytizeniPH,HlasitPH,Poznamka) VALUES "
        "(?,?,?,?,?,?,?,?,?)",
        "INSERT INTO Prejali(Id,Por,Datum,Jmeno,Funkce) VALUES (?,?,?,?,?)",
        "INSERT INTO Prislus(Id,Por,Nazev,VC,PC,Opravky,Poznamka) VALUES (?,?,?,?,?,?,?)",
        "INSERT INTO Poznamky(Id,Poznamka) VALUES (?,?)",
        "INSERT INTO Dokumenty(Id,Id_z,Typ,Nazev,Umisteni,Poznamka,Soubor) VALUES (?,?,?,?,?,?,?)",
        "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Provedl,Protokol,Umisteni,Poznamka,Cena,Doklad,Soubor) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?)",
    };
    sqlite3_stmt* rec[6];
    // All seven statements are prepared before the clock starts and reused for every card.
    for (int i = 0; i < 6; ++i) sqlite3_prepare_v2(db, sql[i], -1, &rec[i], nullptr);
    sqlite3_stmt* card = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Zarizeni(Id,Nazev,VC,Typ,InvCis,Vyrobce,Dodavatel,Sekce,DPorizeni,Poznamka,PC,"
                       "TypUdrzby) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &card, nullptr);
    const double c0 = cpuMs();
    QElapsedTimer timer;
    timer.start();
    // Ids are handed out anew in source order from one counter shared by cards and their documents
    // and maintenance records: the first card gets 1, its document 2, its two maintenance records
    // 3 and 4, and the next card 5.
    sqlite3_int64 nextId = 1;
    for (const Card& c : cards) {
      // One write transaction per card, taken at BEGIN so the card and its records commit
      // together.
      exec(db, "BEGIN IMMEDIATE");
      const sqlite3_int64 id = nextId++;
      sqlite3_bind_int64(card, 1, id);
      // Parameter 1 is the new Id, so the card's remaining values start at parameter 2 in the
      // order of the Zarizeni query.
      for (size_t v = 0; v < c.card.values.size(); ++v) sqlite3_bind_value(card, int(v) + 2, c.card.values[v]);
      sqlite3_step(card);
      sqlite3_reset(card);
      for (const auto& [s, r] : c.records) {
        int p = 1;
        // Dokumenty and Servisy take their own Id as the first parameter; for the other tables the
        // first parameter is the device's Id.
        if (s >= 4) sqlite3_bind_int64(rec[s], p++, nextId++);
        sqlite3_bind_int64(rec[s], p++, id);
        // The remaining values follow in the column order of the matching SELECT in readSource.
        for (sqlite3_value* v : r.values) sqlite3_bind_value(rec[s], p++, v);
        sqlite3_step(rec[s]);
        sqlite3_reset(rec[s]);
      }
      exec(db, "COMMIT");
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    state.counters["cpu_ms"] += cpuMs() - c0;
    for (sqlite3_stmt* st : rec) sqlite3_finalize(st);
    sqlite3_finalize(card);
    sqlite3_close(db);
  }
  state.counters["cpu_ms"] /= double(state.iterations());
  // Frees the values duplicated by readSource once every iteration is done.
  for (const Card& c : cards) {
    for (sqlite3_value* v : c.card.values) sqlite3_value_free(v);
    for (const auto& r : c.records)
      for (sqlite3_value* v : r.second.values) sqlite3_value_free(v);
  }
}

}  // namespace

// Fixed iteration counts keep the run short: three backups of the large file, one import of each
// kind.
BENCHMARK(BackupOurs)->Name("Backup/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BackupBare)->Name("Backup/Bare")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportOurs)->Name("Import/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportBare)->Name("Import/Bare")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A QCoreApplication is created before the benchmarks run; the command line then gets random
// interleaving and five repetitions unless it names its own.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::InitializeInterleaved(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
