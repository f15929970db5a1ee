// The data file the server is started on: a file that is no data file of this program is
// refused before anything is written into it, with what it lacks named; a central file of an
// earlier version, or one that a writer left half-way, is served.
#include "tests/server/LinkFixture.h"

#include "tests/app/core/RawFiles.h"

#include <QElapsedTimer>

namespace linktest {
namespace {

class CentralDataFile : public LinkFixture {
 protected:
  // The server started on the data file as an administrator starts it, until it ends or says
  // that it listens (then it is ended).
  struct Start {
    bool listened = false;
    int exitCode = -1;  // -1: it did not end by itself
    QString said;       // its standard error
  };
  Start startOn(const QString& data) {
    QProcess server;
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server.start(QStringLiteral(IZORV_SERVER_BINARY),
                 {QStringLiteral("--data"), data, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                  QStringLiteral("--cert"), path(QStringLiteral("server.pem")), QStringLiteral("--key"),
                  path(QStringLiteral("server.key")), QStringLiteral("--users"), users});
    Start start;
    if (!server.waitForStarted(10000)) return start;
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (server.state() != QProcess::NotRunning && !out.contains("listening") && clock.elapsed() < 20000) {
      server.waitForReadyRead(100);
      out += server.readAllStandardOutput();
    }
    start.listened = out.contains("listening");
    if (server.state() != QProcess::NotRunning) {
      server.kill();
      server.waitForFinished(5000);
    } else if (server.exitStatus() == QProcess::NormalExit) {
      start.exitCode = server.exitCode();
    }
    start.said = QString::fromUtf8(server.readAllStandardError());
    return start;
  }
};

// Each file is refused at start: the server does not listen, ends with a non-zero status and
// names what is wrong, and the folder holds the same files with the same bytes as before (a
// missing file is not made).
TEST_F(CentralDataFile, NoDataFileOfThisProgramIsServedOrWrittenInto) {
  enum Made { Database, Supplied, Bytes, Nothing, Folder, HalfWritten };
  const struct {
    const char* what;
    Made made;
    const char* content;  // statements, or the file's bytes
    const char* refusal;  // after "the data file <path> "
  } cases[] = {
      {"a database of another program", Database, "CREATE TABLE x(a); INSERT INTO x VALUES (1)",
       "is no iZorv data file: it lacks the table C_Kat"},
      {"one that keeps a write-ahead log", Database, "PRAGMA journal_mode=WAL; CREATE TABLE x(a)",
       "is no iZorv data file: it lacks the table C_Kat"},
      {"one whose writer ended half-way (its journal beside it)", HalfWritten, "CREATE TABLE x(a)",
       "is no iZorv data file: it lacks the table C_Kat"},
      {"a data file without Zarizeni", Supplied, "DROP TABLE Zarizeni",
       "is no iZorv data file: it lacks the table Zarizeni"},
      {"a data file with a column renamed", Supplied, "ALTER TABLE Zarizeni RENAME COLUMN Nazev TO Jmeno",
       "is no iZorv data file: its table Zarizeni lacks the column Nazev"},
      {"a supplementary table short of a column", Supplied, "ALTER TABLE ObjDefinice DROP COLUMN Ico",
       "is no iZorv data file: its table ObjDefinice lacks the column Ico"},
      {"no database at all", Bytes, "iZorv\n", "is no SQLite database"},
      {"an empty file", Bytes, "", "is empty"},
      {"a missing file", Nothing, "", "does not exist"},
      {"a folder", Folder, "", "is no file"},
  };
  int n = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const QString folder = path(QStringLiteral("case%1").arg(++n));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString data = folder + QStringLiteral("/iZorv.mdb");
    if (k.made == Database || k.made == Supplied) {
      ASSERT_NO_FATAL_FAILURE(testdata::makeDatabase(data, k.made == Supplied, k.content));
    } else if (k.made == HalfWritten) {
      ASSERT_NO_FATAL_FAILURE(testdata::makeDatabase(data, false, k.content));
      ASSERT_NO_FATAL_FAILURE(testdata::leaveHalfWritten(data));
    } else if (k.made == Bytes) {
      QFile f(data);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(k.content).repeated(k.content[0] ? 2000 : 0));
    } else if (k.made == Folder) {
      ASSERT_TRUE(QDir().mkpath(data));
    }
    const auto before = testdata::folderDigests(folder);

    const Start start = startOn(data);
    EXPECT_FALSE(start.listened);
    EXPECT_GT(start.exitCode, 0);
    EXPECT_TRUE(start.said.contains(QStringLiteral("the data file %1 %2").arg(data, QString::fromUtf8(k.refusal))))
        << start.said.toStdString();
    EXPECT_EQ(testdata::folderDigests(folder), before);
    EXPECT_EQ(QFileInfo::exists(data), k.made != Nothing);
  }
}

// A central file that an earlier version left without a supplementary table, and one whose
// writer ended half-way through a transaction (its journal beside it), are served; the
// unfinished transaction is rolled back.
TEST_F(CentralDataFile, OneOfAnEarlierVersionOrLeftHalfWrittenIsServed) {
  RawFile(central).exec(QStringLiteral("DROP TABLE ObjDefinice"));
  ASSERT_NO_FATAL_FAILURE(startServer());
  stopServer();

  // A writer whose changes no longer fit its memory has written part of them into the file
  // (its journal holds what they replaced) when it ends: the file and the journal as it left them.
  const QString writing = path(QStringLiteral("writing.mdb"));
  ASSERT_TRUE(QFile::copy(central, writing));
  const qint64 size = QFileInfo(central).size();
  {
    RawFile w(writing);
    w.exec(QStringLiteral("PRAGMA cache_size=1"));
    w.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 2000; ++i)
      w.exec(QStringLiteral("INSERT INTO C_Kat(Kateg,Nazev) VALUES ('k%1','%2')").arg(i).arg(QString(40, u'y')));
    ASSERT_TRUE(QFile::exists(writing + QStringLiteral("-journal")));
    ASSERT_TRUE(QFile::remove(central));
    ASSERT_TRUE(QFile::copy(writing, central));
    ASSERT_TRUE(QFile::copy(writing + QStringLiteral("-journal"), central + QStringLiteral("-journal")));
  }
  ASSERT_GT(QFileInfo(central).size(), size);  // the file holds part of the change
  ASSERT_NO_FATAL_FAILURE(startServer());
  stopServer();
  RawFile c(central);
  EXPECT_EQ(c.value(QStringLiteral("SELECT count(*) FROM C_Kat WHERE Kateg LIKE 'k%'")), QStringLiteral("0"));
  EXPECT_EQ(c.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

}  // namespace
}  // namespace linktest
