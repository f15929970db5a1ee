// The start-up: one instance, the mode and the data folder, the data file opened and its
// version checked, the remote-access clean-up, the sleep settings restored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QAction>
#include <QCoreApplication>

#include "app/core/ConvertData.h"
#include "app/shell/StartUp.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using izorv::shell::RunStartUp;
using izorv::shell::StartUpResult;

// Every test runs on a ShellSession, which supplies the main window `w`, the program folder, the
// data file at `m_path` with its open handle `m_db`, and the `set`/`get`/`exec`/`q` helpers for
// settings and SQL.
class StartUp : public shelltest::ShellSession {};

// With no stored settings, the start-up must ask nothing, take the program folder as the data
// folder, work in intranet mode and open exactly one connection.
TEST_F(StartUp, FreshSettingsOpenTheProgramFolderInIntranet) {
  ui::MsgBoxScript boxes;
  // An empty MsgBoxScript supplies no answers, so the empty list checked next shows that no box
  // came up.
  EXPECT_EQ(RunStartUp(*w, programFolder), StartUpResult::Started);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(cDataPath, QDir(programFolder).absolutePath());
  EXPECT_FALSE(lInternet);
  EXPECT_EQ(w->StatusPanel(2), QStringLiteral("Intranet"));
  // The supplied data file carries 1.5.3, so the version read from the file equals the program's
  // own version here.
  EXPECT_EQ(w->cVerzeProgramu, QStringLiteral("1.5.3"));
  EXPECT_EQ(db::DbGateway::Connections().Count(), 1);
  EXPECT_TRUE(w->isVisible());
  // The splash is still present after a successful start; it is only removed later, by Zhasni.
  EXPECT_EQ(w->Splash() != nullptr, true);
}

// The lock is taken by the test itself, so a refused second start can be shown without a second
// process.
TEST_F(StartUp, ASecondInstanceIsRefused) {
  // Another process of the user holds the installation's lock (an open file description of
  // its own).
  const QString lockPath = izorv::shell::InstanceLockPath(programFolder);
  QDir().mkpath(QFileInfo(lockPath).absolutePath());
  // The lock file is created with owner-only permissions if it is missing, in the folder that
  // InstanceLockPath places it in.
  const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  // F_OFD_SETLK ties the write lock to this open file description rather than to the process.
  // RunStartUp's own attempt therefore conflicts with it, even though both run in the same
  // process.
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);

  // The recorder counts sounds. A refusal comes with exactly one sound alongside its critical box.
  SoundRecorder sound;
  ui::MsgBoxScript boxes{ui::vbOK};
  // The box is answered with OK. The start-up ends before any connection is made, which the zero
  // count below confirms.
  EXPECT_EQ(RunStartUp(*w, programFolder), StartUpResult::Ended);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Program již je spuštěn."));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  EXPECT_EQ(boxes.last().title, QStringLiteral("iZorv"));
  EXPECT_EQ(sound.events().size(), 1);
  EXPECT_EQ(db::DbGateway::Connections().Count(), 0);  // the data file is not touched
  ::close(fd);

  // Once the other instance is gone the program starts.
  EXPECT_EQ(RunStartUp(*w, programFolder), StartUpResult::Started);
}

// A DataPath folder that exists but holds no data file leads to a warning naming both places,
// followed by a start from the program folder.
TEST_F(StartUp, AFolderWithoutTheDataFileFallsBackToTheProgramFolder) {
  const QString empty = QDir(programFolder).filePath(QStringLiteral("prazdna"));
  QDir().mkpath(empty);
  set(QStringLiteral("DataPath"), empty);
  // One OK answer is supplied because exactly one exclamation box is expected.
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_EQ(RunStartUp(*w, programFolder), StartUpResult::Started);
  ASSERT_EQ(boxes.boxes().size(), 1);
  // The prompt joins its lines with a CR LF pair and names the fallback file by its absolute path
  // in the program folder.
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Data aplikace nebyla nalezena na nastaveném umístění ") + empty +
                                     QStringLiteral("\r\nBude otevřen implicitní datový soubor ") +
                                     QDir(programFolder).absolutePath() + QStringLiteral("/iZorv.mdb"));
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  EXPECT_EQ(cDataPath, QDir(programFolder).absolutePath());
}

// The data file is renamed to upper case. The start-up must still find it, keep the configured
// folder and open the file under the name it has on disk.
TEST_F(StartUp, TheDataFileIsFoundWithoutRegardToCase) {
  const QString other = makeDataFolder(QStringLiteral("data"));
  QFile::rename(QDir(other).filePath(QStringLiteral("iZorv.mdb")), QDir(other).filePath(QStringLiteral("IZORV.MDB")));
  set(QStringLiteral("DataPath"), other);
  ui::MsgBoxScript boxes;
  EXPECT_EQ(RunStartUp(*w, programFolder), StartUpResult::Started);
  EXPECT_EQ(cDataPath, other);
  // The connection's path ends in the upper-case name, so the name found on disk is used rather
  // than the expected spelling.
  EXPECT_TRUE(db::DbGateway::MainConnection()->filePath().endsWith(QStringLiteral("IZORV.MDB")));
}

// Two rounds are run: first with no data file at all, then with a text file under the data file's
// name. Both must end the start-up with the same connection message.
TEST_F(StartUp, NoDataFileOrNotADatabaseEndsTheProgram) {
  for (const bool garbage : {false, true}) {
    SCOPED_TRACE(garbage);
    // The file is removed first, so the first round has no file and the second writes its garbage
    // into a fresh file.
    QFile::remove(m_path);
    if (garbage) {
      QFile f(m_path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("toto neni databaze, jen text v souboru iZorv.mdb");
    }
    SoundRecorder sound;
    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_EQ(RunStartUp(*w, programFolder), StartUpResult::Ended);
    EXPECT_EQ(boxes.last().prompt,
              QStringLiteral("Nelze se připojit na databázi ") + m_path + QStringLiteral(". Aplikace bude ukončena."));
    // This box's title differs from the instance box's title; the expected texts are taken as they
    // stand.
    EXPECT_EQ(boxes.last().title, QStringLiteral("Zorv"));
    EXPECT_EQ(db::DbGateway::Connections().Count(), 0);
    // Each round releases the instance lock its start-up took. Without this, the next round would
    // be refused as a second instance.
    izorv::shell::ReleaseInstanceLock();
  }
}

// The version check is table-driven. Each case prepares a fresh copy of the supplied file, writes
// or deletes the stored version, sets the version kept in the settings, and then checks whether
// the file is converted, opened or refused.
TEST_F(StartUp, VersionTest) {
  struct Case {
    const char* stored;  // nullptr: no row in S_Verze
    const char* registry;
    int expected;  // -1 converted, 0 opened as it is, 1 refused
  };
  // Any stored 1.5.x opens as it is, lower versions are converted and higher ones refused.
  // "1.10.0" is refused, so the parts are compared as numbers: as text it would sort below
  // "1.5.3". "1.5", with a single dot, is treated like a missing version and converted.
  const Case cases[] = {
      {"1.5.3", nullptr, 0},  {"1.5.0", nullptr, 0}, {"1.5.9", nullptr, 0}, {"1.4.2", nullptr, -1},
      {"0.9.0", nullptr, -1}, {"1.6.0", nullptr, 1}, {"2.0.0", nullptr, 1}, {"1.10.0", nullptr, 1},
      {nullptr, nullptr, -1}, {nullptr, "1.5.1", 0}, {"1.5", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // All state left by the previous case is reset: connections, the instance lock and the data
    // file.
    db::DbGateway::Connections().clear();
    izorv::shell::ReleaseInstanceLock();
    QFile::remove(m_path);
    ASSERT_TRUE(QFile::copy(testdata::suppliedDataFile(), m_path));
    // The copy is made readable and writable by its owner, so that the start-up and the conversion
    // can write to it.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    // The fixture's handle still points at the file removed above, so it is reopened on the new
    // copy before the version row is edited.
    sqlite3_close(m_db);
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    if (c.stored)
      ASSERT_EQ(exec(QStringLiteral("UPDATE S_Verze SET Verze = '%1'").arg(QString::fromLatin1(c.stored))), SQLITE_OK);
    else
      ASSERT_EQ(exec(QStringLiteral("DELETE FROM S_Verze")), SQLITE_OK);
    set(QStringLiteral("Verze"), c.registry ? QString::fromLatin1(c.registry) : QString());

    SoundRecorder sound;
    ui::MsgBoxScript boxes;
    // Only a refusal shows a box, and it needs an OK. A case that opens or converts the file must
    // show none.
    if (c.expected > 0) boxes.answer(ui::vbOK);
    const StartUpResult result = RunStartUp(*w, programFolder);
    if (c.expected > 0) {
      EXPECT_EQ(result, StartUpResult::Ended);
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.last().title, QStringLiteral("Otevření dat"));
      EXPECT_EQ(boxes.last().prompt, QStringLiteral("Verze programu (1.5.3) je nižší než verze datového souboru ") +
                                         m_path + QStringLiteral(". (") + QString::fromLatin1(c.stored) +
                                         QStringLiteral(" )\r\nProgram bude ukončen."));
      continue;
    }
    EXPECT_EQ(result, StartUpResult::Started);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // The version the window reports is the one found before any conversion. It is the stored
    // version when that has the form a.b.c, otherwise the settings value, otherwise "1.0.0". For
    // example, {"1.5", nullptr} gives "1.0.0", and {nullptr, "1.5.1"} gives "1.5.1".
    const QString found = c.stored && QString::fromLatin1(c.stored).count(QLatin1Char('.')) == 2
                              ? QString::fromLatin1(c.stored)
                              : QString::fromLatin1(c.registry ? c.registry : "1.0.0");
    EXPECT_EQ(w->cVerzeProgramu, found);
    // With neither a row nor a settings value, the assumed 1.0.0 is also written back to the
    // settings.
    if (!c.stored && !c.registry) {
      EXPECT_EQ(get(QStringLiteral("Verze")), QStringLiteral("1.0.0"));
    }
    if (c.expected < 0) {
      // A converted file ends with exactly one version row, holding the program's version 1.5.3.
      EXPECT_EQ(q(QStringLiteral("SELECT Verze FROM S_Verze")), QStringList{QStringLiteral("1.5.3")});
    }
  }
}

// In internet mode with AutoNet, the user is asked about the network folder only when it is
// reachable. The local copy's lock and login rows are cleared unless the network is chosen, and
// the network file's rows are left in every case.
TEST_F(StartUp, RemoteAccessWithAndWithoutTheNetworkFolder) {
  const QString local = makeDataFolder(QStringLiteral("lokal"));
  const QString net = makeDataFolder(QStringLiteral("sit"));
  const QString localFile = QDir(local).filePath(QStringLiteral("iZorv.mdb"));
  // Adds one S_Lock row and one S_Prihlaseni row, so a file that nobody has cleaned counts 2.
  auto seedRows = [](const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db,
                 "INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',1,'jiny');"
                 "INSERT INTO S_Prihlaseni(Uzivatel,DCas) VALUES ('jiny','2026-01-01 08:00:00')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  // Counts the rows of both tables together: 2 means the file was left alone, 0 means both were
  // cleared.
  auto count = [](const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM S_Lock) + (SELECT count(*) FROM S_Prihlaseni)", -1, &st,
                       nullptr);
    sqlite3_step(st);
    const int n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  };
  set(QStringLiteral("Internet"), QStringLiteral("1"));
  set(QStringLiteral("AutoNet"), QStringLiteral("1"));
  set(QStringLiteral("DataPath"), local);

  struct Case {
    const char* name;
    bool netThere;
    int answer;  // 0: no question expected
    bool network;
  };
  // answer 0 means no box is expected at all. The unreachable case is modelled by a NetData folder
  // that does not exist.
  const Case cases[] = {
      {"network reachable, Yes", true, ui::vbYes, true},
      {"network reachable, No", true, ui::vbNo, false},
      {"network missing", false, 0, false},
  };
  // The network file is seeded once, before the loop. Its count staying at 2 across all cases
  // shows that no case clears it.
  seedRows(QDir(net).filePath(QStringLiteral("iZorv.mdb")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db::DbGateway::Connections().clear();
    izorv::shell::ReleaseInstanceLock();
    // The local copy is reseeded in every case, because the previous case may have cleared it.
    seedRows(localFile);
    set(QStringLiteral("NetData"), c.netThere ? net : net + QStringLiteral("-nedostupna"));
    // The server menu item's data is cleared before each case, since only the case where Yes is
    // answered sets it.
    w->MenuItem(QStringLiteral("mnuServer"))->setData(QVariant());
    ui::MsgBoxScript boxes;
    if (c.answer) boxes.answer(c.answer);
    ASSERT_EQ(RunStartUp(*w, programFolder), StartUpResult::Started);
    // A box appears only when the network folder is reachable and a question is expected.
    ASSERT_EQ(boxes.boxes().size(), c.answer ? 1 : 0);
    if (c.answer) {
      EXPECT_EQ(boxes.last().prompt, QStringLiteral("Je umožněno připojení do firemní sítě. Připojit?"));
      EXPECT_EQ(boxes.last().buttons, ui::vbYesNo);
    }
    // Choosing the network switches to intranet: the data path moves to the network folder and the
    // status panel shows Intranet. Otherwise the workstation stays in internet mode on its local
    // copy.
    EXPECT_EQ(lInternet, !c.network);
    EXPECT_EQ(cDataPath, c.network ? net : local);
    EXPECT_EQ(w->StatusPanel(2), c.network ? QStringLiteral("Intranet") : QStringLiteral("Internet"));
    EXPECT_EQ(w->MenuItem(QStringLiteral("mnuServer"))->data().toString(),
              c.network ? QStringLiteral("Internet") : QString());
    // The workstation's own copy is cleaned, the shared data never.
    EXPECT_EQ(count(localFile), c.network ? 2 : 0);
    // The shared network file keeps both seeded rows in every case.
    EXPECT_EQ(count(QDir(net).filePath(QStringLiteral("iZorv.mdb"))), 2);
  }

  // A remote workstation whose data folder names the shared data leaves its rows alone.
  db::DbGateway::Connections().clear();
  // A final start with AutoNet off and DataPath equal to NetData: the workstation is remote, yet
  // it works on the shared file, so its rows must survive.
  izorv::shell::ReleaseInstanceLock();
  set(QStringLiteral("AutoNet"), QStringLiteral("0"));
  set(QStringLiteral("NetData"), net);
  set(QStringLiteral("DataPath"), net);
  ui::MsgBoxScript boxes;
  ASSERT_EQ(RunStartUp(*w, programFolder), StartUpResult::Started);
  // The program stays in internet mode even though its data folder is the network folder.
  EXPECT_TRUE(lInternet);
  EXPECT_EQ(count(QDir(net).filePath(QStringLiteral("iZorv.mdb"))), 2);
}

// Dropping S_Lock from the local copy makes the internet-mode clean-up fail. The test checks that
// this failure ends the start-up through a critical message rather than an exception.
TEST_F(StartUp, AFailedCleanUpOfTheLocalCopyEndsTheProgramWithAMessage) {
  // A local copy whose lock table is gone: the clean-up cannot run.
  const QString local = makeDataFolder(QStringLiteral("lokal"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir(local).filePath(QStringLiteral("iZorv.mdb"))).constData(), &db),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE S_Lock", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  set(QStringLiteral("Internet"), QStringLiteral("1"));
  set(QStringLiteral("DataPath"), local);

  ui::MsgBoxScript boxes{ui::vbOK};
  StartUpResult result = StartUpResult::Started;
  // Any exception escaping RunStartUp fails this check, and the preset Started is replaced only by
  // a returned result.
  EXPECT_NO_THROW(result = RunStartUp(*w, programFolder));
  EXPECT_EQ(result, StartUpResult::Ended);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.endsWith(QStringLiteral("Program bude ukončen.")))
      << boxes.last().prompt.toStdString();
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  EXPECT_EQ(boxes.last().title, QStringLiteral("iZorv"));
}

// Only the value "1" ticks a sleep menu item: "0", an unknown "x" and an empty value all leave it
// unticked.
TEST_F(StartUp, SleepSettingsComeBackAsCheckMarks) {
  struct Case {
    const char* end;
    const char* disable;
    bool endChecked, disableChecked;
  };
  // Each case sets the two settings independently, so every combination of the two ticks is
  // covered, including both on.
  const Case cases[] = {
      {"0", "1", false, true}, {"1", "0", true, false}, {"x", "", false, false}, {"1", "1", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.end) + "/" + c.disable);
    db::DbGateway::Connections().clear();
    izorv::shell::ReleaseInstanceLock();
    set(QStringLiteral("POWEREND"), QString::fromLatin1(c.end));
    set(QStringLiteral("POWERDISABLE"), QString::fromLatin1(c.disable));
    ui::MsgBoxScript boxes;
    ASSERT_EQ(RunStartUp(*w, programFolder), StartUpResult::Started);
    EXPECT_EQ(w->MenuItem(QStringLiteral("mnuPowerEndApplication"))->isChecked(), c.endChecked);
    EXPECT_EQ(w->MenuItem(QStringLiteral("mnuPowerDisableSuspend"))->isChecked(), c.disableChecked);
  }
}

}  // namespace

namespace {

// A menu command chosen while the conversion runs (posted or triggered at once) is carried
// out only after the conversion has ended; meanwhile the status bar tells what runs.
TEST_F(StartUp, AMenuCommandDuringTheConversionRunsOnlyAfterIt) {
  struct Recorder : IRunWindow {
    QStringList runs;
    std::function<QString()> state;
    bool Run() override {
      runs << state();
      return true;
    }
  } recorder;
  // The state lambda reads the version row through the fixture. "during 1.4.2" would reveal a run
  // inside the conversion, and "after 1.5.3" a run once it had finished.
  recorder.state = [this] {
    return (ui::LongWork::isActive() ? QStringLiteral("during ") : QStringLiteral("after ")) +
           q(QStringLiteral("SELECT Verze FROM S_Verze")).join(QLatin1Char(','));
  };
  // The mnuHZmeny item reaches the recorder through this neighbour. It is reset at the end of the
  // test so later tests do not see it.
  Neighbours::setBulkChange(&recorder);
  QAction* item = w->MenuItem(QStringLiteral("mnuHZmeny"));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());

  // A stored version of 1.4.2 forces a conversion on start, giving a long work to interrupt.
  ASSERT_EQ(exec(QStringLiteral("UPDATE S_Verze SET Verze = '1.4.2'")), SQLITE_OK);
  QString statusDuring;
  // The hook fires at every conversion step. Only the Zarizeni table copy is used, giving one
  // point in the middle of the conversion.
  izorv::setConversionStepHook([&](const QString& step) {
    if (step != QStringLiteral("CopyTableData Zarizeni")) return;
    statusDuring = w->StatusPanel(1);
    // The command is issued twice, once queued and once directly. Both paths must be deferred
    // until the conversion has finished.
    QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
    item->trigger();
  });
  ui::MsgBoxScript boxes;
  const StartUpResult result = RunStartUp(*w, programFolder);
  // The hook is removed before the checks, so later conversions do not trigger the menu item
  // again.
  izorv::setConversionStepHook({});
  ASSERT_EQ(result, StartUpResult::Started);
  EXPECT_EQ(statusDuring, QStringLiteral("Probíhá převod dat z verze 1.4.2 ..."));
  // Neither command ran inside RunStartUp, even though the direct trigger was made during it.
  EXPECT_TRUE(recorder.runs.isEmpty());

  // Processing the pending events runs both deferred commands. Each sees no active long work and
  // the converted version, and the status panel is empty again.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(recorder.runs, QStringList({"after 1.5.3", "after 1.5.3"}));
  EXPECT_EQ(w->StatusPanel(1), QString());
  Neighbours::setBulkChange(nullptr);
}

// Only a missing version table or row counts as "no version"; any other failure to read
// it ends the start-up with its message and converts nothing.
TEST_F(StartUp, AnUnreadableVersionEndsTheStartUp) {
  // S_Verze is replaced by a view whose only row cannot be computed.
  ASSERT_EQ(exec(QStringLiteral("DROP TABLE S_Verze")), SQLITE_OK);
  // In SQLite, abs of the smallest 64-bit integer raises an integer-overflow error. Reading the
  // version therefore fails with an error other than a missing table or row.
  ASSERT_EQ(exec(QStringLiteral("CREATE VIEW S_Verze AS SELECT abs(-9223372036854775807 - 1) AS Verze")), SQLITE_OK);
  // The schema is recorded before the start-up, so that any change made by a conversion would show
  // up in the comparison.
  const QStringList tables = q(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name"));
  SoundRecorder sound;
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_EQ(RunStartUp(*w, programFolder), StartUpResult::Ended);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Nelze přečíst verzi datového souboru ") + m_path +
                                             QStringLiteral(":\r\n")))
      << boxes.last().prompt.toStdString();
  EXPECT_TRUE(boxes.last().prompt.endsWith(QStringLiteral("\r\nProgram bude ukončen.")));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Otevření dat"));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  // An unchanged schema shows that nothing was converted after the read error.
  EXPECT_EQ(q(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name")), tables);

  // A file without the table is an old one: it is converted.
  db::DbGateway::Connections().clear();
  izorv::shell::ReleaseInstanceLock();
  // Without the view there is no version table. The file counts as an old one, is converted
  // without a box, and gains a version row holding 1.5.3.
  ASSERT_EQ(exec(QStringLiteral("DROP VIEW S_Verze")), SQLITE_OK);
  ui::MsgBoxScript none;
  EXPECT_EQ(RunStartUp(*w, programFolder), StartUpResult::Started);
  EXPECT_EQ(q(QStringLiteral("SELECT Verze FROM S_Verze")), QStringList{QStringLiteral("1.5.3")});
}

}  // namespace
