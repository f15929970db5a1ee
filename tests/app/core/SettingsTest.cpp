/*
 * Tests the registry-style settings calls against a settings store and scripted message boxes that
 * every test gets fresh from the fixture. The fixture pins the global cRegSuffix, which decides
 * the key that SettingsKey() and PFieldsKey() name, and puts it back afterwards. The tests cover
 * values coming back whole, one key per program folder, silent reads of missing optional values,
 * and the exact message each failure shows. Two cases write over the store's file to check that a
 * damaged or unreadable settings file is reported once and left as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/core/Globals.h"
#include "app/core/Settings.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/QtPrinters.h"

namespace {

// Expected prompts join their lines with CR LF, so they are built from this constant.
const QString kCrLf = QStringLiteral("\r\n");

class SettingsTest : public ::testing::Test {
 protected:
  // The old suffix is saved in the initializer before the body changes it, so every test starts on
  // the key for /opt/izorv, and the destructor restores the global for the tests that follow.
  SettingsTest() : m_savedSuffix(cRegSuffix) { cRegSuffix = RegSuffixFromFolder(QStringLiteral("/opt/izorv")); }
  ~SettingsTest() override { cRegSuffix = m_savedSuffix; }

  // Writes a REG_SZ value under HKEY_CURRENT_USER, creating the key if it is missing; the value's
  // name goes in as a Variant.
  bool create(const QString& key, const QString& name, const vb::Variant& value) {
    return RegistryCreateValue(HKEY_CURRENT_USER, key, REG_SZ, vb::Variant(name), value);
  }
  // Reads with messages on; the value, or "<default>" when the read failed.
  QString read(const QString& key, const QString& name, bool showError = true) {
    // RegistryGetValue leaves the Variant untouched when it fails, so "<default>" surviving here
    // means the read failed.
    vb::Variant v(QStringLiteral("<default>"));
    RegistryGetValue(HKEY_CURRENT_USER, key, name, REG_SZ, v, showError);
    return v.toString();
  }

  settings::ScopedTestStore store;
  ui::MsgBoxScript boxes;

 private:
  QString m_savedSuffix;
};

// This plain TEST has no fixture, so it saves and restores cRegSuffix by hand. The suffix is a
// backslash followed by the folder with its backslashes turned into slashes, so "C:\Apps\X"
// becomes "\C:/Apps/X".
TEST(SettingsKeyTest, OneKeyPerProgramFolder) {
  const QString saved = cRegSuffix;
  EXPECT_EQ(RegSuffixFromFolder("/opt/izorv"), "\\/opt/izorv");
  EXPECT_EQ(RegSuffixFromFolder("C:\\Apps\\X"), "\\C:/Apps/X");
  cRegSuffix = RegSuffixFromFolder("/opt/izorv");
  EXPECT_EQ(SettingsKey(), "Software\\Tamb\\iZorv\\/opt/izorv");
  EXPECT_EQ(PFieldsKey(), "Software\\Tamb\\iZorv\\/opt/izorv\\PFields");
  cRegSuffix = saved;
}

// Lengths of 254, 255 and 4000 characters, the empty string and accented text must all read back
// unchanged.
TEST_F(SettingsTest, ValuesRoundTripWhateverTheirLength) {
  const QString values[] = {QStringLiteral("1"),
                            QString(),
                            QStringLiteral("/srv/data/Zdravotnická technika"),
                            QString(254, QLatin1Char('a')),
                            QString(255, QLatin1Char('b')),
                            QString(4000, QLatin1Char('c'))};
  for (const QString& value : values) {
    ASSERT_TRUE(create(SettingsKey(), "DataPath", vb::Variant(value)));
    EXPECT_EQ(read(SettingsKey(), "DataPath"), value) << value.size();
  }
  // A REG_DWORD written as the number 8123 reads back as the text "8123" through a REG_SZ read.
  ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_DWORD, vb::Variant("Port"),
                                  vb::Variant(int32_t(8123))));
  EXPECT_EQ(read(SettingsKey(), "Port"), "8123");
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Changing cRegSuffix moves SettingsKey() to a new key that starts out absent, and the first
// folder's value is still there after switching back.
TEST_F(SettingsTest, TwoProgramFoldersKeepSeparateSettings) {
  ASSERT_TRUE(create(SettingsKey(), "DataPath", vb::Variant("/data/a")));
  cRegSuffix = RegSuffixFromFolder("/home/jan/iZorv");
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()));
  ASSERT_TRUE(create(SettingsKey(), "DataPath", vb::Variant("/data/b")));
  EXPECT_EQ(read(SettingsKey(), "DataPath"), "/data/b");
  cRegSuffix = RegSuffixFromFolder("/opt/izorv");
  EXPECT_EQ(read(SettingsKey(), "DataPath"), "/data/a");
}

// The first read finds no key at all, the second finds the key but not the value, and with
// showError off neither one shows a box.
TEST_F(SettingsTest, OptionalSettingsMissingAreReadSilentlyKeepingTheDefault) {
  EXPECT_EQ(read(SettingsKey(), "DataPath", false), "<default>");  // no key at all
  ASSERT_TRUE(create(SettingsKey(), "Internet", vb::Variant("0")));
  vb::Variant v(QStringLiteral("<default>"));
  EXPECT_FALSE(RegistryGetValue(HKEY_CURRENT_USER, SettingsKey(), "DataPath", REG_SZ, v, false));
  EXPECT_EQ(v.toString(), "<default>");
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SettingsTest, FailuresAreToldInTheirMessagesWhenShowErrorIsOn) {
  const QString key = SettingsKey();
  struct Case {
    const char* what;
    std::function<bool()> call;
    QString prompt;
    QString title;
  };
  // The cases run in order against one store, and later cases depend on earlier ones. "read a
  // missing value" creates PFieldsKey, which makes the settings key exist, and that subkey is what
  // makes the next case's delete fail. The failed read of a missing value is titled "ODBC
  // Registry", and every other failure is titled "iZorv".
  const Case cases[] = {
      {"read from a missing key", [&] { return read(key, "DataPath") != "<default>"; },
       "Error Opening Registry Key Entry:" + kCrLf + "Key/Path=" + key + kCrLf + "DLL Error 2", "iZorv"},
      {"set in a missing key",
       [&] { return RegistrySetValue(HKEY_CURRENT_USER, PFieldsKey(), "Sekce", REG_SZ, vb::Variant("1")); },
       "Error Opening Registry Key Entry:" + kCrLf + "Key/Path=" + PFieldsKey() + kCrLf + "DLL Error 2", "iZorv"},
      {"delete a missing key", [&] { return RegistryDeleteKey(HKEY_CURRENT_USER, PFieldsKey()); },
       "Error Opening Registry Key Entry:" + kCrLf + "Key/Path=" + PFieldsKey() + kCrLf + "DLL Error 2", "iZorv"},
      {"read a missing value",
       [&] { return create(PFieldsKey(), "Count", vb::Variant("9")) && read(key, "DataPath") != "<default>"; },
       "Error Retrieving Registry Key Entry:" + kCrLf + "Key=DataPath" + kCrLf + "DLL Returned=2", "ODBC Registry"},
      {"delete a key with a subkey", [&] { return RegistryDeleteKey(HKEY_CURRENT_USER, key); },
       "Error Deleting Registry Key Entry:" + kCrLf + "Key=" + key + kCrLf + "DLL Error 5", "iZorv"},
      {"set a value of a type that is not text",
       [&] { return RegistrySetValue(HKEY_CURRENT_USER, PFieldsKey(), "Count", 3, vb::Variant("9")); },
       "Error Setting Registry Key Entry:" + kCrLf + "Key=Count" + kCrLf + "DLL Error 87", "iZorv"},
      {"create under another root",
       [&] {
         // Uses a root other than HKEY_CURRENT_USER.
         return RegistryCreateValue(int32_t(0x80000002u), key, REG_SZ, vb::Variant("DataPath"), vb::Variant("x"));
       },
       "Error Creating Registry Key Entry:" + kCrLf + "Key=" + key + kCrLf + "DLL Error 6", "iZorv"},
  };
  for (const Case& c : cases) {
    // Clearing before each case means the one box counted belongs to this case alone, and one
    // queued OK answers it.
    boxes.clear();
    boxes.answer(ui::vbOK);
    EXPECT_FALSE(c.call()) << c.what;
    ASSERT_EQ(boxes.boxes().size(), 1) << c.what;
    EXPECT_EQ(boxes.last().prompt, c.prompt) << c.what;
    EXPECT_EQ(boxes.last().title, c.title) << c.what;
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation) << c.what;
    EXPECT_EQ(boxes.last().buttons, ui::vbOKOnly) << c.what;
  }
}

// A set on a missing key fails and does not create the key; only after create has made the key
// does the same set succeed.
TEST_F(SettingsTest, SetValueNeedsTheKeyThatCreateValueMakes) {
  boxes.answer(ui::vbOK);
  EXPECT_FALSE(RegistrySetValue(HKEY_CURRENT_USER, PFieldsKey(), "Sekce", REG_SZ, vb::Variant("4")));
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, PFieldsKey()));
  ASSERT_TRUE(create(PFieldsKey(), "Count", vb::Variant("9")));
  EXPECT_TRUE(RegistrySetValue(HKEY_CURRENT_USER, PFieldsKey(), "Sekce", REG_SZ, vb::Variant("4")));
  EXPECT_EQ(read(PFieldsKey(), "Sekce"), "4");
}

// Deleting the subkey removes all of its values but leaves the value in its parent key alone.
TEST_F(SettingsTest, DeletingPFieldsRemovesAllItsValues) {
  ASSERT_TRUE(create(SettingsKey(), "DataPath", vb::Variant("/d")));
  ASSERT_TRUE(create(PFieldsKey(), "Sekce", vb::Variant("2")));
  ASSERT_TRUE(create(PFieldsKey(), "Col1", vb::Variant("Nazev")));
  EXPECT_TRUE(RegistryDeleteKey(HKEY_CURRENT_USER, PFieldsKey()));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, PFieldsKey()));
  EXPECT_EQ(read(PFieldsKey(), "Sekce", false), "<default>");
  EXPECT_EQ(read(SettingsKey(), "DataPath"), "/d");
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SettingsTest, ValueThatCannotBeTextIsReportedNotThrown) {
  boxes.answer(ui::vbOK);
  // A Null cannot be written as text. The call returns false and shows one box instead of
  // throwing, and no key is left behind.
  EXPECT_FALSE(create(SettingsKey(), "DataPath", vb::Variant::Null()));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().title, "iZorv");
  EXPECT_FALSE(boxes.last().prompt.isEmpty());
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()));
}

TEST_F(SettingsTest, UnreadableSettingsFileIsToldOnceAndKeptIntact) {
  // The section header is missing its closing bracket, which is what makes the file unreadable.
  const QByteArray damaged = "[%2Fopt%2Fizorv\nDataPath=/srv/data\n";
  {
    QFile f(store.fileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
  }
  settings::Store::instance().setFileName(store.fileName());  // read it afresh
  boxes.answer(ui::vbOK).answer(ui::vbOK);

  // Even with showError off, the damaged file produces one box of its own.
  EXPECT_EQ(read(SettingsKey(), "DataPath", false), "<default>");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith("Soubor s nastavením programu nelze přečíst (soubor je poškozen):"));
  EXPECT_TRUE(boxes.last().prompt.contains(store.fileName()));
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);

  boxes.clear();
  EXPECT_FALSE(create(SettingsKey(), "DataPath", vb::Variant("/x")));
  ASSERT_EQ(boxes.boxes().size(), 1);  // the write's own message only
  EXPECT_EQ(boxes.last().prompt,
            "Error Creating Registry Key Entry:" + kCrLf + "Key=" + SettingsKey() + kCrLf + "DLL Error 13");

  // Neither the read nor the failed write changed the damaged bytes on disk.
  QFile f(store.fileName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), damaged);
}

TEST_F(SettingsTest, SettingsFileThatIsNoFileIsTold) {
  // A folder in place of the settings file is reported with its own message, different from the
  // damaged-file one.
  QDir().mkpath(store.fileName());
  settings::Store::instance().setFileName(store.fileName());
  boxes.answer(ui::vbOK);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(
      boxes.last().prompt.startsWith("Soubor s nastavením programu nelze přečíst (přístup k souboru byl odepřen):"));
}

}  // namespace
