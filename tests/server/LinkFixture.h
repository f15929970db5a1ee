#pragma once
// A central server process on loopback with a certificate and users file made for the test,
// a central data file, and workstation data files that take turns as the program's data
// file. The user types the server password into its dialog as a person would.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>

#include "app/core/Globals.h"
#include "app/core/Settings.h"
#include "app/serverlink/ServerPassword.h"
#include "app/serverlink/frmKomunikace.h"
#include "platform/db/DbGateway.h"
#include "server/UserFile.h"
#include "tests/app/shell/StubDeviceList.h"

namespace linktest {

inline QString suppliedDataFile() { return QStringLiteral(IZORV_SUPPLIED_DATAFILE); }

// The device list of the workstation: its current row as case-folded field names.
struct ListRow : StubDeviceList {
  std::map<QString, vb::Variant> fields;

  long Rows() const override { return 1; }
  vb::Variant Field(const QString& name) const override {
    auto it = fields.find(name.toCaseFolded());
    return it == fields.end() ? vb::Variant() : it->second;
  }
  void SetField(const QString& name, const vb::Variant& value) override { fields[name.toCaseFolded()] = value; }
  QList<std::pair<QString, QString>> DeviceColumns() const override {
    return {{QStringLiteral("Id"), QStringLiteral("Id")},
            {QStringLiteral("Nazev"), QStringLiteral("Nazev")},
            {QStringLiteral("zamek"), QStringLiteral("Zamek")}};
  }
};

// Runs statements on a data file outside the gateway and reads rows back.
class RawFile {
 public:
  explicit RawFile(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(m_db, 5000);
  }
  ~RawFile() { sqlite3_close(m_db); }
  void exec(const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << error << " in " << sql.toStdString();
      sqlite3_free(error);
    }
  }
  QStringList rows(const QString& sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(m_db) << " in " << sql.toStdString();
      return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      QStringList cols;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        cols << (sqlite3_column_type(st, i) == SQLITE_NULL
                     ? QStringLiteral("<null>")
                     : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
      out << cols.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
  }
  QString value(const QString& sql) { return rows(sql).value(0); }

 private:
  sqlite3* m_db = nullptr;
};

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    central = m_dir.filePath(QStringLiteral("central/iZorv.mdb"));
    QDir(m_dir.path()).mkpath(QStringLiteral("central"));
    ASSERT_TRUE(QFile::copy(suppliedDataFile(), central));
    QFile::setPermissions(central, QFile::ReadOwner | QFile::WriteOwner);
    makeCertificate(QStringLiteral("server"));
    users = m_dir.filePath(QStringLiteral("users"));
    for (const char* login : {"alice", "bob"})
      ASSERT_TRUE(izorv::server::UserFile::setUser(users, QString::fromLatin1(login), QStringLiteral("heslo-") + login,
                                                   nullptr, 1000));
    lInternet = true;
    izorv::serverlink::ServerPassword::forget();
    Neighbours::setDeviceList(&list);
  }

  void TearDown() override {
    Neighbours::setDeviceList(nullptr);
    link.reset();
    db::DbGateway::Connections().clear();
    stopServer();
    oPristupy.reset();
    lInternet = false;
    izorv::serverlink::ServerPassword::forget();
  }

  // A self-signed certificate and its key, named name.pem and name.key.
  void makeCertificate(const QString& name) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=izorv-test"), QStringLiteral("-keyout"), path(name + QStringLiteral(".key")),
                   QStringLiteral("-out"), path(name + QStringLiteral(".pem"))});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  }

  QString path(const QString& name) const { return m_dir.filePath(name); }

  // Starts the server on a free loopback port; fault names a test failure point, and
  // openFiles (when given) is the most files the server process may hold open (its soft limit).
  void startServer(const QString& fault = QString(), int openFiles = 0) {
    stopServer();
    m_server = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (fault.isEmpty())
      env.remove(QStringLiteral("IZORV_SERVER_FAULT"));
    else
      env.insert(QStringLiteral("IZORV_SERVER_FAULT"), fault);
    m_server->setProcessEnvironment(env);
    // The server ends with the test process, however that ends.
    m_server->setChildProcessModifier([openFiles] {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (openFiles > 0) {
        // The soft limit; the hard one stays above it, as a system's usually is.
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = rlim_t(openFiles);
        files.rlim_max = std::max(files.rlim_max, files.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &files);
      }
    });
    if (keepServerLog)
      m_server->setStandardErrorFile(path(QStringLiteral("server.log")), QIODevice::Append);
    else
      m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->start(QStringLiteral(IZORV_SERVER_BINARY),
                    {QStringLiteral("--data"), central, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--cert"), path(QStringLiteral("server.pem")), QStringLiteral("--key"),
                     path(QStringLiteral("server.key")), QStringLiteral("--users"), users});
    ASSERT_TRUE(m_server->waitForStarted(10000));
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    while (!line.contains('\n') && clock.elapsed() < 15000) {
      m_server->waitForReadyRead(200);
      line += m_server->readAllStandardOutput();
    }
    ASSERT_TRUE(line.startsWith("listening ")) << line.toStdString() << m_server->readAllStandardError().toStdString();
    port = line.mid(10).trimmed().toUShort();
    ASSERT_NE(port, 0);
  }

  // What the server has logged, when keepServerLog was set before it started (the log of
  // every server the test started, one after the other).
  QString serverLog() const {
    QFile log(m_dir.filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }
  // Waits, within seconds, until the server's log holds the text after its first `from`
  // characters (what it logged before, e.g. serverLog().size() taken earlier, is not counted).
  bool serverLogged(const QString& text, int ms = 20000, qsizetype from = 0) const {
    return QTest::qWaitFor([&] { return serverLog().indexOf(text, from) >= 0; }, ms);
  }

  bool serverRunning() const { return m_server && m_server->state() == QProcess::Running; }
  pid_t serverPid() const { return m_server ? pid_t(m_server->processId()) : 0; }

  // Sets the most files the running server process may hold open from now on.
  void setServerOpenFiles(int openFiles) {
    ASSERT_TRUE(m_server);
    rlimit old{};
    ASSERT_EQ(::prlimit(pid_t(m_server->processId()), RLIMIT_NOFILE, nullptr, &old), 0) << std::strerror(errno);
    const rlimit wanted{rlim_t(openFiles), old.rlim_max};
    ASSERT_EQ(::prlimit(pid_t(m_server->processId()), RLIMIT_NOFILE, &wanted, nullptr), 0) << std::strerror(errno);
  }

  // From now on the server process can open no file more: its limit is set to its lowest free
  // descriptor (a new file would get that one or a higher one).
  void leaveServerNoFile() {
    ASSERT_TRUE(m_server);
    const QStringList open = QDir(QStringLiteral("/proc/%1/fd").arg(m_server->processId()))
                                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    int lowestFree = 0;
    while (open.contains(QString::number(lowestFree))) ++lowestFree;
    setServerOpenFiles(lowestFree);
  }

  // How many files the server process holds open now.
  int serverOpenFiles() const {
    if (!m_server) return 0;
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(m_server->processId()))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
  }

  // The processor time the server process has used so far (its threads together).
  qint64 serverCpuMs() const {
    if (!m_server) return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_server->processId()));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The fields after the program's name (which ends with the last ')'): utime and stime
    // are the 12th and 13th of them, in clock ticks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
  }

  void stopServer() {
    if (!m_server) return;
    m_server->kill();
    m_server->waitForFinished(5000);
    m_server.reset();
  }

  // A workstation's own data file, filled from the supplied one.
  QString makeWorkstation(const QString& name) {
    const QString file = m_dir.filePath(name + QStringLiteral("/iZorv.mdb"));
    QDir(m_dir.path()).mkpath(name);
    EXPECT_TRUE(QFile::copy(suppliedDataFile(), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return file;
  }

  // The workstation becomes the program's data file, with this user signed in and the
  // server's address and pinned certificate in the settings.
  void useWorkstation(const QString& file, const QString& login, const QString& pinned = QString()) {
    link.reset();
    db::DbGateway::Connections().clear();
    db::DbGateway::Connections().Add(file);
    cDataPath = QFileInfo(file).absolutePath();
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(login);
    izorv::serverlink::ServerPassword::forget();
    m_login = login;
    setSetting(QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    setSetting(QStringLiteral("Port"), QString::number(port));
    setSetting(QStringLiteral("ServerCert"), pinned.isEmpty() ? path(QStringLiteral("server.pem")) : pinned);
    link = std::make_unique<izorv::serverlink::frmKomunikace>(nullptr);
  }

  static void setSetting(const QString& name, const QString& value) {
    ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(name), vb::Variant(value)));
  }

  // When the password dialog comes up, the user clicks into its box, types the password
  // and clicks OK (once per workstation session: the password is then remembered). A user
  // who takes thinkMs over it types only then.
  void typePasswordWhenAsked(const QString& password = QString(), int thinkMs = 0) {
    const QString text = password.isEmpty() ? QStringLiteral("heslo-") + m_login : password;
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, text, thinkMs] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->objectName() != QLatin1String("frmHesloServer")) return;
      timer->stop();
      if (thinkMs > 0) QTest::qWait(thinkMs);
      auto* box = modal->findChild<QLineEdit*>(QStringLiteral("txtHeslo"));
      QTest::mouseClick(box, Qt::LeftButton);
      QTest::keyClicks(box, text);
      QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
      timer->deleteLater();
    });
    timer->start();
    QTimer::singleShot(20000, timer, &QObject::deleteLater);
  }

  // Card 7 ("Defibrilátor"), free, in the central file.
  void addFreeCard7() {
    RawFile(central).exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (7,'Defibrilátor',0,'')"));
  }

  // The central file's data version, as a workstation of the same version says it in its hello.
  QString centralVersion() const {
    return RawFile(central).value(QStringLiteral("SELECT Verze FROM S_Verze")).trimmed();
  }

  // The list shows the device as its current row.
  void showInList(const QString& file, long id) {
    RawFile raw(file);
    list.fields.clear();
    list.fields[QStringLiteral("id")] = vb::Variant(int32_t(id));
    list.fields[QStringLiteral("nazev")] =
        vb::Variant(raw.value(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Id=%1").arg(id)));
    const QString mark = raw.value(QStringLiteral("SELECT ifnull(Zamek,'') FROM Zarizeni WHERE Id=%1").arg(id));
    list.fields[QStringLiteral("zamek")] = vb::Variant(mark);
  }

  quint16 port = 0;
  QString central;
  QString users;
  // The server's standard error goes to a file (serverLog) instead of the test's.
  bool keepServerLog = false;
  ListRow list;
  std::unique_ptr<izorv::serverlink::frmKomunikace> link;

 private:
  QTemporaryDir m_dir;
  std::unique_ptr<QProcess> m_server;
  QString m_login;
};

}  // namespace linktest
