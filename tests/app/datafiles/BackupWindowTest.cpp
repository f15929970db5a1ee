// The backup window in a logged-in session on a copy of the data file, driven as the user
// drives it: the folder typed into its box, its buttons clicked, its questions answered.
// Also the folder check on real folders and a read-only mount.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>

#include <sys/mount.h>

#include "app/core/Locks.h"
#include "app/core/SafetyCopy.h"
#include "app/datafiles/BackupFolder.h"
#include "app/datafiles/BackupWork.h"
#include "app/datafiles/DataFiles.h"
#include "app/datafiles/frmZaloha.h"
#include "app/shell/Login.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/sound/Sound.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using namespace izorv::datafiles;

// ---- the folder check ---------------------------------------------------------------------

class FolderCheck : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  SoundRecorder sounds;
  QString mountOf(const QString& path) { return QStorageInfo(path).rootPath(); }
};

TEST_F(FolderCheck, PathsAndMissingFolders) {
  const QString missing = dir.filePath("nova");
  const QString missingParent = dir.filePath("a/b");
  const QString mount = mountOf(dir.path());
  const struct {
    QString path;
    bool forWriting;
    QList<int> answers;
    bool result;
    QString lastPrompt;  // empty: no box
  } cases[] = {
      {"", true, {ui::vbOK}, false, "Cesta pro zálohu dat je neplatná."},
      {"zaloha/data", false, {ui::vbOK}, false, "Cesta pro zálohu dat je neplatná."},
      {dir.path(), true, {}, true, ""},
      {dir.path() + "/", false, {}, true, ""},
      {missing, false, {ui::vbOK}, false, "Zadaná složka neexistuje"},
      {missing, true, {ui::vbCancel}, false, "Zadaná složka neexistuje. Chcete ji vytvořit ?"},
      {missingParent,
       true,
       {ui::vbOK, ui::vbCancel},
       false,
       "Na jednotce  " + mount + ": nelze vytvořit zadanou složku."},
      {missing, true, {ui::vbOK}, true, "Zadaná složka neexistuje. Chcete ji vytvořit ?"},
  };
  for (const auto& c : cases) {
    ui::MsgBoxScript boxes;
    for (int a : c.answers) boxes.answer(a);
    EXPECT_EQ(CheckBackupPath(c.path, c.forWriting), c.result) << c.path.toStdString();
    if (c.lastPrompt.isEmpty()) {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << c.path.toStdString();
    } else {
      ASSERT_FALSE(boxes.boxes().isEmpty()) << c.path.toStdString();
      EXPECT_EQ(boxes.last().prompt, c.lastPrompt);
      EXPECT_EQ(boxes.last().title, "Záloha dat evidence");
    }
    EXPECT_EQ(boxes.pendingAnswers(), 0) << c.path.toStdString();
  }
  EXPECT_TRUE(QFileInfo(missing).isDir());  // created by the last case
  EXPECT_FALSE(QFileInfo(dir.filePath("a")).exists());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());  // the write test cleans up
  EXPECT_EQ(sounds.events().count(SoundRecorder::beepEvent()), 7);                // one before every box
}

TEST_F(FolderCheck, AReadOnlyMountIsAWriteProtectedMedium) {
  const QString mnt = dir.filePath("medium");
  QDir().mkpath(mnt);
  if (::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", MS_RDONLY, "size=256k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  struct Unmount {
    QString at;
    ~Unmount() { ::umount(QFile::encodeName(at).constData()); }
  } unmount{mnt};

  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    EXPECT_FALSE(CheckBackupPath(mnt, true));
    EXPECT_EQ(boxes.last().prompt, "Médium v jednotce  " + mnt + ": je chráněno proti zápisu.");
    EXPECT_EQ(boxes.last().buttons, ui::vbRetryCancel);
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  }
  EXPECT_TRUE(CheckBackupPath(mnt, false));  // reading a backup from it is fine
  {
    // The protection removed, Retry completes the check.
    ui::MsgBoxScript boxes{ui::vbRetry};
    boxes.onBox = [&](const ui::MsgBoxRecord&) {
      ::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", MS_REMOUNT, "size=256k");
    };
    EXPECT_TRUE(CheckBackupPath(mnt, true));
    EXPECT_EQ(boxes.boxes().size(), 1);
  }
}

// A drive that does not answer is "not ready" only on a removable medium; any other drive
// that does not answer, or none at all, is invalid; a CD or DVD is invalid for a backup only.
TEST_F(FolderCheck, TheDriveOfTheFolder) {
  const struct {
    bool found, ready, removable;
    const char* fsType;
    bool forWriting;
    QString refusal;
  } cases[] = {
      {true, true, false, "ext4", true, ""},
      {true, true, true, "vfat", true, ""},
      {true, false, true, "vfat", true, "Jednotka  /media/usb: není připravena."},
      {true, false, true, "vfat", false, "Jednotka  /media/usb: není připravena."},
      {true, false, false, "nfs4", true, "Jednotka  /media/usb je neplatná."},
      {true, false, false, "nfs4", false, "Jednotka  /media/usb je neplatná."},
      {false, false, false, "", false, "Jednotka  /media/usb je neplatná."},
      {true, true, true, "iso9660", true, "Jednotka  /media/usb je neplatná."},
      {true, true, true, "udf", true, "Jednotka  /media/usb je neplatná."},
      {true, true, true, "iso9660", false, ""},
  };
  for (const auto& c : cases) {
    DriveInfo drive{c.found, "/media/usb", c.fsType, c.ready, c.removable};
    EXPECT_EQ(DriveRefusal(drive, c.forWriting), c.refusal)
        << c.found << c.ready << c.removable << c.fsType << c.forWriting;
  }
  // The temporary folder lies on a drive that answers.
  const DriveInfo here = LookUpDrive(dir.path());
  EXPECT_TRUE(here.found);
  EXPECT_TRUE(here.ready);
  EXPECT_EQ(here.mount, mountOf(dir.path()));
}

// ---- the window ---------------------------------------------------------------------------

class BackupWindow : public shelltest::ShellSession {
 protected:
  void SetUp() override {
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    startUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(folder.isValid());
    Neighbours::setDeviceList(&list);
    {
      ui::MsgBoxScript boxes;
      ASSERT_EQ(izorv::shell::LoginUser(*w), izorv::shell::LoginResult::LoggedIn);  // the first user: administrator
    }
    InstallDataFiles();
    sql("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'Monitor',1)");
  }
  void TearDown() override {
    setStageHook(nullptr);
    win.reset();
    ShellSession::TearDown();
  }
  void sql(const QString& s) { ASSERT_EQ(exec(s), SQLITE_OK) << s.toStdString(); }

  // Opens the window as the command does, without its modal loop.
  void open() {
    ASSERT_TRUE(izorv::AcquireLock(QStringLiteral("Zaloha")));
    win = std::make_unique<frmZaloha>(w);
    win->show();
    QApplication::setActiveWindow(win.get());
  }
  // Types a folder into the empty folder box as the user does and leaves the box.
  void typeFolder(const QString& path) {
    QLineEdit* edit = win->ftbPath->txtInput();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, path);
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  QString markerText() { return ReadMarker(folder.path(), 50); }

  QTemporaryDir folder;
  SoundRecorder sounds;
  shelltest::Log log;
  shelltest::FakeDeviceList list{log};
  std::unique_ptr<frmZaloha> win;
};

TEST_F(BackupWindow, TheMenuCommandBacksUpIntoTheTypedFolderAndStoresIt) {
  QStringList held;
  QStringList prompts;
  log.clear();
  QTimer::singleShot(0, [&] {
    held = q("SELECT Funkce, Uzivatel FROM S_Lock WHERE Funkce = 'Zaloha'");
    auto* z = qobject_cast<frmZaloha*>(QApplication::activeModalWidget());
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->windowTitle(), "Záloha dat evidence");
    EXPECT_TRUE(z->ftbPath->Value().isEmpty());
    QLineEdit* edit = z->ftbPath->txtInput();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, folder.path());
    QTest::keyClick(edit, Qt::Key_Tab);
    ui::MsgBoxScript boxes{ui::vbOK};
    QTest::mouseClick(z->cmdBackup, Qt::LeftButton);
    for (const auto& b : boxes.boxes()) prompts << b.prompt;
  });
  w->MenuItem("mnuZaloha")->trigger();  // returns once the window has closed
  EXPECT_EQ(held, QStringList{"Zaloha|" + login});
  EXPECT_EQ(prompts, QStringList{"Data byla úspěšně zálohována"});
  EXPECT_EQ(markerText(), "01.02.20261.5.3\r\n");
  EXPECT_EQ(CheckBackupCopy(InFolder(folder.path(), "iZorv.mdb"), 1, 5).result, BackupCheck::Valid);
  EXPECT_EQ(get("BackupPath"), folder.path());
  EXPECT_TRUE(q("SELECT * FROM S_Lock WHERE Funkce = 'Zaloha'").isEmpty());
  // The device list was built again from its stored layout, then the menus were set.
  EXPECT_EQ(log, (QStringList{"list.ClearColumns", "list.Run", "list.NastavMenu"}));
}

// A backup into a folder where interrupted backups left their hidden copies and markers
// (files nobody holds any more) removes them; names the program does not make stay.
TEST_F(BackupWindow, ABackupRemovesWhatInterruptedBackupsLeftInTheFolder) {
  const QStringList leftovers{".iZorv.mdb.Ab12Cd", ".iZorv.mdb.Ab12Cd-journal", ".iZorv.mdb.x9Y8z7",
                              ".BcpMdb.dat.Qw3rT6"};
  const QStringList others{".iZorv.mdb.old", ".iZorv.mdb.1234567", ".BcpMdb.dat.ab_cd1", "iZorv.mdb.123456",
                           "zaloha.txt"};
  for (const QString& name : leftovers + others) {
    QFile f(InFolder(folder.path(), name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
  }
  open();
  typeFolder(folder.path());
  ui::MsgBoxScript boxes{ui::vbOK};
  click(win->cmdBackup);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, "Data byla úspěšně zálohována");
  QStringList expected = others;
  expected << "BcpMdb.dat"
           << "iZorv.mdb";
  expected.sort();
  QStringList now = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  now.sort();
  EXPECT_EQ(now.join(", ").toStdString(), expected.join(", ").toStdString());
  EXPECT_EQ(markerText(), "01.02.20261.5.3\r\n");
  EXPECT_EQ(CheckBackupCopy(InFolder(folder.path(), "iZorv.mdb"), 1, 5).result, BackupCheck::Valid);
}

// The device list that cannot be built again after a backup is told on its own: the backup
// itself succeeded and is reported so.
TEST_F(BackupWindow, ABackupIsReportedMadeWhenTheDeviceListFailsAfterIt) {
  struct FailingList : shelltest::FakeDeviceList {
    using FakeDeviceList::FakeDeviceList;
    void Run(std::shared_ptr<db::Recordset> rs, bool b) override {
      FakeDeviceList::Run(rs, b);
      vb::raise(3021, "frmPrehled", "Seznam nelze sestavit.");
    }
  } failing{log};
  Neighbours::setDeviceList(&failing);
  open();
  typeFolder(folder.path());
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  click(win->cmdBackup);
  Neighbours::setDeviceList(&list);
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes()[0].prompt, "Data byla úspěšně zálohována");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::vbInformation);
  EXPECT_EQ(boxes.boxes()[1].prompt, "Seznam zařízení se nepodařilo znovu načíst.\r\nSeznam nelze sestavit.");
  EXPECT_EQ(boxes.boxes()[1].icon, ui::vbExclamation);
  EXPECT_EQ(markerText(), "01.02.20261.5.3\r\n");
  EXPECT_EQ(CheckBackupCopy(InFolder(folder.path(), "iZorv.mdb"), 1, 5).result, BackupCheck::Valid);
  EXPECT_EQ(get("BackupPath"), folder.path());
  EXPECT_FALSE(win->isVisible());
}

TEST_F(BackupWindow, AnExistingBackupIsOverwrittenOnlyAfterTheQuestion) {
  WriteBackup(*db::DbGateway::MainConnection(), folder.path(), QDate(2026, 1, 15));
  set("BackupPath", folder.path());
  open();
  EXPECT_EQ(win->ftbPath->Value(), folder.path());
  EXPECT_EQ(win->ftbDate->Value(), "15.01.2026");
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    click(win->cmdBackup);
    EXPECT_EQ(boxes.last().prompt, "Zálohováním budou přepsána data již existující zálohy. Pokračovat ?");
    EXPECT_EQ(boxes.last().icon, ui::vbQuestion);
  }
  EXPECT_EQ(markerText(), "15.01.20261.5.3\r\n");
  EXPECT_TRUE(win->isVisible());
  set("BackupPath", "/jinam");  // changed meanwhile by another window of this user
  {
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    click(win->cmdBackup);
    EXPECT_EQ(boxes.last().prompt, "Data byla úspěšně zálohována");
  }
  EXPECT_EQ(markerText(), "01.02.20261.5.3\r\n");
  EXPECT_FALSE(win->isVisible());
  // The folder came from the settings and was not edited: it is not stored.
  EXPECT_EQ(get("BackupPath"), "/jinam");

  // The folder of an operation is the one of its start, whatever the box shows later.
  izorv::ReleaseLock(QStringLiteral("Zaloha"));
  set("BackupPath", "");
  open();
  typeFolder(folder.path());
  QTemporaryDir elsewhere;
  setStageHook([&](const char* stage) {
    if (qstrcmp(stage, "backup-copied") == 0) win->ftbPath->setValue(elsewhere.path());
  });
  {
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    click(win->cmdBackup);
    EXPECT_EQ(boxes.last().prompt, "Data byla úspěšně zálohována");
  }
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
  EXPECT_EQ(get("BackupPath"), folder.path());
}

// The date of the backup found in the typed folder is shown readable, in the box's text
// colour, although the box cannot be edited: its darkest pixels are as dark as an editable
// box's text.
TEST_F(BackupWindow, TheBackupDateIsShownReadable) {
  WriteBackup(*db::DbGateway::MainConnection(), folder.path(), QDate(2026, 1, 15));
  open();
  typeFolder(folder.path());
  EXPECT_EQ(win->ftbDate->Value(), "15.01.2026");
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The darkest pixel inside a box's frame.
  const auto darkest = [](tamb::FTextBox* box) {
    const QImage image = box->grab(box->contentsRect()).toImage();
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
    return least;
  };
  const int typed = darkest(win->ftbPath);  // the typed folder's text
  EXPECT_LE(darkest(win->ftbDate), typed + 40) << "as dark as typed text, not greyed out";
}

TEST_F(BackupWindow, TheDataFolderIsRefusedForBackupAndRestore) {
  const QString dataFolder = QFileInfo(m_path).path();
  {
    QFile marker(InFolder(dataFolder, "BcpMdb.dat"));  // as if a backup were there
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("15.01.20261.5.3\r\n");
  }
  open();
  typeFolder(dataFolder);
  const struct {
    QPushButton* button;
    QString prompt;
  } cases[] = {
      {win->cmdBackup, "Do složky s datovým souborem nelze zálohovat: záloha by nahradila samotná data."},
      {win->cmdRestore,
       "Nastavená složka neobsahuje platnou zálohu dat.\r\nZáložní kopie je samotný datový soubor; obnovit z ní "
       "nelze."},
  };
  for (const auto& c : cases) {
    ui::MsgBoxScript boxes{ui::vbOK};
    click(c.button);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, c.prompt);
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(c.button->isEnabled());
  }
  EXPECT_EQ(q("SELECT Nazev FROM Zarizeni"), QStringList{"Monitor"});
}

TEST_F(BackupWindow, WhileBusyTheWindowRefusesToCloseAndAFailureKeepsThePreviousBackup) {
  WriteBackup(*db::DbGateway::MainConnection(), folder.path(), QDate(2026, 1, 15));
  open();
  typeFolder(folder.path());
  EXPECT_EQ(win->ftbDate->Value(), "15.01.2026");  // shown when the box was left
  bool visibleAfterClose = false;
  bool busy = false;
  setStageHook([&](const char* stage) {
    if (qstrcmp(stage, "backup-verified") != 0) return;
    busy = win->busy();
    win->close();
    visibleAfterClose = win->isVisible();
    throw std::runtime_error("disk odpojen");
  });
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  click(win->cmdBackup);
  EXPECT_TRUE(busy);
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_EQ(boxes.last().prompt, "Během zálohování došlo k chybě.\r\ndisk odpojen");
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  EXPECT_EQ(markerText(), "15.01.20261.5.3\r\n");
  EXPECT_FALSE(win->cmdBackup->isEnabled());  // the way on is to close the window
  EXPECT_EQ(win->bar->value(), 0);
  EXPECT_TRUE(get("BackupPath").isEmpty());                         // a failed backup stores no folder
  EXPECT_GE(sounds.events().count(SoundRecorder::beepEvent()), 3);  // the question, the refused close, the error
  win->close();
  EXPECT_FALSE(win->isVisible());
}

TEST_F(BackupWindow, RestoreBringsBackTheBackupAfterItsChecks) {
  WriteBackup(*db::DbGateway::MainConnection(), folder.path(), QDate(2026, 1, 15));
  sql("UPDATE Zarizeni SET Nazev = 'Změněno' WHERE Id = 1");
  sql("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (2,'Nový',1)");
  open();
  typeFolder(folder.path());
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    click(win->cmdRestore);
    EXPECT_EQ(boxes.last().prompt, "Opravdu si přejete obnovit data ze zálohy ?");
  }
  EXPECT_EQ(q("SELECT Nazev FROM Zarizeni ORDER BY Id"), (QStringList{"Změněno", "Nový"}));
  {
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    click(win->cmdRestore);
    EXPECT_EQ(boxes.last().prompt, "Data byla úspěšně obnovena.");
  }
  EXPECT_EQ(q("SELECT Nazev FROM Zarizeni ORDER BY Id"), QStringList{"Monitor"});
  EXPECT_FALSE(win->isVisible());
  EXPECT_EQ(get("BackupPath"), folder.path());
  // The session stays known and alive to the others; the safety copy is gone.
  EXPECT_EQ(q("SELECT Uzivatel FROM S_Prihlaseni"), QStringList{login});
  auto other = db::DbConnection::open(m_path);
  EXPECT_TRUE(izorv::TestSessionAlive(*other, login));
  EXPECT_FALSE(QFileInfo::exists(izorv::SafetyCopyPath()));
}

// A backup copy kept in write-ahead-log mode is restored, and the data file keeps its
// rollback journal: another workstation opening it finds it so, and no log lies beside it.
TEST_F(BackupWindow, ACopyInWriteAheadLogModeIsRestoredIntoTheRollbackJournal) {
  WriteBackup(*db::DbGateway::MainConnection(), folder.path(), QDate(2026, 1, 15));
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(InFolder(folder.path(), "iZorv.mdb")).constData(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; UPDATE Zarizeni SET Nazev = 'Ze zálohy'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  sql("UPDATE Zarizeni SET Nazev = 'Změněno' WHERE Id = 1");
  open();
  typeFolder(folder.path());
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  click(win->cmdRestore);
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.last().prompt, "Data byla úspěšně obnovena.");
  EXPECT_FALSE(win->isVisible());
  sql("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (2,'Po obnově',1)");
  EXPECT_EQ(q("SELECT Nazev FROM Zarizeni ORDER BY Id"), (QStringList{"Ze zálohy", "Po obnově"}));
  {
    QFile f(m_path);  // the file's own word on its journal: 1 and 1 for a rollback journal, 2 and 2 for a log
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(20).mid(18, 2).toHex().toStdString(), "0101");
  }
  auto other = db::DbConnection::open(m_path);
  EXPECT_EQ(other->OpenRecordset(QStringLiteral("PRAGMA journal_mode"))->field(0).Value().toString(), "delete");
  EXPECT_EQ(db::DbGateway::MainConnection()
                ->OpenRecordset(QStringLiteral("PRAGMA journal_mode"))
                ->field(0)
                .Value()
                .toString(),
            "delete");
  EXPECT_FALSE(QFileInfo::exists(m_path + "-wal"));
}

TEST_F(BackupWindow, RestoreRefusesBadBackupsAndLivingSessionsWithTheDataUnchanged) {
  WriteBackup(*db::DbGateway::MainConnection(), folder.path(), QDate(2026, 1, 15));
  sql("UPDATE Zarizeni SET Nazev = 'Změněno' WHERE Id = 1");
  const QString copy = InFolder(folder.path(), "iZorv.mdb");
  const QString marker = InFolder(folder.path(), "BcpMdb.dat");
  const QString saved = InFolder(folder.path(), "saved.mdb");
  QFile::copy(copy, saved);
  auto writeMarker = [&](const QByteArray& text) {
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  // A sound database of this version in place of the copy: the backup changed by `sql`, or
  // a new file made by it.
  auto otherCopy = [&](const char* sql, bool fromScratch = false) {
    QFile::remove(copy);
    if (!fromScratch) {
      ASSERT_TRUE(QFile::copy(saved, copy));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  };
  open();
  typeFolder(folder.path());
  const QString noBackup = "Nastavená složka neobsahuje platnou zálohu dat.";
  const QString version = "Zálohovaná data nelze obnovit. Záloha byla vytvořena minulou verzí programu.";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString prompt;  // the start of the last box
  };
  auto other = db::DbConnection::open(m_path);
  const Case cases[] = {
      {"older version", [&] { writeMarker("15.01.20261.4.9\r\n"); }, version},
      {"date only", [&] { writeMarker("15.01.2026\r\n"); }, version},
      {"marker without a date", [&] { writeMarker("x\r\n"); }, noBackup},
      {"marker shorter than a date", [&] { writeMarker("15.01.\r\n"); }, version},
      {"truncated copy",
       [&] {
         writeMarker("15.01.20261.5.3\r\n");
         QFile::resize(copy, QFileInfo(saved).size() / 2);
       },
       noBackup + "\r\n"},
      {"copy missing", [&] { QFile::remove(copy); }, noBackup + "\r\n"},
      {"copy without the device table", [&] { otherCopy("DROP TABLE Zarizeni"); },
       noBackup + "\r\nV záložní kopii chybí tabulka Zarizeni."},
      {"copy with a renamed column", [&] { otherCopy("ALTER TABLE Zarizeni RENAME COLUMN Nazev TO Jmeno"); },
       noBackup + "\r\nV záložní kopii chybí sloupec Nazev tabulky Zarizeni."},
      {"copy holding only the version",
       [&] { otherCopy("CREATE TABLE S_Verze (Verze TEXT); INSERT INTO S_Verze VALUES ('1.5.3')", true); },
       noBackup + "\r\nV záložní kopii chybí tabulka "},
      {"another living session",
       [&] {
         QFile::remove(copy);
         QFile::copy(saved, copy);
         izorv::CreateSessionTable(*other, "eva");
         other->holdTable(izorv::SessionTableName("eva"));
         sql("INSERT INTO S_Prihlaseni VALUES ('eva','2026-02-01 08:00:00')");
       },
       "S datovým souborem pracuje jeden nebo více jiných uživatelů. Obnovení dat ze zálohy nelze provést."},
  };
  for (const Case& c : cases) {
    c.arrange();
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    click(win->cmdRestore);
    ASSERT_FALSE(boxes.boxes().isEmpty()) << c.what;
    EXPECT_TRUE(boxes.last().prompt.startsWith(c.prompt)) << c.what << ": " << boxes.last().prompt.toStdString();
    EXPECT_EQ(q("SELECT Nazev FROM Zarizeni"), QStringList{"Změněno"}) << c.what;
    EXPECT_TRUE(win->isVisible()) << c.what;
    EXPECT_TRUE(win->cmdRestore->isEnabled()) << c.what;
    EXPECT_FALSE(QFileInfo::exists(izorv::SafetyCopyPath())) << c.what;
  }
  // eva's program ended without logging out: her row goes and the restore runs.
  other.reset();
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  click(win->cmdRestore);
  EXPECT_EQ(boxes.last().prompt, "Data byla úspěšně obnovena.");
  EXPECT_EQ(q("SELECT Nazev FROM Zarizeni"), QStringList{"Monitor"});
}

TEST_F(BackupWindow, AnEmptyFolderResetsTheDataAfterTheQuestion) {
  sql("INSERT INTO S_Sekce VALUES (1,'Chirurgie')");
  open();
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    click(win->cmdRestore);
    EXPECT_EQ(boxes.last().prompt,
              "Není uvedena složka dat se zálohou. Přejete si vynulovat aktuální data bez obnovy ze zálohy ?");
  }
  EXPECT_EQ(q("SELECT count(*) FROM Zarizeni"), QStringList{"1"});
  // A failure half-way empties nothing.
  int tables = 0;
  setStageHook([&](const char* stage) {
    if (qstrcmp(stage, "reset-table") == 0 && ++tables == 20) throw std::runtime_error("chyba");
  });
  {
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    click(win->cmdRestore);
    EXPECT_EQ(boxes.last().prompt, "Během obnovování dat došlo k chybě.\r\nchyba");
  }
  EXPECT_EQ(q("SELECT count(*) FROM Zarizeni"), QStringList{"1"});
  EXPECT_EQ(q("SELECT count(*) FROM S_Sekce"), QStringList{"1"});
  EXPECT_TRUE(win->cmdRestore->isEnabled());
  setStageHook(nullptr);
  {
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    click(win->cmdRestore);
    EXPECT_EQ(boxes.last().prompt, "Data byla úspěšně vynulována.");
  }
  EXPECT_EQ(q("SELECT count(*) FROM Zarizeni"), QStringList{"0"});
  EXPECT_EQ(q("SELECT count(*) FROM S_Id"), QStringList{"11"});
  EXPECT_EQ(q("SELECT Verze FROM S_Verze"), QStringList{"1.5.3"});
  EXPECT_FALSE(win->isVisible());
}

// The progress bar moves to 1 once the safety copy is made and to 2 when the data are
// replaced (a restore) or emptied (a reset), then back to 0.
TEST_F(BackupWindow, TheProgressBarStepsThroughRestoreAndReset) {
  WriteBackup(*db::DbGateway::MainConnection(), folder.path(), QDate(2026, 1, 15));
  const struct {
    const char* what;
    bool restore;
    QString done;
  } cases[] = {
      {"reset", false, "Data byla úspěšně vynulována."},
      {"restore", true, "Data byla úspěšně obnovena."},  // stores the folder for the next opening
  };
  for (const auto& c : cases) {
    open();
    if (c.restore) typeFolder(folder.path());
    QList<int> values;
    QObject::connect(win->bar, &QProgressBar::valueChanged, [&](int v) { values << v; });
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    click(win->cmdRestore);
    EXPECT_EQ(boxes.last().prompt, c.done) << c.what;
    EXPECT_EQ(values, (QList<int>{1, 2, 0})) << c.what;
    win.reset();
    izorv::ReleaseLock(QStringLiteral("Zaloha"));
  }
}

TEST_F(BackupWindow, RemoteAccessWithCheckedOutRecordsAndNonAdministratorsAreRefused) {
  lInternet = true;
  sql("INSERT INTO Revize(Id,Id_Z,Zamek) VALUES (0,1,'')");  // a report waiting for its number
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_FALSE(frmZaloha::Run());
    EXPECT_EQ(boxes.last().prompt, "Byly nalezeny zamčené záznamy. Zálohu nelze provést.");
    EXPECT_EQ(boxes.last().title, "iZorv");
    EXPECT_EQ(sounds.events().last(), SoundRecorder::toneEvent(400, 150));
  }
  lInternet = false;
  sql("INSERT INTO Pristupy VALUES ('Admin','eva',1)");
  oPristupy->setLogin("eva_ne");
  ui::MsgBoxScript boxes;
  EXPECT_FALSE(frmZaloha::Run());  // without a word
  EXPECT_TRUE(q("SELECT * FROM S_Lock").isEmpty());
}

TEST_F(BackupWindow, Screenshots) {
  const QByteArray shots = qgetenv("IZORV_SHOTS");
  if (shots.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS names no folder";
  WriteBackup(*db::DbGateway::MainConnection(), folder.path(), QDate(2026, 1, 15));
  set("BackupPath", folder.path());
  open();
  win->bar->setValue(1);
  QTest::qWait(200);
  win->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("frmZaloha.png"));

  // A reset, seen while the device list is built again on the emptied data.
  win.reset();
  izorv::ReleaseLock(QStringLiteral("Zaloha"));
  set("BackupPath", "");
  struct ShotList : shelltest::FakeDeviceList {
    using FakeDeviceList::FakeDeviceList;
    std::function<void()> onRun;
    void Run(std::shared_ptr<db::Recordset> rs, bool b) override {
      FakeDeviceList::Run(rs, b);
      onRun();
    }
  } shotList{log};
  shotList.onRun = [&] {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    win->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("frmZaloha-reset.png"));
  };
  Neighbours::setDeviceList(&shotList);
  open();
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  click(win->cmdRestore);
  Neighbours::setDeviceList(&list);
  EXPECT_EQ(boxes.last().prompt, "Data byla úspěšně vynulována.");
}

}  // namespace
