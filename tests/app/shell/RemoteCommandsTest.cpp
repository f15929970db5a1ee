// The remote-access commands: check-in and the clear of another user's check-out, the
// reload from the server and from the company network folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/shell/Login.h"
#include "app/shell/RemoteCommands.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using izorv::shell::CheckInCommand;
using izorv::shell::ReloadDataCommand;

// Test class for the remote-access commands: device 42 is checked out by jiny and device 43 by
// nobody, and the fake device list and server link write each call into log.
class Remote : public shelltest::ShellSession {
 protected:
  void SetUp() override {
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    // The devices go in before startUp, so the window starts with them present.
    ASSERT_EQ(
        exec(QStringLiteral(
            "INSERT INTO Zarizeni(Id,Nazev,Zamek,Sekce) VALUES (42,'Defibrilátor','jiny',0),(43,'Monitor','',0)")),
        SQLITE_OK);
    startUp();
    if (HasFatalFailure()) return;
    // The fakes are installed after startUp, in place of whatever it set up.
    Neighbours::setDeviceList(&list);
    Neighbours::setServerLink(&server);
  }
  // With admin true nobody is registered, so the login is the first user and becomes
  // administrator; with false another user is made administrator and the login is a plain user.
  void login(bool admin) {
    if (!admin) {
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO Uzivatele VALUES ('spravce','',0,null)")), SQLITE_OK);
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Admin','spravce',1)")), SQLITE_OK);
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO Uzivatele VALUES ('%1','',0,null)").arg(ShellSession::login)),
                SQLITE_OK);
    }
    ui::MsgBoxScript boxes;
    ASSERT_EQ(izorv::shell::LoginUser(*w), izorv::shell::LoginResult::LoggedIn);
    // Leaves in the log only the calls of the command under test.
    log.clear();
  }
  // A company network folder with the data file and some of the folders.
  QString makeNetwork() {
    // The network copy holds device 900, which exists nowhere else, so finding it in the local
    // file proves the data file was copied.
    const QString net = makeDataFolder(QStringLiteral("sit"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(QDir(net).filePath(QStringLiteral("iZorv.mdb"))).constData(), &db);
    sqlite3_exec(db, "INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (900,'Ze site',0)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The pictures folder is lowercase here while the local one is IMG, to show the copy goes into
    // the local folder as it is named.
    QDir(net).mkpath(QStringLiteral("Dokumenty/2026"));
    QDir(net).mkpath(QStringLiteral("img"));
    writeFile(QDir(net).filePath(QStringLiteral("Dokumenty/2026/navod.pdf")), "nový návod");
    writeFile(QDir(net).filePath(QStringLiteral("img/42.jpg")), "nový náhled");
    return net;
  }
  static void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    // The ASSERT only leaves this helper; the caller goes on after a failed write.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    // An unreadable or missing file gives an empty array, which no expected content equals.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  shelltest::Log log;
  shelltest::FakeDeviceList list{log};
  shelltest::FakeServerLink server{log};
};

// An administrator clearing another user's check-out is asked first, with the owner's name in the
// question; Yes clears Zamek in the database and refreshes the list.
TEST_F(Remote, AnAdministratorClearsAnotherUsersCheckOut) {
  login(true);
  // The fake list reports this lock as the current device's.
  list.fields[QStringLiteral("zamek")] = vb::Variant(QStringLiteral("jiny"));
  ui::MsgBoxScript boxes{ui::vbYes};
  w->MenuItem(QStringLiteral("mnuOdemkni"))->trigger();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Zrušit příznak zamčení záznamu uživatele jiny?\r\n"
                                                "Data editovaná uživatelem již nebude možné zaslat na server."));
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  EXPECT_EQ(q(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id = 42")), QStringList{QString()});
  EXPECT_EQ(log, (QStringList{QStringLiteral("list.SetField zamek"), QStringLiteral("list.Refresh(1)")}));

  // A device that is not checked out: the question names nobody; No changes nothing.
  list.fields[QStringLiteral("zamek")] = vb::Variant(QString());
  ui::MsgBoxScript no{ui::vbNo};
  CheckInCommand(*w);
  // Only the first 48 characters are compared: the question with an empty owner name, up to the
  // start of the second line.
  EXPECT_EQ(no.last().prompt.left(48), QStringLiteral("Zrušit příznak zamčení záznamu uživatele ?\r\nData"));
}

// A plain user is refused with the access-rights box even when the command is called directly, and
// the lock stays.
TEST_F(Remote, TheClearIsAnAdministratorsWhateverTheMenuSays) {
  login(false);
  list.fields[QStringLiteral("zamek")] = vb::Variant(QStringLiteral("jiny"));
  SoundRecorder sound;
  ui::MsgBoxScript boxes{ui::vbOK};
  CheckInCommand(*w);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("K funkci nemáte přiděleno přístupové právo."));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Řízení přístupu"));
  EXPECT_EQ(q(QStringLiteral("SELECT Zamek FROM Zarizeni WHERE Id = 42")), QStringList{QStringLiteral("jiny")});
}

// With lInternet set, the check-in goes to the server link for the current device; with no current
// device only the warning tone sounds.
TEST_F(Remote, InRemoteAccessTheServerLinkChecksIn) {
  login(false);
  lInternet = true;
  CheckInCommand(*w);
  list.rows = 0;
  // Created after the first call, so it counts only the second call's tone.
  SoundRecorder sound;
  CheckInCommand(*w);  // no current device: only the warning tone
  EXPECT_EQ(log, QStringList{QStringLiteral("server.Odemkni(42)")});
  EXPECT_EQ(sound.events().size(), 1);
}

// A reload is refused while the login itself holds a check-out, for devices and for revisions
// alike.
TEST_F(Remote, TheReloadIsRefusedWhileTheUserHasRecordsCheckedOut) {
  login(true);
  struct Case {
    const char* sql;
    const char* message;
  };
  const Case cases[] = {
      {"UPDATE Zarizeni SET Zamek = '%1' WHERE Id = 43",
       "Máte zamčeny záznamy zařízení. Hromadné načtení dat nelze provést."},
      {"INSERT INTO Revize(Id,Id_Z,Zamek) VALUES (1,43,'%1')",
       "Máte zamčeny záznamy revizí. Hromadné načtení dat nelze provést."},
  };
  for (const Case& c : cases) {
    // Resets device 43 first, so in the second case only the revision lock is held and that check
    // is proven on its own.
    exec(QStringLiteral("UPDATE Zarizeni SET Zamek = '' WHERE Id = 43"));
    ASSERT_EQ(exec(QString::fromLatin1(c.sql).arg(ShellSession::login)), SQLITE_OK);
    ui::MsgBoxScript boxes{ui::vbOK};
    ReloadDataCommand(*w);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, QString::fromUtf8(c.message));
    EXPECT_EQ(boxes.last().icon, ui::vbInformation);
  }
}

// The reload from the server asks once, then synchronizes and rebuilds the list, and afterwards no
// device or revision lock is left, jiny's included.
TEST_F(Remote, TheReloadFromTheServerClearsEveryCheckOut) {
  login(true);
  lInternet = true;
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z,Zamek) VALUES (1,43,'jiny')")), SQLITE_OK);
  ui::MsgBoxScript boxes{ui::vbYes};
  ReloadDataCommand(*w);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Načíst hramadně data ze serveru?"));
  EXPECT_EQ(log, (QStringList{QStringLiteral("server.Synchronizuj"), QStringLiteral("list.ClearColumns"),
                              QStringLiteral("list.Run"), QStringLiteral("list.NastavMenu")}));
  EXPECT_EQ(q(QStringLiteral("SELECT count(*) FROM Zarizeni WHERE Zamek <> ''")), QStringList{QStringLiteral("0")});
  EXPECT_EQ(q(QStringLiteral("SELECT count(*) FROM Revize WHERE Zamek <> ''")), QStringList{QStringLiteral("0")});
}

// The reload from the network folder copies the data file, the documents and the pictures into the
// local data folder.
TEST_F(Remote, TheReloadFromTheNetworkCopiesIntoTheLocalFolder) {
  login(true);
  const QString net = makeNetwork();
  const QString local = QDir(programFolder).filePath(QStringLiteral("lokal"));
  QDir(local).mkpath(QStringLiteral("IMG"));
  writeFile(QDir(local).filePath(QStringLiteral("IMG/42.jpg")), "starý náhled");
  // The old picture is read-only, so the copy has to replace it in spite of its permissions.
  QFile::setPermissions(QDir(local).filePath(QStringLiteral("IMG/42.jpg")), QFile::ReadOwner);
  set(QStringLiteral("NetData"), net);
  set(QStringLiteral("DataPath"), local);

  // Yes to the question, OK to the closing report.
  ui::MsgBoxScript boxes{ui::vbYes, ui::vbOK};
  ReloadDataCommand(*w);
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes().at(0).prompt, QStringLiteral("Načíst hramadně data z firemní sítě?"));
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Synchronizace dat provedena."));
  EXPECT_EQ(boxes.last().icon, ui::vbInformation);
  // The status panel is left empty after the reload.
  EXPECT_EQ(w->StatusPanel(1), QString());
  // A complete data file, the documents and the pictures (into the folder as it was named).
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(QDir(local).filePath(QStringLiteral("iZorv.mdb"))).constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Nazev FROM Zarizeni WHERE Id = 900", -1, &st, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(readFile(QDir(local).filePath(QStringLiteral("Dokumenty/2026/navod.pdf"))), QByteArray("nový návod"));
  EXPECT_EQ(readFile(QDir(local).filePath(QStringLiteral("IMG/42.jpg"))), QByteArray("nový náhled"));
  // A folder the network copy lacks is not created locally.
  EXPECT_FALSE(QDir(local).exists(QStringLiteral("ImgServisy")));
  // No hidden .part files are left behind.
  EXPECT_TRUE(QDir(local).entryList({QStringLiteral(".*.part")}, QDir::Hidden | QDir::Files).isEmpty());
}

// Each case answers Yes, must end in an error box that is not informational, and must leave the
// open data file byte for byte as it was.
TEST_F(Remote, TheReloadFromTheNetworkRefusesAndReportsHonestly) {
  login(true);
  const QString net = makeNetwork();
  struct Case {
    const char* name;
    QString netData;
    QString dataPath;
    int answers;
    QString message;
  };
  // The cases: the network folder missing; a folder without the data file; a local folder whose
  // data file is the one this program has open; and the network folder taken as the local one.
  const Case cases[] = {
      {"network folder missing", net + QStringLiteral("-x"), programFolder, 2,
       QStringLiteral("Síťová cesta k datům nebyla nalezena. Zkontrolujte připojení do sítě a nastavení programu.")},
      {"no data file there", QDir(net).filePath(QStringLiteral("Dokumenty")), programFolder, 2,
       QStringLiteral("Soubor ") + QDir(net).filePath(QStringLiteral("Dokumenty")) +
           QStringLiteral("/iZorv.mdb nebyl nalezen. Načtení dat nebude provedeno.")},
      {"over the open data file", net, programFolder, 2,
       QStringLiteral("Synchronizace dat se nezdařila.\r\nDatový soubor ") + m_path +
           QStringLiteral(" je otevřen tímto programem a nelze jej přepsat.")},
      {"onto itself", net, net, 2,
       QStringLiteral("Synchronizace dat se nezdařila.\r\nSíťová složka dat je totožná s místní složkou dat.")},
  };
  // Read once before all cases, so a change in any one of them fails the comparison below.
  const QByteArray before = readFile(m_path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(QStringLiteral("NetData"), c.netData);
    set(QStringLiteral("DataPath"), c.dataPath);
    ui::MsgBoxScript boxes{ui::vbYes, ui::vbOK};
    ReloadDataCommand(*w);
    ASSERT_EQ(boxes.boxes().size(), c.answers);
    EXPECT_EQ(boxes.last().prompt, c.message);
    EXPECT_NE(boxes.last().icon, ui::vbInformation);
  }
  EXPECT_EQ(readFile(m_path), before);
}

}  // namespace
