// The backup, the check of a backup, the restore and the reset of the data file, without the
// window: consistent copies while others write, and every failure half-way (raised, a full
// file system, a killed process) leaving the previous backup and the data file as they were.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <thread>

#include "app/core/Locks.h"
#include "app/core/NumberSeries.h"
#include "app/core/Schema.h"
#include "app/datafiles/BackupFolder.h"
#include "app/datafiles/BackupWork.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/ChildProcess.h"

namespace {

using namespace izorv::datafiles;

// A failure raised at one named stage.
struct StageFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Work : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(folder.isValid());
    conn = db::DbConnection::open(m_path, 2000);
  }
  void TearDown() override {
    setStageHook(nullptr);
    conn.reset();
    DataFileCopy::TearDown();
  }
  // Makes the data file bigger than a few restore parts.
  void fill(int devices) {
    ASSERT_EQ(exec("BEGIN"), SQLITE_OK);
    for (int i = 0; i < devices; ++i)
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Poznamka) VALUES (%1,'Přístroj %1',1,'%2')")
                         .arg(100000 + i)
                         .arg(QString(200, QLatin1Char('x')))),
                SQLITE_OK);
    ASSERT_EQ(exec("COMMIT"), SQLITE_OK);
  }
  QString backupFile() const { return InFolder(folder.path(), QStringLiteral("iZorv.mdb")); }
  QString markerFile() const { return InFolder(folder.path(), QStringLiteral("BcpMdb.dat")); }
  QString marker() { return ReadMarker(folder.path(), 50); }
  // Everything in the backup folder but the backup and its marker.
  QStringList strays() const {
    QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("iZorv.mdb"));
    names.removeAll(QStringLiteral("BcpMdb.dat"));
    return names;
  }
  // A query on another file, first column of every row.
  static QStringList rowsOf(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
          out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }
  // The folder holds a valid backup whose marker names the version the copy holds, or no
  // marker at all; never a marker beside a copy it does not describe.
  void expectConsistentFolder(const char* when) {
    const QString m = marker();
    if (m.isEmpty()) return;
    const QStringList version = rowsOf(backupFile(), "SELECT Verze FROM S_Verze");
    ASSERT_EQ(version.size(), 1) << when;
    EXPECT_EQ(m.mid(10).trimmed(), version.first()) << when;
    EXPECT_EQ(CheckBackupCopy(backupFile(), 1, 5).result, BackupCheck::Valid) << when;
  }
  // A backup of version 1.5.3 in the folder, and the data file at 1.5.4 since.
  void previousBackup() {
    setVersion("1.5.3");
    WriteBackup(*conn, folder.path(), day);
    ASSERT_EQ(marker(), "01.02.20261.5.3\r\n");
    setVersion("1.5.4");
  }
  int backupKilledAt(const char* stage);
  void setVersion(const char* v) {
    ASSERT_EQ(exec(QStringLiteral("UPDATE S_Verze SET Verze = '%1'").arg(v)), SQLITE_OK);
  }

  QTemporaryDir folder;
  std::shared_ptr<db::DbConnection> conn;
  const QDate day{2026, 2, 1};
};

TEST(BackupMarker, LineAndVersionTest) {
  EXPECT_EQ(MarkerLine(QDate(2006, 12, 31), "1.5.3"), "31.12.20061.5.3\r\n");
  EXPECT_EQ(MarkerLine(QDate(2007, 3, 1), "1.5.3"), "01.03.20071.5.3\r\n");
  const struct {
    const char* text;  // from the 11th character of the marker
    bool accepted;
  } cases[] = {
      {"1.5.3\r\n", true},  {"1.5.0\r\n", true},   {" 1. 5.9", true},  {"1.4.9\r\n", false},
      {"2.5.0\r\n", false}, {"1.50.0\r\n", false}, {"1.5\r\n", false}, {"\r\n", false},
      {"", false},          {".1.5.3", false},     {"1..5.3", false},  {"x.5.3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkerVersionMatches(QString::fromLatin1(c.text), 1, 5), c.accepted) << c.text;
}

TEST_F(Work, BackupHoldsTheDataWithItsCurrentVersionAndReplacesThePrevious) {
  WriteBackup(*conn, folder.path(), day);
  EXPECT_EQ(marker(), "01.02.20261.5.3\r\n");
  EXPECT_EQ(CheckBackupCopy(backupFile(), 1, 5).result, BackupCheck::Valid);
  // The data converted in this session: the marker carries the version the file has now.
  setVersion("1.5.4");
  ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (7,'Nový',1)"), SQLITE_OK);
  WriteBackup(*conn, folder.path(), day.addDays(1));
  EXPECT_EQ(marker(), "02.02.20261.5.4\r\n");
  EXPECT_EQ(rowsOf(backupFile(), "SELECT Nazev FROM Zarizeni WHERE Id = 7"), QStringList{"Nový"});
  EXPECT_TRUE(strays().isEmpty()) << strays().join(',').toStdString();
}

TEST_F(Work, BackupWhileAnotherConnectionWritesIsOneCommittedMoment) {
  fill(500);
  // The other workstation writes devices ten at a time, each ten in one transaction.
  std::atomic<bool> stop{false};
  std::atomic<int> batches{0};
  std::thread writer([&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    for (int b = 0; !stop; ++b) {
      if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) continue;
      for (int i = 0; i < 10; ++i) {
        const QByteArray sql =
            QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (%1,'w',1)").arg(500000 + b * 10 + i).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
      }
      if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) ++batches;
      ::usleep(3000);  // a workstation, not a flood
    }
    sqlite3_close(db);
  });
  QList<int> counts;
  for (int round = 0; round < 5; ++round) {
    while (batches < (round + 1) * 3) std::this_thread::yield();
    try {
      WriteBackup(*conn, folder.path(), day);
    } catch (const std::exception& e) {
      ADD_FAILURE() << vb::describe(e).toStdString();
      break;
    }
    EXPECT_EQ(CheckBackupCopy(backupFile(), 1, 5).result, BackupCheck::Valid);
    counts << rowsOf(backupFile(), "SELECT count(*) FROM Zarizeni WHERE Nazev = 'w'").value(0).toInt();
  }
  stop = true;
  writer.join();
  for (int c : counts) EXPECT_EQ(c % 10, 0) << "a copy holds half of a transaction: " << c;
  EXPECT_GT(counts.last(), 0);
}

TEST_F(Work, AFailureAtAnyStageLeavesThePreviousBackupOrNone) {
  for (const char* stage : {"backup-copied", "backup-verified", "backup-old-marker-removed", "backup-copy-renamed"}) {
    setStageHook(nullptr);
    previousBackup();
    setStageHook([stage](const char* now) {
      if (qstrcmp(now, stage) == 0) throw StageFailure(stage);
    });
    EXPECT_THROW(WriteBackup(*conn, folder.path(), day), StageFailure) << stage;
    expectConsistentFolder(stage);
    EXPECT_TRUE(strays().isEmpty()) << stage << ": " << strays().join(',').toStdString();
    if (qstrcmp(stage, "backup-verified") == 0) {
      EXPECT_EQ(marker(), "01.02.20261.5.3\r\n");
    }
  }
  setStageHook(nullptr);
  WriteBackup(*conn, folder.path(), day);  // and the next backup goes through
  EXPECT_EQ(marker(), "01.02.20261.5.4\r\n");
}

// Runs `work` in a child process and returns its wait status (-1 when it did not end in
// time).
int inChild(const std::function<int()>& work) {
  testenv::ForkedChild child(work);
  int status = 0;
  EXPECT_TRUE(child.ended(status));
  return status;
}

// A backup in a child process on its own connection, killed at the stage; its wait status.
int Work::backupKilledAt(const char* stage) {
  return inChild([&] {
    auto own = db::DbConnection::open(m_path);
    setStageHook([stage](const char* now) {
      if (qstrcmp(now, stage) == 0) ::raise(SIGKILL);
    });
    WriteBackup(*own, folder.path(), day);
    return 0;
  });
}

TEST_F(Work, AProcessKilledAtAnyStageLeavesThePreviousBackupOrNone) {
  for (const char* stage : {"backup-copied", "backup-verified", "backup-old-marker-removed", "backup-copy-renamed"}) {
    setStageHook(nullptr);
    previousBackup();
    const int status = backupKilledAt(stage);
    ASSERT_TRUE(WIFSIGNALED(status)) << stage;
    expectConsistentFolder(stage);
  }
}

// What killed backups left in the folder (a full copy each, and markers) goes with the next
// backup; the files of a backup still going on in another process, and any other names,
// stay.
TEST_F(Work, TheNextBackupRemovesWhatInterruptedBackupsLeft) {
  fill(500);
  WriteBackup(*conn, folder.path(), day);
  for (const char* stage : {"backup-copied", "backup-old-marker-removed"}) {
    const int status = backupKilledAt(stage);
    ASSERT_TRUE(WIFSIGNALED(status)) << stage;
  }
  // The second removed the copy of the first, and left its own copy and marker.
  ASSERT_EQ(strays().size(), 2) << strays().join(',').toStdString();
  QStringList others{".iZorv.mdb.old", ".iZorv.mdb.1234567", "iZorv.mdb.123456", ".BcpMdb.dat.a-b_cd", "zaloha.txt"};
  for (const QString& name : others) {
    QFile f(InFolder(folder.path(), name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A link in the form of a leftover is no file of ours, nor is what it points to.
  const QString elsewhere = InFolder(m_dir.path(), "jinde.mdb");
  ASSERT_TRUE(QFile::copy(backupFile(), elsewhere));
  ASSERT_TRUE(QFile::link(elsewhere, InFolder(folder.path(), ".iZorv.mdb.Zz9Yy8")));
  others << ".iZorv.mdb.Zz9Yy8";
  others.sort();

  // Another workstation's backup stops after its copy, until it is told to go on.
  int reached[2];
  int proceed[2];
  ASSERT_EQ(::pipe(reached), 0);
  ASSERT_EQ(::pipe(proceed), 0);
  testenv::ForkedChild other([&] {
    ::close(reached[0]);
    ::close(proceed[1]);
    auto own = db::DbConnection::open(m_path);
    setStageHook([&](const char* now) {
      if (qstrcmp(now, "backup-copied") != 0) return;
      char c = 'x';
      if (::write(reached[1], &c, 1) != 1 || ::read(proceed[0], &c, 1) != 1) ::_exit(3);
    });
    WriteBackup(*own, folder.path(), day.addDays(1));
    return 0;
  });
  ::close(reached[1]);
  ::close(proceed[0]);
  char c = 0;
  ASSERT_TRUE(testenv::readable(reached[0]));
  ASSERT_EQ(::read(reached[0], &c, 1), 1);  // the other backup holds its copy

  WriteBackup(*conn, folder.path(), day);
  QStringList left = strays();
  ASSERT_EQ(left.size(), others.size() + 1) << left.join(',').toStdString();
  for (const QString& name : others) left.removeAll(name);
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(left.first().startsWith(".iZorv.mdb.")) << left.first().toStdString();  // the other's copy
  EXPECT_TRUE(QFileInfo::exists(elsewhere));

  ASSERT_EQ(::write(proceed[1], &c, 1), 1);
  int status = 0;
  ASSERT_TRUE(other.ended(status));
  ::close(reached[0]);
  ::close(proceed[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // and it ends well
  EXPECT_EQ(marker(), "02.02.20261.5.3\r\n");
  expectConsistentFolder("after both");
  QStringList now = strays();
  now.sort();
  EXPECT_EQ(now, others);
}

TEST_F(Work, AFullFileSystemFailsTheBackupAndKeepsThePrevious) {
  fill(2000);
  WriteBackup(*conn, folder.path(), day);
  const QString before = marker();
  const qint64 size = QFileInfo(backupFile()).size();
  ASSERT_GT(size, 300000);
  const int status = inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(size / 3), rlim_t(size / 3)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto own = db::DbConnection::open(m_path);
    try {
      WriteBackup(*own, folder.path(), day.addDays(1));
    } catch (const vb::RuntimeError& e) {
      return e.description().isEmpty() ? 2 : 0;
    }
    return 1;  // reported success
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(marker(), before);
  EXPECT_EQ(CheckBackupCopy(backupFile(), 1, 5).result, BackupCheck::Valid);
  EXPECT_EQ(QFileInfo(backupFile()).size(), size);
  EXPECT_TRUE(strays().isEmpty()) << strays().join(',').toStdString();
}

TEST_F(Work, TheDataFileIsNeverItsOwnBackup) {
  const QString dataFolder = QFileInfo(m_path).path();
  const QStringList before = rows("SELECT count(*) FROM sqlite_master");
  EXPECT_THROW(WriteBackup(*conn, dataFolder + "/", day), vb::RuntimeError);
  EXPECT_FALSE(QFileInfo::exists(InFolder(dataFolder, "BcpMdb.dat")));
  bool written = true;
  EXPECT_THROW(RestoreBackupInto(*conn, dataFolder + "/./iZorv.mdb", "jan", written), vb::RuntimeError);
  EXPECT_FALSE(written);
  EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master"), before);
  EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
}

TEST_F(Work, ABackupIsCheckedBeforeItIsRestored) {
  WriteBackup(*conn, folder.path(), day);
  const QString good = backupFile();
  const QString bad = InFolder(folder.path(), "other.mdb");
  QFile::copy(good, bad);
  // Truncated.
  ASSERT_TRUE(QFile::resize(bad, QFileInfo(good).size() / 2));
  EXPECT_EQ(CheckBackupCopy(bad, 1, 5).result, BackupCheck::Invalid);
  // Garbage.
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QByteArray(8192, 'x'));
  f.close();
  EXPECT_EQ(CheckBackupCopy(bad, 1, 5).result, BackupCheck::Invalid);
  // A database of another program.
  QFile::remove(bad);
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(bad).constData(), &db);
  sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(CheckBackupCopy(bad, 1, 5).result, BackupCheck::Invalid);
  // Missing.
  EXPECT_EQ(CheckBackupCopy(InFolder(folder.path(), "none.mdb"), 1, 5).result, BackupCheck::Invalid);
  // Of another version.
  EXPECT_EQ(CheckBackupCopy(good, 1, 4).result, BackupCheck::OtherVersion);
  EXPECT_EQ(CheckBackupCopy(good, 1, 5).result, BackupCheck::Valid);
}

// A copy of this program's version is restored only when it holds every table and column of
// the schema, and refused before anything changes otherwise. One that lacks only a table the
// program makes on every data file it opens, is of an older revision or holds more than the
// schema is restored.
TEST_F(Work, ACopyOfAnotherSchemaIsRefusedBeforeAnythingChanges) {
  ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'V záloze',1)"), SQLITE_OK);
  WriteBackup(*conn, folder.path(), day);
  const QString saved = InFolder(folder.path(), "saved.mdb");
  ASSERT_TRUE(QFile::copy(backupFile(), saved));
  const struct {
    const char* what;
    bool fromScratch;  // a new file instead of the backup
    const char* sql;   // what makes the copy
    QString refusal;   // empty: restored
  } cases[] = {
      {"without Zarizeni", false, "DROP TABLE Zarizeni", "V záložní kopii chybí tabulka Zarizeni."},
      {"a renamed column", false, "ALTER TABLE Zarizeni RENAME COLUMN Nazev TO Jmeno",
       "V záložní kopii chybí sloupec Nazev tabulky Zarizeni."},
      {"only the version", true, "CREATE TABLE S_Verze (Verze TEXT); INSERT INTO S_Verze VALUES ('1.5.3')",
       "V záložní kopii chybí tabulka "},
      {"a supplementary table short of a column", false, "ALTER TABLE ObjDefinice DROP COLUMN Ico",
       "V záložní kopii chybí sloupec Ico tabulky ObjDefinice."},
      {"an older revision", false, "UPDATE S_Verze SET Verze = '1.5.0'", ""},
      {"more than the schema", false, "CREATE TABLE Navic (a); ALTER TABLE Zarizeni ADD COLUMN Navic TEXT", ""},
      {"without a supplementary table", false, "DROP TABLE ObjDefinice", ""},
  };
  const QString copy = InFolder(folder.path(), "copy.mdb");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(copy);
    if (!c.fromScratch) {
      ASSERT_TRUE(QFile::copy(saved, copy));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, c.sql, nullptr, nullptr, &err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "");
    ASSERT_EQ(exec("UPDATE Zarizeni SET Nazev = 'V datech'"), SQLITE_OK);

    const BackupCheck check = CheckBackupCopy(copy, 1, 5);
    bool written = true;
    if (!c.refusal.isEmpty()) {
      EXPECT_EQ(check.result, BackupCheck::Invalid);
      EXPECT_TRUE(check.reason.startsWith(c.refusal)) << check.reason.toStdString();
      try {
        RestoreBackupInto(*conn, copy, "jan", written);
        ADD_FAILURE() << "restored";
      } catch (const vb::RuntimeError& e) {
        EXPECT_TRUE(e.description().startsWith(c.refusal)) << e.description().toStdString();
      }
      EXPECT_FALSE(written);
      EXPECT_EQ(rows("SELECT Nazev FROM Zarizeni"), QStringList{"V datech"});
    } else {
      EXPECT_EQ(check.result, BackupCheck::Valid) << check.reason.toStdString();
      RestoreBackupInto(*conn, copy, "jan", written);
      EXPECT_TRUE(written);
      EXPECT_EQ(rows("SELECT Nazev FROM Zarizeni"), QStringList{"V záloze"});
      // What the program makes on every data file it opens is there.
      EXPECT_EQ(rows("SELECT count(*) FROM ObjDefinice"), QStringList{"0"});
    }
    EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
  }
}

// A copy kept in write-ahead-log mode is restored into a data file that keeps its rollback
// journal: another workstation opening it finds it so, and no log lies beside it.
TEST_F(Work, ACopyInWriteAheadLogModeLeavesTheDataFileInRollbackMode) {
  ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'V záloze',1)"), SQLITE_OK);
  WriteBackup(*conn, folder.path(), day);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(backupFile()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const auto headerModes = [](const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.read(20).mid(18, 2);
  };
  ASSERT_EQ(headerModes(backupFile()), QByteArray("\x02\x02", 2));
  ASSERT_EQ(exec("UPDATE Zarizeni SET Nazev = 'V datech'"), SQLITE_OK);
  bool written = false;
  RestoreBackupInto(*conn, backupFile(), "jan", written);
  EXPECT_TRUE(written);
  conn->Execute(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (2,'Po obnově',1)"));
  EXPECT_EQ(headerModes(m_path), QByteArray("\x01\x01", 2));
  EXPECT_FALSE(QFileInfo::exists(m_path + "-wal"));
  auto other = db::DbConnection::open(m_path);
  EXPECT_EQ(other->OpenRecordset(QStringLiteral("PRAGMA journal_mode"))->field(0).Value().toString(), "delete");
  EXPECT_EQ(rows("SELECT Nazev FROM Zarizeni ORDER BY Id"), (QStringList{"V záloze", "Po obnově"}));
}

TEST_F(Work, RestoreReplacesTheDataInTheOpenConnectionAndKeepsTheSessionKnown) {
  // The backup was made by another session on another day: no session of jan in it.
  ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'Před zálohou',1)"), SQLITE_OK);
  WriteBackup(*conn, folder.path(), day);
  izorv::CreateSessionTable(*conn, "jan");
  conn->holdTable(izorv::SessionTableName("jan"));
  ASSERT_EQ(exec("INSERT INTO S_Prihlaseni VALUES ('jan','2026-02-01 09:00:00')"), SQLITE_OK);
  ASSERT_EQ(exec("UPDATE Zarizeni SET Nazev = 'Po záloze' WHERE Id = 1"), SQLITE_OK);
  bool written = false;
  RestoreBackupInto(*conn, backupFile(), "jan", written);
  EXPECT_TRUE(written);
  EXPECT_EQ(rows("SELECT Nazev FROM Zarizeni WHERE Id = 1"), QStringList{"Před zálohou"});
  EXPECT_EQ(rows("SELECT Uzivatel FROM S_Prihlaseni"), QStringList{"jan"});
  // The session stays alive for the others: its table is there and held.
  auto other2 = db::DbConnection::open(m_path);
  EXPECT_TRUE(izorv::TestSessionAlive(*other2, "jan"));
}

TEST_F(Work, ARestoreThatFailsOrIsKilledHalfWayLeavesTheDataFileAsItWas) {
  fill(3000);
  WriteBackup(*conn, folder.path(), day);
  ASSERT_EQ(exec("DELETE FROM Zarizeni WHERE Id >= 101000"), SQLITE_OK);
  ASSERT_EQ(exec("UPDATE Zarizeni SET Nazev = 'změněno' WHERE Id = 100000"), SQLITE_OK);
  const QStringList before = rows("SELECT count(*), max(Nazev) FROM Zarizeni");
  int steps = 0;
  setStageHook([&](const char* now) {
    if (qstrcmp(now, "restore-step") == 0 && ++steps == 1) throw StageFailure(now);
  });
  bool written = true;
  EXPECT_THROW(RestoreBackupInto(*conn, backupFile(), "jan", written), StageFailure);
  EXPECT_FALSE(written);
  EXPECT_EQ(rows("SELECT count(*), max(Nazev) FROM Zarizeni"), before);
  EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
  setStageHook(nullptr);

  const int status = inChild([&] {
    auto own = db::DbConnection::open(m_path);
    int n = 0;
    setStageHook([&](const char* now) {
      if (qstrcmp(now, "restore-step") == 0 && ++n == 1) ::raise(SIGKILL);
    });
    bool w = false;
    RestoreBackupInto(*own, backupFile(), "jan", w);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  // The next connection finds the journal and rolls the half-written data back.
  sqlite3_close(m_db);
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(rows("SELECT count(*), max(Nazev) FROM Zarizeni"), before);
  EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
}

TEST_F(Work, ResetEmptiesEveryTableButTheVersionInOneTransaction) {
  ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'A',1)"), SQLITE_OK);
  ASSERT_EQ(exec("INSERT INTO S_Sekce VALUES (1,'Chirurgie')"), SQLITE_OK);
  ASSERT_EQ(exec("INSERT INTO S_Prihlaseni VALUES ('jan','2026-02-01 09:00:00')"), SQLITE_OK);
  const QStringList version = rows("SELECT Verze FROM S_Verze");
  // A failure after the fifth table: nothing is emptied.
  int tables = 0;
  setStageHook([&](const char* now) {
    if (qstrcmp(now, "reset-table") == 0 && ++tables == 5) throw StageFailure(now);
  });
  EXPECT_THROW(ResetData(*conn, "jan"), StageFailure);
  EXPECT_EQ(rows("SELECT count(*) FROM Zarizeni"), QStringList{"1"});
  EXPECT_EQ(rows("SELECT count(*) FROM S_Sekce"), QStringList{"1"});
  setStageHook(nullptr);

  ResetData(*conn, "jan");
  for (const QString& t : izorv::schema::TableList()) {
    const QString n = rows(QStringLiteral("SELECT count(*) FROM ") + t).value(0);
    if (t == "S_Verze")
      EXPECT_EQ(rows("SELECT Verze FROM S_Verze"), version);
    else if (t == "S_Id")
      EXPECT_EQ(n, "11");
    else if (t == "S_Prihlaseni")
      EXPECT_EQ(rows("SELECT Uzivatel FROM S_Prihlaseni"), QStringList{"jan"});  // the running session
    else
      EXPECT_EQ(n, "0") << t.toStdString();
  }
  EXPECT_EQ(
      rows("SELECT Kod FROM S_Id ORDER BY rowid").join(','),
      "IdDokument,IdSOrg,IdSKontakt,IdOrg,IdKontaktu,IdServis,IdZarizeni,IdPrihody,IdC_Zariz,IdNahrDily,IdRevize");
  EXPECT_EQ(izorv::TakeSeriesNumber(*conn, "IdZarizeni"), 2);
  EXPECT_EQ(izorv::TakeSeriesNumber(*conn, "IdRevize"), 2);
  EXPECT_EQ(izorv::TakeSeriesNumber(*conn, "IdNahrDily"), 2);
}

TEST_F(Work, SessionTestCleansDeadSessionsAndNamesLivingOnes) {
  auto eva = db::DbConnection::open(m_path);
  izorv::CreateSessionTable(*eva, "eva");
  eva->holdTable(izorv::SessionTableName("eva"));
  izorv::CreateSessionTable(*eva, "petr");  // a session that ended without logging out
  ASSERT_EQ(exec("INSERT INTO S_Prihlaseni VALUES ('eva','2026-02-01 08:00:00'),('petr','2026-01-30 08:00:00'),"
                 "('jan','2026-02-01 09:00:00')"),
            SQLITE_OK);
  EXPECT_EQ(LivingOtherSessions(*conn, "jan"), QStringList{"eva"});
  EXPECT_EQ(rows("SELECT Uzivatel FROM S_Prihlaseni ORDER BY 1"), (QStringList{"eva", "jan"}));
  EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE name = 'S_Log_petr'").isEmpty());
  eva.reset();  // eva's program ends
  EXPECT_TRUE(LivingOtherSessions(*conn, "jan").isEmpty());
}

TEST_F(Work, RemoteAccessFindsCheckedOutCardsReportsAndAnUnissuedReport) {
  EXPECT_FALSE(HasCheckedOutWork(*conn, "jan"));
  ASSERT_EQ(exec("INSERT INTO Revize(Id,Id_Z,Zamek) VALUES (5,1,'jan')"), SQLITE_OK);
  EXPECT_TRUE(HasCheckedOutWork(*conn, "jan"));
  ASSERT_EQ(exec("UPDATE Revize SET Zamek = '' WHERE Id = 5"), SQLITE_OK);
  EXPECT_FALSE(HasCheckedOutWork(*conn, "jan"));
  ASSERT_EQ(exec("INSERT INTO Revize(Id,Id_Z,Zamek) VALUES (0,1,'')"), SQLITE_OK);
  EXPECT_TRUE(HasCheckedOutWork(*conn, "jan"));
  ASSERT_EQ(exec("DELETE FROM Revize"), SQLITE_OK);
  ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (1,'A',1,'JAN')"), SQLITE_OK);
  EXPECT_TRUE(HasCheckedOutWork(*conn, "jan"));
}

}  // namespace
