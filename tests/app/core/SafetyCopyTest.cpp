// The safety copy: made through the online backup into a private folder of the user, put
// back over the data file with the first connection opened again, deleted quietly; a
// folder that is not the user's own is never used.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/SafetyCopy.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;

namespace {

// Points the system's temporary folder at a folder of the test for its lifetime.
class TempRoot {
 public:
  TempRoot() : m_had(qEnvironmentVariableIsSet("TMPDIR")), m_saved(qgetenv("TMPDIR")) {
    qputenv("TMPDIR", QFile::encodeName(m_root.path()));
  }
  ~TempRoot() {
    if (m_had)
      qputenv("TMPDIR", m_saved);
    else
      qunsetenv("TMPDIR");
  }
  QString root() const { return m_root.path(); }
  QString privateDir() const { return m_root.path() + QStringLiteral("/iZorv-") + QString::number(geteuid()); }
  QString copy() const { return privateDir() + QStringLiteral("/iZorv.mdb"); }

 private:
  QTemporaryDir m_root;
  bool m_had;
  QByteArray m_saved;
};

int modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class SafetyCopyTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    db::DbGateway::Connections().clear();
    cDataPath = m_dir.path();
    db::DbGateway::Connections().Add(m_path);
  }
  void TearDown() override {
    db::DbGateway::Connections().clear();
    DataFileCopy::TearDown();
  }

  TempRoot m_temp;
  SoundRecorder m_sounds;
};

}  // namespace

TEST_F(SafetyCopyTest, TheCopyIsPrivateAndPutsTheDataBack) {
  ASSERT_EQ(exec("INSERT INTO C_Kat (Kateg, Nazev) VALUES ('A', 'před zálohou')"), SQLITE_OK);
  ASSERT_TRUE(DataToTemp());
  EXPECT_EQ(SafetyCopyPath(), m_temp.copy());
  EXPECT_EQ(modeOf(m_temp.privateDir()), 0700);
  ASSERT_TRUE(QFile::exists(m_temp.copy()));
  EXPECT_FALSE(QFile::exists(m_temp.copy() + ".part"));

  // Work after the copy, from the program and from another workstation.
  auto before = db::DbGateway::MainConnection();
  before->Execute(QStringLiteral("INSERT INTO C_Kat (Kateg, Nazev) VALUES ('B', 'po záloze')"));
  ASSERT_EQ(exec("DELETE FROM C_Kat WHERE Kateg = 'A'"), SQLITE_OK);

  ASSERT_TRUE(RestoreFromTemp());
  ASSERT_EQ(db::DbGateway::Connections().Count(), 1);
  auto after = db::DbGateway::MainConnection();
  EXPECT_EQ(after, before);  // the same connection, opened again: open windows keep it
  EXPECT_TRUE(after->isOpen());
  EXPECT_EQ(QFileInfo(after->filePath()).canonicalFilePath(), QFileInfo(m_path).canonicalFilePath());
  EXPECT_EQ(rows("SELECT Kateg, Nazev FROM C_Kat"), QStringList({"A|před zálohou"}));
  // The restored file works through the new connection, and the copy stays until deleted.
  after->Execute(QStringLiteral("INSERT INTO C_Kat (Kateg) VALUES ('C')"));
  EXPECT_TRUE(QFile::exists(m_temp.copy()));

  DeleteFromTemp();
  EXPECT_FALSE(QFile::exists(m_temp.copy()));
  DeleteFromTemp();  // nothing there: nothing happens, nothing is said
  EXPECT_EQ(m_sounds.count(), 0);
}

TEST_F(SafetyCopyTest, TheCopyHoldsCommittedDataWhileAnotherWorkstationWrites) {
  auto other = db::DbConnection::open(m_path, 200);
  other->BeginTrans();
  other->Execute(QStringLiteral("INSERT INTO C_Kat (Kateg) VALUES ('X')"));
  ASSERT_TRUE(DataToTemp());
  other->RollbackTrans();

  sqlite3* copy = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_temp.copy()).constData(), &copy, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(copy, "SELECT count(*) FROM C_Kat", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_prepare_v2(copy, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_close(copy);
}

TEST_F(SafetyCopyTest, AnOpenFolderOfTheUserIsClosedToOthers) {
  ASSERT_EQ(::mkdir(QFile::encodeName(m_temp.privateDir()).constData(), 0755), 0);
  ::chmod(QFile::encodeName(m_temp.privateDir()).constData(), 0755);
  ASSERT_TRUE(DataToTemp());
  EXPECT_EQ(modeOf(m_temp.privateDir()), 0700);
}

// A link (or anything that is not a folder of the user) in place of the private folder:
// nothing is written through it, nothing is deleted through it, and the user is told.
TEST_F(SafetyCopyTest, AFolderThatIsNotPrivateIsNeverUsed) {
  QTemporaryDir elsewhere;
  const QString planted = elsewhere.filePath(QStringLiteral("iZorv.mdb"));
  {
    QFile f(planted);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("someone else's file");
  }
  ASSERT_EQ(
      ::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(m_temp.privateDir()).constData()),
      0);

  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(DataToTemp());
  ASSERT_EQ(boxes.boxes().size(), 1);
  const ui::MsgBoxRecord& box = boxes.last();
  EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("Během zálohy dat došlo k chybě.\r\n"))) << box.prompt.toStdString();
  EXPECT_TRUE(box.prompt.contains(m_temp.privateDir())) << box.prompt.toStdString();
  EXPECT_EQ(box.title, QStringLiteral("Záloha dat evidence"));
  EXPECT_EQ(box.icon, ui::vbCritical);
  EXPECT_EQ(m_sounds.count(), 0);

  DeleteFromTemp();
  QFile f(planted);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("someone else's file"));
  EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList({"iZorv.mdb"}));
}

TEST_F(SafetyCopyTest, AFailedCopyLeavesNoCopyBehind) {
  ASSERT_TRUE(DataToTemp());  // an older copy
  db::DbGateway::Connections().clear();
  cDataPath = m_dir.filePath(QStringLiteral("chybi"));  // no data file there

  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(DataToTemp());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Během zálohy dat došlo k chybě.\r\n")));
  EXPECT_TRUE(QDir(m_temp.privateDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SafetyCopyTest, ARestoreWithoutACopyIsReportedAndKeepsTheConnection) {
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(RestoreFromTemp());
  ASSERT_EQ(boxes.boxes().size(), 1);
  const ui::MsgBoxRecord& box = boxes.last();
  EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("Chyba během obnovování dat ze zálohy:\r\n")))
      << box.prompt.toStdString();
  EXPECT_GT(box.prompt.size(), QStringLiteral("Chyba během obnovování dat ze zálohy:\r\n").size());
  EXPECT_EQ(box.title, QStringLiteral("Obnovení dat"));
  EXPECT_EQ(box.icon, ui::vbCritical);
  EXPECT_EQ(m_sounds.events(), QList<SoundRecorder::Event>({SoundRecorder::beepEvent()}));
  ASSERT_EQ(db::DbGateway::Connections().Count(), 1);
  EXPECT_TRUE(db::DbGateway::MainConnection()->isOpen());
}

// A running session holds its session table as the login left it; another workstation
// tests its liveness after the data were put back, whether the copy was made during the
// session or before it began (then the copy has no session table).
TEST_F(SafetyCopyTest, TheRunningSessionStaysAliveThroughARestore) {
  for (const bool copyBeforeLogin : {false, true}) {
    SCOPED_TRACE(copyBeforeLogin ? "copy made before the login" : "copy made during the session");
    auto conn = db::DbGateway::MainConnection();
    if (copyBeforeLogin) {
      ASSERT_TRUE(DataToTemp());
    }
    oPristupy = std::make_unique<Pristupy>();
    oPristupy->setLogin(QStringLiteral("jan"));
    CreateSessionTable(*conn, QStringLiteral("jan"));
    rsLog = conn->OpenRecordset(QStringLiteral("SELECT Lock FROM ") + SessionTableSql(QStringLiteral("jan")),
                                db::CursorType::ForwardOnly, db::LockType::Pessimistic);
    if (!copyBeforeLogin) {
      ASSERT_TRUE(DataToTemp());
    }

    ASSERT_TRUE(RestoreFromTemp());
    auto other = db::DbConnection::open(m_path, 200);
    EXPECT_TRUE(TestSessionAlive(*other, QStringLiteral("jan")));
    EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE name = 'S_Log_jan'").size() == 1);

    // The logout lets the table go from the connection that holds it.
    rsLog->Close();
    rsLog.reset();
    oPristupy.reset();
    EXPECT_FALSE(TestSessionAlive(*other, QStringLiteral("jan")));
  }
}

// A copy that cannot be written back leaves the data file as it was and the first
// connection open on it, with the session still held.
TEST_F(SafetyCopyTest, AFailedRestoreKeepsTheConnectionOpenAndTheSessionHeld) {
  ASSERT_EQ(exec("INSERT INTO C_Kat (Kateg, Nazev) VALUES ('A', 'zůstane')"), SQLITE_OK);
  ASSERT_TRUE(DataToTemp());
  {
    QFile copy(m_temp.copy());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write(QByteArray(4096, 'x'));  // not a database
  }
  auto conn = db::DbGateway::MainConnection();
  CreateSessionTable(*conn, QStringLiteral("jan"));
  conn->holdTable(SessionTableName(QStringLiteral("jan")));

  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(RestoreFromTemp());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Chyba během obnovování dat ze zálohy:\r\n")));
  ASSERT_EQ(db::DbGateway::Connections().Count(), 1);
  EXPECT_EQ(db::DbGateway::MainConnection(), conn);
  ASSERT_TRUE(conn->isOpen());
  EXPECT_NO_THROW(conn->Execute(QStringLiteral("INSERT INTO C_Kat (Kateg) VALUES ('B')")));
  EXPECT_EQ(rows("SELECT Kateg FROM C_Kat ORDER BY Kateg"), QStringList({"A", "B"}));
  auto other = db::DbConnection::open(m_path, 200);
  EXPECT_TRUE(TestSessionAlive(*other, QStringLiteral("jan")));
  conn->releaseTable(SessionTableName(QStringLiteral("jan")));
}
