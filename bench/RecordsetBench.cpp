// Recordsets against bare SQLite on a wide table shaped like the device table (50 columns,
// 100,000 rows):
//   Open/Static      open a static batch recordset over every row
//   Open/BareStep    prepare, step every row and copy its values into memory, finalise
//                    (each row a vector of std::variant values)
//   Open/BareFlat    the same, each row packed into one string (type, length, bytes)
//   Send/Batch1000   UpdateBatch of 1,000 changed records (one transaction)
//   Send/Bare1000    the same 1,000 UPDATEs through one prepared statement in a transaction
// Counters: held_bytes (heap held by the open recordset), value_bytes (the values' own
// size: text bytes plus 8 per number), held_per_value (their ratio).
//
// The common paths, each against its bare loop in one run (Pair/...): the two sides run
// alternately, round after round, until the median of their time ratio settles (at least 25
// rounds, at most 201; done when the median moved less than 1% over the last 9), and report
//   ratio            median of (gateway time / bare time) over the rounds
//   gateway_ms, bare_ms  median time of each side
//   rounds           rounds run
//   gateway_rss_kb, bare_rss_kb    growth of the resident size (VmRSS) over a side's first run
//   gateway_heap_kb, bare_heap_kb  heap in use at the end of a side's run, above its start
// The pairs:
//   Pair/DateRead    read a date column of 100,000 rows as dates: an open read-only
//                    recordset moved through every row vs stepping the statement and
//                    taking each text
//   Pair/EditSend    assign one field of each of 10,000 records and UpdateBatch vs 10,000
//                    UPDATEs through one prepared statement in one transaction
//   Pair/Series      10,000 numbers of a number series in one transaction vs one prepared
//                    UPDATE ... RETURNING stepped 10,000 times

#include <benchmark/benchmark.h>
#include "bench/BenchArgs.h"
#include "bench/BenchMeasure.h"

#include "app/core/NumberSeries.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"

#include <malloc.h>
#include <sqlite3.h>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kSent = 1000;

// Column declarations: 1 key, 21 texts, 2 memos, 10 integers, 5 reals/money, 8 dates, 3 bits.
QStringList columns() {
  QStringList c{QStringLiteral("Id INTEGER NOT NULL PRIMARY KEY")};
  for (int i = 0; i < 21; ++i) c << QStringLiteral("T%1 VARCHAR(%2)").arg(i).arg(i % 3 == 0 ? 50 : 20);
  for (int i = 0; i < 2; ++i) c << QStringLiteral("M%1 LONGTEXT").arg(i);
  for (int i = 0; i < 10; ++i) c << QStringLiteral("L%1 INTEGER").arg(i);
  for (int i = 0; i < 5; ++i)
    c << QStringLiteral("R%1 %2").arg(i).arg(i % 2 ? QStringLiteral("MONEY") : QStringLiteral("DOUBLE"));
  for (int i = 0; i < 8; ++i) c << QStringLiteral("D%1 DATETIME").arg(i);
  for (int i = 0; i < 3; ++i) c << QStringLiteral("B%1 BIT").arg(i);
  return c;
}

struct Data {
  QTemporaryDir dir;
  QString path;
  Data() {
    path = dir.path() + QStringLiteral("/iZorv.mdb");
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const QStringList cols = columns();
    sqlite3_exec(db,
                 QStringLiteral("CREATE TABLE Zarizeni (%1)").arg(cols.join(QLatin1String(", "))).toUtf8().constData(),
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("INSERT INTO Zarizeni VALUES (%1)").arg(marks.join(',')).toUtf8().constData(),
                       -1, &st, nullptr);
    for (int r = 1; r <= kRows; ++r) {
      int p = 1;
      sqlite3_bind_int(st, p++, r);
      for (int i = 0; i < 21; ++i) {
        if ((r + i) % 7 == 0) {
          sqlite3_bind_null(st, p++);
          continue;
        }
        const std::string t = "Hodnota " + std::to_string(r * 31 + i) + (i % 3 == 0 ? " s delším popisem" : "");
        sqlite3_bind_text(st, p++, t.c_str(), -1, SQLITE_TRANSIENT);
      }
      for (int i = 0; i < 2; ++i) {
        if (r % 3) {
          sqlite3_bind_null(st, p++);
          continue;
        }
        sqlite3_bind_text(st, p++, "Poznámka k zařízení, delší text na více slov.", -1, SQLITE_STATIC);
      }
      for (int i = 0; i < 10; ++i) sqlite3_bind_int(st, p++, r * (i + 1));
      for (int i = 0; i < 5; ++i) sqlite3_bind_double(st, p++, r * 1.25 + i);
      for (int i = 0; i < 8; ++i) {
        if (i > 4) {
          sqlite3_bind_null(st, p++);
          continue;
        }
        const std::string d =
            "20" + std::to_string(10 + i) + "-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 9);
        sqlite3_bind_text(st, p++, d.c_str(), -1, SQLITE_TRANSIENT);
      }
      for (int i = 0; i < 3; ++i) sqlite3_bind_int(st, p++, (r + i) % 2);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db,
                 "CREATE TABLE S_ID ( Kod VARCHAR(10) NOT NULL COLLATE NOCASE CHECK (length(Kod) <= 10), "
                 "Hodnota INTEGER, CONSTRAINT S_Id_PK PRIMARY KEY (Kod))",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO S_Id VALUES ('IdServis', 0), ('IdZarizeni', 0), ('IdRevize', 0)", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

Data& data() {
  static Data d;
  return d;
}

const QString kSelect = QStringLiteral("SELECT * FROM Zarizeni");

size_t heapInUse() { return bench::heapBytes(); }

using BareValue = std::variant<std::monostate, int64_t, double, std::string>;

// The bare reader: every row into a vector of values. Returns the values' own size.
size_t bareRead(sqlite3* db, std::vector<std::vector<BareValue>>& rows) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM Zarizeni", -1, &st, nullptr);
  const int n = sqlite3_column_count(st);
  size_t bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<BareValue> row(n);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
          row[c] = static_cast<int64_t>(sqlite3_column_int64(st, c));
          bytes += 8;
          break;
        case SQLITE_FLOAT:
          row[c] = sqlite3_column_double(st, c);
          bytes += 8;
          break;
        case SQLITE_NULL:
          break;
        default: {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          const int len = sqlite3_column_bytes(st, c);
          row[c] = std::string(t, len);
          bytes += len;
        }
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return bytes;
}

// The leanest bare reader: each row packed into one byte string.
size_t bareReadFlat(sqlite3* db, std::vector<std::string>& rows) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM Zarizeni", -1, &st, nullptr);
  const int n = sqlite3_column_count(st);
  size_t bytes = 0;
  std::string row;
  while (sqlite3_step(st) == SQLITE_ROW) {
    row.clear();
    for (int c = 0; c < n; ++c) {
      const int type = sqlite3_column_type(st, c);
      row.push_back(static_cast<char>(type));
      if (type == SQLITE_INTEGER) {
        const int64_t v = sqlite3_column_int64(st, c);
        row.append(reinterpret_cast<const char*>(&v), 8);
        bytes += 8;
      } else if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(st, c);
        row.append(reinterpret_cast<const char*>(&v), 8);
        bytes += 8;
      } else if (type != SQLITE_NULL) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const uint32_t len = static_cast<uint32_t>(sqlite3_column_bytes(st, c));
        row.append(reinterpret_cast<const char*>(&len), 4);
        row.append(t, len);
        bytes += len;
      }
    }
    rows.emplace_back(row);
  }
  sqlite3_finalize(st);
  return bytes;
}

void OpenStatic(benchmark::State& state) {
  auto conn = db::DbConnection::open(data().path);
  size_t valueBytes = 0;
  {
    std::vector<std::vector<BareValue>> rows;
    valueBytes = bareRead(conn->handle(), rows);
  }
  size_t held = 0;
  for (auto _ : state) {
    const size_t before = heapInUse();
    auto rs =
        conn->OpenRecordset(kSelect, db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
    held = heapInUse() - before;
    benchmark::DoNotOptimize(rs->RecordCount());
  }
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["value_bytes"] = static_cast<double>(valueBytes);
  state.counters["held_per_value"] = static_cast<double>(held) / static_cast<double>(valueBytes);
}

void BareStep(benchmark::State& state) {
  auto conn = db::DbConnection::open(data().path);
  size_t held = 0, valueBytes = 0;
  for (auto _ : state) {
    const size_t before = heapInUse();
    std::vector<std::vector<BareValue>> rows;
    valueBytes = bareRead(conn->handle(), rows);
    held = heapInUse() - before;
    benchmark::DoNotOptimize(rows.size());
  }
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["value_bytes"] = static_cast<double>(valueBytes);
  state.counters["held_per_value"] = static_cast<double>(held) / static_cast<double>(valueBytes);
}

void BareFlat(benchmark::State& state) {
  auto conn = db::DbConnection::open(data().path);
  size_t held = 0, valueBytes = 0;
  for (auto _ : state) {
    const size_t before = heapInUse();
    std::vector<std::string> rows;
    valueBytes = bareReadFlat(conn->handle(), rows);
    held = heapInUse() - before;
    benchmark::DoNotOptimize(rows.size());
  }
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["value_bytes"] = static_cast<double>(valueBytes);
  state.counters["held_per_value"] = static_cast<double>(held) / static_cast<double>(valueBytes);
}

void SendBatch(benchmark::State& state) {
  auto conn = db::DbConnection::open(data().path);
  auto rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM Zarizeni WHERE Id <= %1").arg(kSent * 2),
                                db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    rs->MoveFirst();
    for (int i = 0; i < kSent; ++i, rs->MoveNext()) {
      rs->field(QStringLiteral("T1")).setValue(vb::Variant(QStringLiteral("Změna %1").arg(round)));
      rs->field(QStringLiteral("L1")).setValue(vb::Variant(int32_t(round + i)));
    }
    rs->Update();
    state.ResumeTiming();
    rs->UpdateBatch(db::adAffectAll);
  }
}

void SendBare(benchmark::State& state) {
  auto conn = db::DbConnection::open(data().path);
  sqlite3* db = conn->handle();
  int round = 0;
  for (auto _ : state) {
    ++round;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Zarizeni SET T1 = ?, L1 = ? WHERE Id = ?", -1, &st, nullptr);
    const std::string text = "Změna " + std::to_string(round);
    for (int i = 0; i < kSent; ++i) {
      sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, round + i);
      sqlite3_bind_int(st, 3, i + 1);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
}

// ---- pairs ---------------------------------------------------------------------------------

long residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Side {
  std::function<void()> run;
  std::vector<double> ms;
  long rssKb = 0;
  double heapKb = 0;

  double timeOnce() {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  void measure(bool first) {
    const long rssBefore = residentKb();
    const size_t heapBefore = heapInUse();
    ms.push_back(timeOnce());
    if (first) {
      rssKb = residentKb() - rssBefore;
      heapKb = (static_cast<double>(heapInUse()) - static_cast<double>(heapBefore)) / 1024.0;
    }
  }
};

// Runs the gateway and the bare side alternately (ABBA order) until the median ratio settles.
void comparePair(benchmark::State& state, const std::function<void()>& gateway, const std::function<void()>& bare) {
  Side g, b;
  g.run = gateway;
  b.run = bare;
  g.timeOnce();  // warm both: caches, prepared statements, the page cache
  b.timeOnce();
  std::vector<double> ratios, medians;
  for (auto _ : state) {
    for (int round = 0; round < 201; ++round) {
      if (round % 2 == 0) {
        g.measure(round == 0);
        b.measure(round == 0);
      } else {
        b.measure(false);
        g.measure(false);
      }
      ratios.push_back(g.ms.back() / b.ms.back());
      medians.push_back(median(ratios));
      if (medians.size() >= 25) {
        const auto last = medians.end() - 9;
        const auto [lo, hi] = std::minmax_element(last, medians.end());
        if (*hi / *lo < 1.01) break;
      }
    }
    state.SetIterationTime(median(g.ms) / 1000.0);
  }
  state.counters["ratio"] = medians.back();
  state.counters["gateway_ms"] = median(g.ms);
  state.counters["bare_ms"] = median(b.ms);
  state.counters["rounds"] = static_cast<double>(ratios.size());
  state.counters["gateway_rss_kb"] = static_cast<double>(g.rssKb);
  state.counters["bare_rss_kb"] = static_cast<double>(b.rssKb);
  state.counters["gateway_heap_kb"] = g.heapKb;
  state.counters["bare_heap_kb"] = b.heapKb;
}

void PairDateRead(benchmark::State& state) {
  auto conn = db::DbConnection::open(data().path);
  const QString sql = QStringLiteral("SELECT D0 FROM Zarizeni");
  double sum = 0;
  comparePair(
      state,
      [&] {
        auto rs = conn->OpenRecordset(sql, db::CursorType::Static, db::LockType::ReadOnly);
        const db::Field date = rs->field(0);
        for (; !rs->isEOF(); rs->MoveNext()) {
          const vb::Variant v = date.Value();
          if (v.isDate()) sum += v.rawDouble();
        }
      },
      [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(conn->handle(), "SELECT D0 FROM Zarizeni", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
          const unsigned char* text = sqlite3_column_text(st, 0);
          if (text) sum += sqlite3_column_bytes(st, 0);
        }
        sqlite3_finalize(st);
      });
  benchmark::DoNotOptimize(sum);
}

constexpr int kEdited = 10000;

void PairEditSend(benchmark::State& state) {
  auto conn = db::DbConnection::open(data().path);
  auto rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM Zarizeni WHERE Id <= %1").arg(kEdited),
                                db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  // Two sets of new texts, used by turns, so that every round changes every record.
  std::vector<QString> texts[2];
  std::vector<std::string> bareTexts[2];
  for (int set = 0; set < 2; ++set)
    for (int i = 0; i < kEdited; ++i) {
      texts[set].push_back(QStringLiteral("Změna %1-%2").arg(set).arg(i));
      bareTexts[set].push_back(texts[set].back().toStdString());
    }
  int round = 0, bareRound = 0;
  comparePair(
      state,
      [&] {
        const std::vector<QString>& next = texts[++round % 2];
        const db::Field text = rs->field(QStringLiteral("T1"));
        int i = 0;
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext(), ++i) text.setValue(vb::Variant(next[i]));
        rs->UpdateBatch(db::adAffectAll);
      },
      [&] {
        const std::vector<std::string>& next = bareTexts[++bareRound % 2];
        sqlite3* db = conn->handle();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // Another column of the same width, so that the two sides never meet in one value.
        sqlite3_prepare_v2(db, "UPDATE Zarizeni SET T2 = ? WHERE Id = ?", -1, &st, nullptr);
        for (int i = 0; i < kEdited; ++i) {
          sqlite3_bind_text(st, 1, next[i].c_str(), static_cast<int>(next[i].size()), SQLITE_TRANSIENT);
          sqlite3_bind_int(st, 2, i + 1);
          sqlite3_step(st);
          sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      });
}

constexpr int kNumbers = 10000;

void PairSeries(benchmark::State& state) {
  auto conn = db::DbConnection::open(data().path);
  long last = 0;
  comparePair(
      state,
      [&] {
        db::TransactionGuard tx(conn);
        for (int i = 0; i < kNumbers; ++i)
          last = izorv::TakeSeriesNumber(*conn, QStringLiteral("IdZarizeni")).value_or(0);
        tx.commit();
      },
      [&] {
        sqlite3* db = conn->handle();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE S_Id SET Hodnota = Hodnota+1 WHERE Kod = ? RETURNING Hodnota", -1, &st, nullptr);
        for (int i = 0; i < kNumbers; ++i) {
          sqlite3_bind_text(st, 1, "IdZarizeni", -1, SQLITE_STATIC);
          while (sqlite3_step(st) == SQLITE_ROW) last = static_cast<long>(sqlite3_column_int64(st, 0));
          sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      });
  benchmark::DoNotOptimize(last);
}

}  // namespace

BENCHMARK(PairDateRead)
    ->Name("Pair/DateRead")
    ->Iterations(1)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PairEditSend)
    ->Name("Pair/EditSend")
    ->Iterations(1)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PairSeries)
    ->Name("Pair/Series")
    ->Iterations(1)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenStatic)->Name("Open/Static")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BareStep)->Name("Open/BareStep")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BareFlat)->Name("Open/BareFlat")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SendBatch)->Name("Send/Batch1000")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SendBare)->Name("Send/Bare1000")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Pairs interleaved and repeated unless the command line says otherwise.
  bench::InitializeInterleaved(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
