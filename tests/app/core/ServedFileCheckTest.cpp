// The check of a file before it is served as the central data file: a file that is no data
// file of the program is named with what it lacks, a data file passes, and the check changes
// nothing in the folder: a journal that a writer ending half-way left beside the file keeps
// its bytes, and a file that keeps a write-ahead log gets no log beside it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "app/core/SqliteFiles.h"
#include "tests/app/core/RawFiles.h"
#include "tests/support/QtPrinters.h"

namespace {

Q_LOGGING_CATEGORY(lcCheck, "izorv.test.check", QtWarningMsg)

TEST(ServedFileCheck, NamesWhatMakesAFileNoDataFileOfTheProgramAndChangesNothing) {
  enum Made { Nothing, Folder, Bytes, Database, Supplied };
  const struct {
    const char* what;
    Made made;
    const char* content;  // statements, or the file's bytes
    bool halfWritten;
    const char* refusal;  // after "the data file <path> "; empty: the file passes
  } cases[] = {
      {"a missing file", Nothing, "", false, "does not exist"},
      {"a folder", Folder, "", false, "is no file"},
      {"an empty file", Bytes, "", false, "is empty"},
      {"no database at all", Bytes, "iZorv\n", false, "is no SQLite database"},
      {"a database of another program", Database, "CREATE TABLE x(a)", false,
       "is no iZorv data file: it lacks the table C_Kat"},
      {"one that keeps a write-ahead log", Database, "PRAGMA journal_mode=WAL; CREATE TABLE x(a)", false,
       "is no iZorv data file: it lacks the table C_Kat"},
      {"one whose writer ended half-way", Database, "CREATE TABLE x(a)", true,
       "is no iZorv data file: it lacks the table C_Kat"},
      {"a data file without Zarizeni", Supplied, "DROP TABLE Zarizeni", false,
       "is no iZorv data file: it lacks the table Zarizeni"},
      {"a data file with a column renamed", Supplied, "ALTER TABLE Zarizeni RENAME COLUMN Nazev TO Jmeno", false,
       "is no iZorv data file: its table Zarizeni lacks the column Nazev"},
      {"a data file", Supplied, "", false, ""},
      {"a data file of an earlier version, without a supplementary table", Supplied, "DROP TABLE ObjDefinice", false,
       ""},
      {"a data file whose writer ended half-way", Supplied, "", true, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("iZorv.mdb"));
    if (k.made == Supplied || k.made == Database)
      ASSERT_NO_FATAL_FAILURE(testdata::makeDatabase(file, k.made == Supplied, k.content));
    if (k.halfWritten) ASSERT_NO_FATAL_FAILURE(testdata::leaveHalfWritten(file));
    if (k.made == Folder) ASSERT_TRUE(QDir().mkpath(file));
    if (k.made == Bytes) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(k.content).repeated(k.content[0] ? 2000 : 0));
    }
    const auto before = testdata::folderDigests(dir.path());

    const QString unfit = izorv::UnfitDataFile(file, lcCheck());
    if (*k.refusal)
      EXPECT_EQ(unfit, QStringLiteral("the data file %1 %2").arg(file, QString::fromUtf8(k.refusal)));
    else
      EXPECT_EQ(unfit, QString());
    EXPECT_EQ(testdata::folderDigests(dir.path()), before);
    EXPECT_EQ(QFileInfo::exists(file), k.made != Nothing);
  }
}

}  // namespace
