/*
 * Tests the settings store, which maps registry-style key paths under one program root onto groups
 * of an INI file, through the singleton Store::instance(). Each fixture test holds a
 * settings::ScopedTestStore and reads its fileName() back with QSettings to check the layout on
 * disk. The file tests make their own scope and write the file before asking the instance for its
 * status. Results are compared against the settings status codes Ok, NotFound, AccessDenied,
 * InvalidParameter and InvalidData.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/settings/SettingsStore.h"
#include "tests/support/QtPrinters.h"

using settings::Store;

namespace {

// Key paths for two program folders. The part after the root is the folder itself, slashes and
// spaces included, and the tests expect each folder to become one INI group.
const QString kKeyA = QStringLiteral("Software\\Tamb\\iZorv\\/opt/izorv");
const QString kKeyB = QStringLiteral("Software\\Tamb\\iZorv\\/home/jan/iZorv 2");
// A subkey of kKeyA, expected on disk as a PFields group nested inside kKeyA's group.
const QString kFieldsA = kKeyA + QStringLiteral("\\PFields");

// On failure, ASSERT_TRUE inside a void helper returns only from this helper, so the calling test
// keeps running.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Members are built in declaration order, so the scoped test store is in place before the instance
// reference is taken, and each test starts with no keys, as its first checks expect.
class SettingsStoreTest : public ::testing::Test {
 protected:
  settings::ScopedTestStore scope;
  Store& store = Store::instance();
};

TEST_F(SettingsStoreTest, ValuesRoundTripAndPersistInOneGroupPerProgramFolder) {
  EXPECT_FALSE(store.keyExists(kKeyA));
  EXPECT_EQ(store.writeValue(kKeyA, "DataPath", "/srv/data", true), settings::Ok);
  EXPECT_EQ(store.writeValue(kKeyB, "DataPath", "/srv/other", true), settings::Ok);
  // Writing with create set makes the PFields subkey below a folder key that already holds
  // DataPath.
  EXPECT_EQ(store.writeValue(kFieldsA, "Sekce", "3", true), settings::Ok);

  QString v;
  EXPECT_EQ(store.readValue(kKeyA, "DataPath", &v), settings::Ok);
  EXPECT_EQ(v, "/srv/data");
  EXPECT_EQ(store.readValue(kKeyB, "DataPath", &v), settings::Ok);
  EXPECT_EQ(v, "/srv/other");
  // The same folder written differently in case of the root names is the same key.
  EXPECT_EQ(store.readValue("SOFTWARE\\tamb\\IZORV\\/opt/izorv\\PFields", "Sekce", &v), settings::Ok);
  EXPECT_EQ(v, "3");

  // On disk: each folder is one group, PFields below it.
  QSettings file(scope.fileName(), QSettings::IniFormat);
  // QSettings escapes slashes and spaces in group names as %2F and %20. Exactly two top-level
  // groups means PFields did not become a group of its own.
  EXPECT_EQ(file.childGroups(), QStringList({"%2Fhome%2Fjan%2FiZorv%202", "%2Fopt%2Fizorv"}));
  // QSettings nests groups with '/', so PFields/Sekce lies inside the folder's group.
  EXPECT_EQ(file.value("%2Fopt%2Fizorv/PFields/Sekce").toString(), "3");
}

// An empty value, a very long value, non-ASCII text with INI-special characters, and text padded
// with spaces must all come back unchanged.
TEST_F(SettingsStoreTest, AwkwardValuesReadBackExactly) {
  const QStringList values = {QString(), QStringLiteral("1"), QString(5000, QLatin1Char('x')),
                              QStringLiteral("Příliš žluťoučký kůň; a=b, \"c\" #d \\e"),
                              QStringLiteral(" lead and trail ")};
  for (const QString& value : values) {
    ASSERT_EQ(store.writeValue(kKeyA, "V", value, true), settings::Ok);
    // Starts from a non-empty value, so a read that left it untouched could not pass for the
    // empty-string case.
    QString back = QStringLiteral("default");
    ASSERT_EQ(store.readValue(kKeyA, "V", &back), settings::Ok);
    EXPECT_EQ(back, value);
  }
}

TEST_F(SettingsStoreTest, MissingKeysAndValuesLeaveTheCallersValue) {
  QString v = QStringLiteral("default");
  // First the whole key is missing; after the next write the key exists but this value does not,
  // and both cases give NotFound.
  EXPECT_EQ(store.readValue(kKeyA, "DataPath", &v), settings::NotFound);
  ASSERT_EQ(store.writeValue(kKeyA, "Other", "x", true), settings::Ok);
  EXPECT_EQ(store.readValue(kKeyA, "DataPath", &v), settings::NotFound);
  EXPECT_EQ(v, "default");
  // Writing into a key that does not exist, without creating it, is refused.
  EXPECT_EQ(store.writeValue(kFieldsA, "Sekce", "1", false), settings::NotFound);
  EXPECT_FALSE(store.keyExists(kFieldsA));
  // With create false, a write into a key that exists succeeds.
  EXPECT_EQ(store.writeValue(kKeyA, "Other", "y", false), settings::Ok);
}

TEST_F(SettingsStoreTest, KeyExistsWhileItHasValuesOrSubkeys) {
  ASSERT_EQ(store.writeValue(kFieldsA, "Count", "9", true), settings::Ok);
  EXPECT_TRUE(store.keyExists(kFieldsA));
  EXPECT_TRUE(store.keyExists(kKeyA));  // holds only the subkey
  // The other folder was never written.
  EXPECT_FALSE(store.keyExists(kKeyB));
}

TEST_F(SettingsStoreTest, DeleteKeyRemovesItsValuesButRefusesAKeyWithSubkeys) {
  ASSERT_EQ(store.writeValue(kKeyA, "DataPath", "/d", true), settings::Ok);
  ASSERT_EQ(store.writeValue(kFieldsA, "Count", "9", true), settings::Ok);
  ASSERT_EQ(store.writeValue(kFieldsA, "Sekce", "2", true), settings::Ok);

  // kKeyA still has the PFields subkey, so deleting it is refused with AccessDenied.
  EXPECT_EQ(store.deleteKey(kKeyA), settings::AccessDenied);
  EXPECT_EQ(store.deleteKey(kFieldsA), settings::Ok);
  EXPECT_FALSE(store.keyExists(kFieldsA));
  QString v;
  EXPECT_EQ(store.readValue(kFieldsA, "Sekce", &v), settings::NotFound);
  // Deleting the subkey leaves the parent's own values in place.
  EXPECT_EQ(store.readValue(kKeyA, "DataPath", &v), settings::Ok);
  // A second delete of the same key reports NotFound.
  EXPECT_EQ(store.deleteKey(kFieldsA), settings::NotFound);
}

TEST_F(SettingsStoreTest, RefusesKeysOutsideTheProgramsRootAndEmptyNames) {
  QString v;
  // Keys outside the program root give AccessDenied for write, read and delete alike.
  EXPECT_EQ(store.writeValue("Software\\Other\\x", "A", "1", true), settings::AccessDenied);
  EXPECT_EQ(store.readValue("Software\\Other\\x", "A", &v), settings::AccessDenied);
  EXPECT_EQ(store.deleteKey("Software"), settings::AccessDenied);
  EXPECT_EQ(store.writeValue(kKeyA, "", "1", true), settings::InvalidParameter);
  // None of the refused calls created the settings file.
  EXPECT_FALSE(QFile::exists(scope.fileName()));
}

TEST(SettingsStoreFile, DamagedFileIsNeverWrittenOver) {
  settings::ScopedTestStore scope;
  // The group header lacks its closing bracket, which the store reports as InvalidData.
  const QByteArray damaged = "[%2Fopt%2Fizorv\nDataPath=/srv/data\n";
  writeFile(scope.fileName(), damaged);
  Store& store = Store::instance();
  EXPECT_EQ(store.fileStatus(), settings::InvalidData);
  // Writes and deletes are refused with InvalidData, and the file is then compared byte for byte
  // with what was written.
  EXPECT_EQ(store.writeValue(kKeyA, "DataPath", "/x", true), settings::InvalidData);
  EXPECT_EQ(store.deleteKey(kKeyA), settings::InvalidData);
  QFile f(scope.fileName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), damaged);
}

TEST(SettingsStoreFile, UnreadableFileReadsNothingAndRefusesWrites) {
  settings::ScopedTestStore scope;
  QDir().mkpath(scope.fileName());  // a folder where the file should be
  Store& store = Store::instance();
  // A folder at the file's path makes the file unreadable, which the store reports as
  // AccessDenied.
  EXPECT_EQ(store.fileStatus(), settings::AccessDenied);
  QString v = QStringLiteral("default");
  EXPECT_EQ(store.readValue(kKeyA, "DataPath", &v), settings::AccessDenied);
  EXPECT_EQ(v, "default");
  // keyExists answers false here rather than reporting an error.
  EXPECT_FALSE(store.keyExists(kKeyA));
  EXPECT_EQ(store.writeValue(kKeyA, "DataPath", "/x", true), settings::AccessDenied);
}

// Uses the singleton without a ScopedTestStore, so it saves the current file name and puts it back
// at the end.
TEST(SettingsStoreFile, WriteThatCannotReachTheDiskFails) {
  QTemporaryDir dir;
  // A plain file stands where the INI file's folder would be, so the INI file can never be
  // created.
  writeFile(dir.filePath("notafolder"), "x");
  Store& store = Store::instance();
  const QString previous = store.fileName();
  store.setFileName(dir.filePath("notafolder/iZorv.ini"));
  // A file that does not exist yet gives Ok; only the write reports AccessDenied.
  EXPECT_EQ(store.fileStatus(), settings::Ok);
  EXPECT_EQ(store.writeValue(kKeyA, "DataPath", "/x", true), settings::AccessDenied);
  QString v;
  EXPECT_EQ(store.readValue(kKeyA, "DataPath", &v), settings::NotFound);  // nothing kept in memory
  store.setFileName(previous);
}

}  // namespace
