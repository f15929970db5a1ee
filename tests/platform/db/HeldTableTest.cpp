#include <gtest/gtest.h>

#include "platform/db/DbConnection.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/db/DbTestFile.h"
#include "tests/platform/db/LogCapture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtPrinters.h"

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <csignal>
#include <memory>

using namespace db;

namespace {

long dropError(DbConnection& c, const QString& sql) {
  try {
    c.Execute(sql);
  } catch (const vb::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

bool tableExists(DbConnection& c, const QString& name) {
  return dbtest::scalar(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(name)) == "1";
}

class HeldTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = DbConnection::open(file.path());
    b = DbConnection::open(file.path());
  }
  dbtest::TempDataFile file{{QStringLiteral("CREATE TABLE S_Log_jan ( Lock char(1) )")}};
  std::shared_ptr<DbConnection> a, b;
};

TEST_F(HeldTableTest, DropIsRefusedWhileAnyHolderHoldsTheTable) {
  a->holdTable(QStringLiteral("S_Log_jan"));
  EXPECT_TRUE(b->isTableHeld(QStringLiteral("s_log_JAN")));
  // Every spelling of DROP TABLE, from the other connection and from the holder.
  for (const char* sql :
       {"DROP TABLE S_Log_jan", "drop table s_log_JAN;", "DROP TABLE \"S_Log_jan\"", "  DROP  TABLE [S_Log_jan]  ",
        "DROP TABLE IF EXISTS `S_Log_jan`", "DROP TABLE main.S_Log_jan -- konec"}) {
    EXPECT_EQ(dropError(*b, QString::fromUtf8(sql)), errDbCommand) << sql;
    EXPECT_EQ(b->Errors().value(0).number, errDbCommand);
  }
  EXPECT_EQ(dropError(*a, QStringLiteral("DROP TABLE S_Log_jan")), errDbCommand);
  // A second holder is refused the same way.
  try {
    b->holdTable(QStringLiteral("S_LOG_JAN"));
    ADD_FAILURE() << "second holder accepted";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.number(), errDbCommand);
  }
  EXPECT_TRUE(tableExists(*b, QStringLiteral("S_Log_jan")));

  // Holds of one connection count; the last release frees the table.
  a->holdTable(QStringLiteral("S_Log_jan"));
  a->releaseTable(QStringLiteral("S_Log_jan"));
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), errDbCommand);
  a->releaseTable(QStringLiteral("S_Log_jan"));
  EXPECT_FALSE(b->isTableHeld(QStringLiteral("S_Log_jan")));
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), 0);
  EXPECT_FALSE(tableExists(*a, QStringLiteral("S_Log_jan")));
  // A table that is gone is another error: the holder is dead.
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), errDbNoTable);
}

TEST_F(HeldTableTest, ClosingTheConnectionReleasesItsHolds) {
  a->holdTable(QStringLiteral("S_Log_jan"));
  a->Close();
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), 0);
}

TEST_F(HeldTableTest, LockFilesStayInTheHiddenFolderForAnyName) {
  const QString odd = QStringLiteral("S_Log_../../x/Žluť");
  a->holdTable(odd);
  const QDir locks(file.dir() + QStringLiteral("/.iZorv.mdb.locks"));
  ASSERT_TRUE(locks.exists());
  const QStringList files = locks.entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_FALSE(files.at(0).contains(QLatin1Char('/')) || files.at(0).contains(QStringLiteral("..")));
  EXPECT_EQ(QDir(file.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);  // only iZorv.mdb
  EXPECT_TRUE(b->isTableHeld(odd));
  EXPECT_FALSE(b->isTableHeld(QStringLiteral("S_Log_jan")));
}

TEST_F(HeldTableTest, AHolderProcessThatDiesReleasesTheTable) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  auto child = std::make_unique<testenv::ForkedChild>([&] {
    close(ready[0]);
    char ok = '0';
    std::shared_ptr<DbConnection> c;
    try {
      c = DbConnection::open(file.path());
      c->holdTable(QStringLiteral("S_Log_jan"));
      ok = '1';
    } catch (...) {
      ok = '2';  // the parent's expectation names it
    }
    (void)!write(ready[1], &ok, 1);
    for (;;) pause();
    return 0;
  });
  ASSERT_GT(child->pid(), 0);
  close(ready[1]);
  char ok = 0;
  ASSERT_TRUE(testenv::readable(ready[0]));
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, '1');
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), errDbCommand);
  child.reset();  // killed: its lock goes with it
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), 0);
  EXPECT_FALSE(tableExists(*a, QStringLiteral("S_Log_jan")));
}

}  // namespace

// Reopening the connection (the file is replaced meanwhile) never lets a held table go: at
// every moment, the other workstation's drop is refused. The work's failure raises after
// the file is open again; an open transaction is rolled back.
TEST_F(HeldTableTest, ReopeningKeepsTheTableHeldAllAlong) {
  a->holdTable(QStringLiteral("S_Log_jan"));
  a->BeginTrans();
  a->Execute(QStringLiteral("INSERT INTO S_Log_jan VALUES ('X')"));
  int ranClosed = 0;
  a->reopen([&] {
    ++ranClosed;
    EXPECT_FALSE(a->isOpen());
    EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), errDbCommand);
  });
  EXPECT_EQ(ranClosed, 1);
  ASSERT_TRUE(a->isOpen());
  EXPECT_EQ(a->transactionLevel(), 0);
  EXPECT_EQ(dbtest::scalar(*b, QStringLiteral("SELECT count(*) FROM S_Log_jan")), "0");
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), errDbCommand);

  try {
    a->reopen([] { vb::raise(75, QStringLiteral("test"), QStringLiteral("zápis selhal")); });
    ADD_FAILURE() << "the work's failure was not raised";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.number(), 75);
  }
  ASSERT_TRUE(a->isOpen());
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), errDbCommand);

  a->releaseTable(QStringLiteral("S_Log_jan"));
  EXPECT_EQ(dropError(*b, QStringLiteral("DROP TABLE S_Log_jan")), 0);
}

// A lock file that cannot be opened (here a link planted in its place) proves nothing: the
// question is answered "not held" and the reason is logged, never passed over in silence.
TEST_F(HeldTableTest, ALockFileThatCannotBeReadIsLogged) {
  a->holdTable(QStringLiteral("S_Log_jan"));  // makes the lock folder
  a->releaseTable(QStringLiteral("S_Log_jan"));
  const QFileInfo data(file.path());
  const QString folder = data.absolutePath() + QStringLiteral("/.") + data.fileName() + QStringLiteral(".locks");
  const QString lockFile = folder + QLatin1Char('/') + QString::fromLatin1(QByteArray("s_log_eva").toHex()) + ".lock";
  ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(lockFile).constData()), 0);

  dbtest::LogCapture log;
  EXPECT_FALSE(b->isTableHeld(QStringLiteral("S_Log_eva")));
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("izorv.db: cannot tell whether table")))
      << log.lines().first().toStdString();
}
