// The server link over loopback with TLS, a real server process on the other end, against
// the bare work of the same rows between two data files.
//   Link/CardOutIn  a card with 100 dependent rows checked out (Zamkni) and in (Odemkni);
//                   bare: the same rows read with sqlite3 from one file and written in one
//                   transaction into the other, plus one WebSocket ping-pong to the server.
//                   Counters per direction: ms (wall) and cpu_ms (this process plus the
//                   server process, from getrusage and /proc/<pid>/stat), ratios ours/bare.
//                   connect_ms: the part of one task spent on TLS, upgrade and hello.
//   Link/FullSync   Synchronizuj of 100,000 devices with three records each; bare: the same
//                   rows copied by one thread, table by table, in one transaction: one
//                   prepared SELECT on the central file reading the rows packed
//                   (PackedRows.h) in pages of the snapshot's size, one prepared INSERT on
//                   the other file binding each value (ratio, cpu_ratio; ours' processor
//                   time is the client's and the server's). xfer_ratio: against the same
//                   tables copied by INSERT ... SELECT through ATTACH, which SQLite does
//                   without decoding a value (no program ever sees the rows).
//                   peak_rss_mb: the client's peak RSS during the synchronisation (the peak
//                   is reset before it through /proc/self/clear_refs).
//   Link/HelloStall the longest ping-pong of a greeted connection while another workstation
//                   connects (password hashed at the default work factor), against 200 ms
//                   without a connection.
//   Link/Throughput twenty workstation processes (link_load_client), each on two cards of its
//                   own, 50 cycles each; ops_per_s counts check-outs and check-ins over the
//                   wall time from the first start to the last end (starts and hellos included).
// Each iteration runs ours and the bare form one after the other (interleaved).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QTimer>
#include <QWebSocket>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/core/Globals.h"
#include "app/core/LinkRows.h"
#include "app/core/Settings.h"
#include "app/serverlink/ServerPassword.h"
#include "app/serverlink/frmKomunikace.h"
#include "bench/BenchMeasure.h"
#include "bench/BenchSql.h"
#include "bench/PackedRows.h"
#include "platform/db/DbGateway.h"
#include "platform/net/LinkClient.h"
#include "platform/net/LinkProtocol.h"
#include "platform/settings/SettingsStore.h"
#include "platform/vbrt/Regional.h"
#include "server/LinkService.h"
#include "server/UserFile.h"
#include "tests/app/shell/StubDeviceList.h"

namespace {

constexpr int kDevices = 100000;
constexpr long kCard = 1;

double cpuMsSelf() { return bench::cpuSeconds() * 1000.0; }

// User plus system time of another process (its threads included), from /proc.
double cpuMsOf(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = f.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  // Fields 14 and 15 of the line (utime, stime); the list starts at field 3.
  return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

long statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLong();
  return 0;
}

using bench::mustExec;

// The device list with the card as its current row (the link window reads and patches it).
struct ListRow : StubDeviceList {
  std::map<QString, vb::Variant> fields{{QStringLiteral("id"), vb::Variant(int32_t(kCard))},
                                        {QStringLiteral("zamek"), vb::Variant(QString())}};
  long Rows() const override { return 1; }
  vb::Variant Field(const QString& name) const override {
    auto it = fields.find(name.toCaseFolded());
    return it == fields.end() ? vb::Variant() : it->second;
  }
  void SetField(const QString& name, const vb::Variant& value) override { fields[name.toCaseFolded()] = value; }
  QList<std::pair<QString, QString>> DeviceColumns() const override {
    return {{QStringLiteral("Id"), QStringLiteral("Id")}, {QStringLiteral("zamek"), QStringLiteral("Zamek")}};
  }
};

// The server, the central file and the workstation's file, made once for the run.
struct Env {
  QTemporaryDir dir;
  QString central, station, bareStation, pem, users, version;
  QProcess server;
  quint16 port = 0;
  ListRow list;
  std::unique_ptr<izorv::serverlink::frmKomunikace> link;
  sqlite3* centralDb = nullptr;
  sqlite3* stationDb = nullptr;
  QWebSocket ping;

  QString path(const QString& name) const { return dir.filePath(name); }
  ~Env() {
    server.kill();
    server.waitForFinished(5000);
    sqlite3_close(centralDb);
    sqlite3_close(stationDb);
  }

  Env() {
    central = path(QStringLiteral("central.mdb"));
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), central);
    QFile::setPermissions(central, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_open(QFile::encodeName(central).constData(), &centralDb);
    sqlite3_busy_timeout(centralDb, 10000);
    mustExec(centralDb, "BEGIN");
    mustExec(centralDb,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) "
             "INSERT INTO Zarizeni(Id,Nazev,VC,InvCis,Sekce,Zamek,PC,DPorizeni,Typ) "
             "SELECT i,'Přístroj '||i,'VC'||i,i,0,'',1000+i*0.5,'2020-01-15','Typ '||(i%50) FROM n");
    mustExec(centralDb,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200000) "
             "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) SELECT i+1000,(i+1)/2,'O','2025-03-01',i*1.5 FROM n");
    mustExec(centralDb,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) "
             "INSERT INTO Prislus(Id,Por,Nazev,PC) SELECT i,1,'Kabel',12.5 FROM n");
    // The card of the check-out: 100 dependent rows (its 2 maintenance records and its
    // accessory come from above).
    mustExec(centralDb,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<40) "
             "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena,Poznamka) SELECT 900000+i,1,'S','2025-06-01',i,'Kontrola '||i "
             "FROM n");
    mustExec(centralDb,
             "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i+1 FROM n WHERE i<30) "
             "INSERT INTO Prislus(Id,Por,Nazev,PC) SELECT 1,i,'Příslušenství '||i,i FROM n");
    mustExec(centralDb,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<27) "
             "INSERT INTO Prejali(Id,Por,Jmeno,Funkce,Datum) SELECT 1,i,'Jméno '||i,'sestra','2024-01-01' FROM n");
    mustExec(centralDb, "INSERT INTO Poznamky(Id,Poznamka) VALUES (1,'Poznámka ke kartě')");
    mustExec(centralDb, "COMMIT");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(centralDb, "SELECT Verze FROM S_Verze", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
      version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).trimmed();
    sqlite3_finalize(st);

    station = path(QStringLiteral("station/iZorv.mdb"));
    bareStation = path(QStringLiteral("bare.mdb"));
    QDir(dir.path()).mkpath(QStringLiteral("station"));
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), station);
    QFile::copy(QStringLiteral(IZORV_SUPPLIED_DATAFILE), bareStation);
    QFile::setPermissions(station, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(bareStation, QFile::ReadOwner | QFile::WriteOwner);

    pem = path(QStringLiteral("server.pem"));
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=izorv-bench"),
         QStringLiteral("-keyout"), path(QStringLiteral("server.key")), QStringLiteral("-out"), pem});
    openssl.waitForFinished(30000);
    users = path(QStringLiteral("users"));
    // The users file as the server's own --set-user writes it (default work factor).
    izorv::server::UserFile::setUser(users, QStringLiteral("alice"), QStringLiteral("heslo-alice"));
    for (int i = 0; i < 20; ++i)
      izorv::server::UserFile::setUser(users, QStringLiteral("ws%1").arg(i), QStringLiteral("heslo-%1").arg(i), nullptr,
                                       1000);

    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral(IZORV_SERVER_BINARY),
                 {QStringLiteral("--data"), central, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                  QStringLiteral("--cert"), pem, QStringLiteral("--key"), path(QStringLiteral("server.key")),
                  QStringLiteral("--users"), users});
    server.waitForStarted(10000);
    QByteArray line;
    while (!line.contains('\n') && server.waitForReadyRead(15000)) line += server.readAllStandardOutput();
    port = quint16(line.mid(10).trimmed().toUInt());
    if (port == 0) std::abort();

    db::DbGateway::Connections().Add(station);
    cDataPath = QFileInfo(station).absolutePath();
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("alice"));
    lInternet = true;
    Neighbours::setDeviceList(&list);
    for (const auto& [k, v] : std::map<QString, QString>{{QStringLiteral("IP"), QStringLiteral("127.0.0.1")},
                                                         {QStringLiteral("Port"), QString::number(port)},
                                                         {QStringLiteral("ServerCert"), pem}})
      RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(k), vb::Variant(v));
    link = std::make_unique<izorv::serverlink::frmKomunikace>(nullptr);
    typePassword();
    sqlite3_open(QFile::encodeName(station).constData(), &stationDb);
    sqlite3_busy_timeout(stationDb, 10000);
    openPing();
  }

  // The password dialog is answered once; the run remembers it.
  static void typePassword() {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->objectName() != QLatin1String("frmHesloServer")) return;
      timer->stop();
      auto* box = modal->findChild<QLineEdit*>(QStringLiteral("txtHeslo"));
      box->setText(QStringLiteral("heslo-alice"));
      modal->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
      timer->deleteLater();
    });
    timer->start();
  }

  void waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  // A connection of its own for the ping-pong of the bare side (greeted, so that it stays).
  void openPing() {
    QFile f(pem);
    f.open(QIODevice::ReadOnly);
    const QSslCertificate pinned = QSslCertificate::fromData(f.readAll(), QSsl::Pem).value(0);
    QObject::connect(&ping, &QWebSocket::sslErrors, &ping, [this, pinned](const QList<QSslError>& e) {
      if (ping.sslConfiguration().peerCertificate() == pinned) ping.ignoreSslErrors(e);
    });
    bool greeted = false;
    QObject::connect(&ping, &QWebSocket::textMessageReceived, &ping, [&greeted](const QString&) { greeted = true; });
    ping.open(QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(port)));
    waitUntil([this] { return ping.state() == QAbstractSocket::ConnectedState; });
    ping.sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("seq"), 1},
                                                    {QStringLiteral("op"), net::op::Hello},
                                                    {QStringLiteral("protocol"), net::LinkProtocolVersion},
                                                    {QStringLiteral("version"), version},
                                                    {QStringLiteral("login"), QStringLiteral("ws0")},
                                                    {QStringLiteral("password"), QStringLiteral("heslo-0")}})
                              .toJson(QJsonDocument::Compact)));
    waitUntil([&greeted] { return greeted; });
    ping.disconnect(&ping);
  }

  void pingPong() {
    bool back = false;
    auto c = QObject::connect(&ping, &QWebSocket::pong, &ping, [&back](quint64, const QByteArray&) { back = true; });
    ping.ping("x");
    waitUntil([&back] { return back; });
    QObject::disconnect(c);
  }
};

Env* env = nullptr;

// The bare copy of a card: its row and its dependent rows read from one file and written
// into the other in one transaction.
void bareCopyCard(sqlite3* from, sqlite3* to) {
  struct T {
    const char* table;
    const char* column;
  };
  static const T tables[] = {{"Dokumenty", "Id_z"}, {"NahrDily", "Id_z"}, {"Poznamky", "Id"},  {"Plany", "Id_z"},
                             {"Prejali", "Id"},     {"Prislus", "Id"},    {"Servisy", "Id_z"}, {"Zarizeni", "Id"}};
  std::vector<std::pair<const T*, std::vector<std::vector<sqlite3_value*>>>> read;
  for (const T& t : tables) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(from,
                       QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                           .arg(QLatin1String(t.table), QLatin1String(t.column))
                           .toUtf8()
                           .constData(),
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, int(kCard));
    std::vector<std::vector<sqlite3_value*>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) row.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    read.emplace_back(&t, std::move(rows));
  }
  mustExec(to, "BEGIN IMMEDIATE");
  for (auto& [t, rows] : read) {
    mustExec(to, QStringLiteral("DELETE FROM %1 WHERE %2 = %3")
                     .arg(QLatin1String(t->table), QLatin1String(t->column))
                     .arg(kCard)
                     .toUtf8()
                     .constData());
    if (rows.empty()) continue;
    QStringList marks(qsizetype(rows[0].size()), QStringLiteral("?"));
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(to,
                       QStringLiteral("INSERT INTO %1 VALUES (%2)")
                           .arg(QLatin1String(t->table), marks.join(QLatin1Char(',')))
                           .toUtf8()
                           .constData(),
                       -1, &ins, nullptr);
    for (auto& row : rows) {
      for (size_t i = 0; i < row.size(); ++i) sqlite3_bind_value(ins, int(i + 1), row[i]);
      sqlite3_step(ins);
      sqlite3_reset(ins);
      for (sqlite3_value* v : row) sqlite3_value_free(v);
    }
    sqlite3_finalize(ins);
  }
  mustExec(to, "COMMIT");
}

struct Clock {
  QElapsedTimer wall;
  double cpu0, server0;
  Clock() : cpu0(cpuMsSelf()), server0(cpuMsOf(env->server.processId())) { wall.start(); }
  double ms() const { return double(wall.nsecsElapsed()) / 1e6; }
  double cpu() const { return cpuMsSelf() - cpu0 + cpuMsOf(env->server.processId()) - server0; }
};

// A connection as one task of the link window makes it: TLS, the upgrade and the hello.
double connectMs(const QString& login, const QString& password) {
  Clock c;
  net::LinkClient client;
  net::LinkEndpoint at{QStringLiteral("127.0.0.1"), env->port, env->pem, 0};
  if (client.open(at))
    client.request({{QStringLiteral("op"), net::op::Hello},
                    {QStringLiteral("protocol"), net::LinkProtocolVersion},
                    {QStringLiteral("version"), env->version},
                    {QStringLiteral("login"), login},
                    {QStringLiteral("password"), password}});
  client.close();
  return c.ms();
}

// How long another, greeted connection waits for the server while a workstation connects with
// a password hashed at the default work factor: pings every 2 ms, the longest ping-pong.
void HelloStall(benchmark::State& state) {
  double worst = 0, quiet = 0;
  int n = 0;
  for (auto _ : state) {
    for (const bool withHello : {false, true}) {
      QElapsedTimer sent;
      double longest = 0;
      bool waiting = false;
      auto c = QObject::connect(&env->ping, &QWebSocket::pong, &env->ping, [&](quint64, const QByteArray&) {
        longest = std::max(longest, double(sent.nsecsElapsed()) / 1e6);
        waiting = false;
      });
      QTimer pinger;
      pinger.setInterval(2);
      QObject::connect(&pinger, &QTimer::timeout, &pinger, [&] {
        if (waiting) {
          longest = std::max(longest, double(sent.nsecsElapsed()) / 1e6);
          return;
        }
        waiting = true;
        sent.start();
        env->ping.ping("s");
      });
      pinger.start();
      if (withHello) {
        connectMs(QStringLiteral("alice"), QStringLiteral("heslo-alice"));
      } else {
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      }
      pinger.stop();
      env->waitUntil([&] { return !waiting; });
      QObject::disconnect(c);
      (withHello ? worst : quiet) += longest;
    }
    ++n;
    state.SetIterationTime(worst / 1e3 / n);
  }
  state.counters["longest_pingpong_during_hello_ms"] = worst / n;
  state.counters["longest_pingpong_quiet_ms"] = quiet / n;
}

void CardOutIn(benchmark::State& state) {
  double connectLight = 0, out = 0, bareOut = 0, in = 0, bareIn = 0, outCpu = 0, bareOutCpu = 0, inCpu = 0,
         bareInCpu = 0, connect = 0;
  int n = 0;
  for (auto _ : state) {
    {
      Clock c;
      if (!env->link->Zamkni(kCard)) state.SkipWithError("check-out failed");
      out += c.ms(), outCpu += c.cpu();
    }
    {
      Clock c;
      bareCopyCard(env->centralDb, env->stationDb);
      env->pingPong();
      bareOut += c.ms(), bareOutCpu += c.cpu();
    }
    {
      Clock c;
      if (!env->link->Odemkni(kCard)) state.SkipWithError("check-in failed");
      in += c.ms(), inCpu += c.cpu();
    }
    {
      Clock c;
      bareCopyCard(env->stationDb, env->centralDb);
      env->pingPong();
      bareIn += c.ms(), bareInCpu += c.cpu();
    }
    {
      // What one task spends before its first operation: TLS, the upgrade and the hello.
      connect += connectMs(QStringLiteral("alice"), QStringLiteral("heslo-alice"));
      // The same with a password hashed with 1,000 rounds instead of the default.
      connectLight += connectMs(QStringLiteral("ws1"), QStringLiteral("heslo-1"));
    }
    ++n;
    state.SetIterationTime((out + in) / 1e3 / n);
  }
  state.counters["out_ms"] = out / n;
  state.counters["bare_out_ms"] = bareOut / n;
  state.counters["out_ratio"] = out / bareOut;
  state.counters["out_cpu_ratio"] = outCpu / bareOutCpu;
  state.counters["in_ms"] = in / n;
  state.counters["bare_in_ms"] = bareIn / n;
  state.counters["in_ratio"] = in / bareIn;
  state.counters["in_cpu_ratio"] = inCpu / bareInCpu;
  state.counters["out_cpu_ms"] = outCpu / n;
  state.counters["in_cpu_ms"] = inCpu / n;
  state.counters["connect_ms"] = connect / n;
  state.counters["connect_1000_rounds_ms"] = connectLight / n;
}

// The lean copy of the synchronised tables: rows read packed, a page at a time, and bound
// value by value into one prepared INSERT per table, in one transaction.
void barePackedCopy() {
  sqlite3* to = nullptr;
  sqlite3_open(QFile::encodeName(env->bareStation).constData(), &to);
  mustExec(to, "BEGIN IMMEDIATE");
  for (const QString& t : izorv::linkrows::SyncTables()) {
    mustExec(to, QStringLiteral("DELETE FROM main.\"%1\"").arg(t).toUtf8().constData());
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(env->centralDb, QStringLiteral("SELECT * FROM \"%1\"").arg(t).toUtf8().constData(), -1, &sel,
                       nullptr);
    const int columns = sqlite3_column_count(sel);
    QStringList marks(columns, QStringLiteral("?"));
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(
        to,
        QStringLiteral("INSERT INTO main.\"%1\" VALUES (%2)").arg(t, marks.join(QLatin1Char(','))).toUtf8().constData(),
        -1, &ins, nullptr);
    for (bool more = true; more;) {
      bench::PackedRows page;
      page.read(sel, size_t(izorv::server::SnapshotChunkRows), more);
      for (size_t r = 0; r < page.rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
          std::string_view v;
          int type = 0;
          if (!page.value(r, c, v, &type)) {
            sqlite3_bind_null(ins, c + 1);
          } else if (type == SQLITE_INTEGER) {
            int64_t i = 0;
            std::memcpy(&i, v.data(), 8);
            sqlite3_bind_int64(ins, c + 1, i);
          } else if (type == SQLITE_FLOAT) {
            double d = 0;
            std::memcpy(&d, v.data(), 8);
            sqlite3_bind_double(ins, c + 1, d);
          } else {
            sqlite3_bind_text64(ins, c + 1, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
          }
        }
        if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
        sqlite3_reset(ins);
      }
    }
    sqlite3_finalize(sel);
    sqlite3_finalize(ins);
  }
  mustExec(to, "COMMIT");
  sqlite3_close(to);
}

// The same tables copied by SQLite's transfer of stored records through ATTACH.
void bareTransferCopy() {
  sqlite3* to = nullptr;
  sqlite3_open(QFile::encodeName(env->bareStation).constData(), &to);
  mustExec(to, QStringLiteral("ATTACH '%1' AS c").arg(env->central).toUtf8().constData());
  mustExec(to, "BEGIN IMMEDIATE");
  for (const QString& t : izorv::linkrows::SyncTables()) {
    mustExec(to, QStringLiteral("DELETE FROM main.%1").arg(t).toUtf8().constData());
    mustExec(to, QStringLiteral("INSERT INTO main.%1 SELECT * FROM c.%1").arg(t).toUtf8().constData());
  }
  mustExec(to, "COMMIT");
  sqlite3_close(to);
}

void FullSync(benchmark::State& state) {
  double ours = 0, bare = 0, xfer = 0, oursCpu = 0, bareCpu = 0, xferCpu = 0, serverCpu = 0;
  long peak = 0, before = 0;
  int n = 0;
  for (auto _ : state) {
    {
      QFile clear(QStringLiteral("/proc/self/clear_refs"));
      if (clear.open(QIODevice::WriteOnly)) clear.write("5");
      before = statusKb("VmRSS:");
      Clock c;
      if (!env->link->Synchronizuj()) state.SkipWithError("synchronisation failed");
      ours += c.ms(), oursCpu += c.cpu();
      serverCpu += cpuMsOf(env->server.processId()) - c.server0;
      peak = std::max(peak, statusKb("VmHWM:"));
    }
    {
      Clock c;
      barePackedCopy();
      bare += c.ms(), bareCpu += c.cpu();
    }
    {
      Clock c;
      bareTransferCopy();
      xfer += c.ms(), xferCpu += c.cpu();
    }
    ++n;
    state.SetIterationTime(ours / 1e3 / n);
  }
  state.counters["ours_ms"] = ours / n;
  state.counters["bare_ms"] = bare / n;
  state.counters["ratio"] = ours / bare;
  state.counters["cpu_ratio"] = oursCpu / bareCpu;
  state.counters["ours_cpu_ms"] = oursCpu / n;
  state.counters["bare_cpu_ms"] = bareCpu / n;
  state.counters["server_cpu_ms"] = serverCpu / n;
  state.counters["xfer_ms"] = xfer / n;
  state.counters["xfer_ratio"] = ours / xfer;
  state.counters["xfer_cpu_ratio"] = oursCpu / xferCpu;
  state.counters["peak_rss_mb"] = double(peak) / 1024;
  state.counters["rss_before_mb"] = double(before) / 1024;
}

void Throughput(benchmark::State& state) {
  double ops = 0, seconds = 0, serverCpu = 0;
  int round = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<QProcess>> clients;
    const double s0 = cpuMsOf(env->server.processId());
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < 20; ++i) {
      auto p = std::make_unique<QProcess>();
      p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
      p->start(QStringLiteral(IZORV_LOAD_CLIENT_BINARY),
               {QStringLiteral("--port"), QString::number(env->port), QStringLiteral("--cert"), env->pem,
                QStringLiteral("--login"), QStringLiteral("ws%1").arg(i), QStringLiteral("--password"),
                QStringLiteral("heslo-%1").arg(i), QStringLiteral("--version"), env->version, QStringLiteral("--cards"),
                QStringLiteral("%1,%2").arg(1000 + i).arg(2000 + i), QStringLiteral("--cycles"), QStringLiteral("50"),
                QStringLiteral("--seconds"), QStringLiteral("60"), QStringLiteral("--seed"),
                QString::number(round * 100 + i)});
      clients.push_back(std::move(p));
    }
    long count = 0;
    for (auto& p : clients) {
      if (!p->waitForFinished(90000)) p->kill(), p->waitForFinished(5000);
      for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
        if (line.startsWith("done ")) {
          const QList<QByteArray> f = line.split(' ');
          count += 2 * f[1].toLong() + f[2].toLong();
        }
    }
    seconds += double(wall.nsecsElapsed()) / 1e9;
    serverCpu += cpuMsOf(env->server.processId()) - s0;
    ops += double(count);
    ++round;
    state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
  }
  state.counters["ops_per_s"] = ops / seconds;
  state.counters["server_cpu_ms_per_op"] = serverCpu / ops;
}

}  // namespace

BENCHMARK(CardOutIn)->Name("Link/CardOutIn")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(HelloStall)->Name("Link/HelloStall")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FullSync)->Name("Link/FullSync")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Throughput)->Name("Link/Throughput")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::signal(SIGPIPE, SIG_IGN);
  settings::ScopedTestStore privateSettings;
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  std::vector<char*> args(argv, argv + argc);
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  Env e;
  env = &e;
  // The workstation starts as a copy of the central data.
  if (!e.link->Synchronizuj()) std::fprintf(stderr, "the first synchronisation failed\n");
  benchmark::RunSpecifiedBenchmarks();
  env = nullptr;
  Neighbours::setDeviceList(nullptr);
  e.link.reset();
  db::DbGateway::Connections().clear();
  return 0;
}
