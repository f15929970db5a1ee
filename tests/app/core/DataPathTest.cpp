// The data location dialog: its two layouts as the settings open them, the browse limited to
// iZorv.mdb, and the switch of the open data file with every way back to the former one.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "Moduly/Library/SysLib.h"
#include "app/core/Globals.h"
#include "app/core/Settings.h"
#include "app/core/frmDataPath.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbGateway.h"
#include "platform/settings/SettingsStore.h"
#include "platform/shell/PathNoCase.h"
#include "platform/sound/Sound.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using izorv::frmDataPath;

// Title of the dialog window, and the title the error boxes of a failed switch are expected to
// carry.
const QString kCaption = QStringLiteral("Nastavení dat aplikace");
// Opening line of the box shown when the chosen file will not open; the tests check for it
// followed by "\r\n", because the database's own reason comes after it.
const QString kCannotOpen = QStringLiteral("Nastavený datový soubor nelze otevřít.");
// Opening line of the second box, shown when the former file cannot be reopened either; that box
// ends by saying the program will close.
const QString kReturnFailed =
    QStringLiteral("Po neúspěšném otevření nastaveného datového souboru se nepodařil návrat k původním datům.");

// The shell side: records what the dialog asked of it, and on which data file.
class FakeHost : public izorv::IDataPathHost {
 public:
  // Each call is logged with the file open at that moment, so one list shows both the order of the
  // dialog's steps and which data file each step met.
  void logOutOfCurrentData() override { calls << QStringLiteral("logout ") + openFile(); }
  // The login is logged first, so refused logins still appear in the calls.
  bool logInToCurrentData(QString* refusal) override {
    calls << QStringLiteral("login ") + openFile();
    // With no refusal queued the login succeeds; otherwise the first queued text is taken off,
    // handed back through refusal, and the login fails.
    if (refusals.isEmpty()) return true;
    *refusal = refusals.takeFirst();
    return false;
  }
  // A reload is logged with its file, so the tests can tell a reload of the new file from a reload
  // of the former one after a return.
  void reloadDeviceList() override { calls << QStringLiteral("reload ") + openFile(); }
  // Only the last text is kept; a test that expects an empty panel2 shows that the dialog never
  // set it.
  void setStatusPanel2(const QString& text) override { panel2 = text; }
  // No file is logged, because after a failed return the connection list may already be empty.
  void quitNow() override { calls << QStringLiteral("quit"); }

  static QString openFile() {
    auto& c = db::DbGateway::Connections();
    return c.Count() == 0 ? QStringLiteral("<none>") : QFileInfo(c.Item(1)->filePath()).absoluteFilePath();
  }

  QStringList calls;
  // Consumed in order, one per login; the second login of a switch gets the second text.
  QStringList refusals;  // answers of the next logins: a refusal text each
  QString panel2;
};

class DataPath : public ::testing::Test {
 protected:
  // The program folder starts empty. A test that needs a data file there copies one in, and
  // AnEmptyOrMissingFileFallsBackToTheProgramFoldersFile depends on its absence at first.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    programFolder = dir("program");
    // The settings key follows from the program folder, so each test's settings sit under a suffix
    // of its own temporary folder.
    cRegSuffix = RegSuffixFromFolder(programFolder);
    former = copyDataFile(dir("former"));
    cDataPath = QFileInfo(former).absolutePath();
    lInternet = false;
    // Cleared before the Add so that the former file is connection 1, the one the dialog treats as
    // the data file.
    db::DbGateway::Connections().clear();
    db::DbGateway::Connections().Add(former);
  }
  // Resets the globals the dialog writes, so no test sees another's data path, key suffix or
  // remote access flag.
  void TearDown() override {
    db::DbGateway::Connections().clear();
    cDataPath.clear();
    cRegSuffix.clear();
    lInternet = false;
  }

  QString dir(const QString& name) {
    // mkpath also succeeds when the folder exists, so dir can be called again for the same name.
    const QString d = QDir(root.path()).filePath(name);
    QDir().mkpath(d);
    return d;
  }
  // EXPECT rather than ASSERT, because an ASSERT cannot stop a function that returns a value. The
  // copy is made readable and writable by its owner, whatever the supplied file allows.
  static QString copyDataFile(const QString& folder, const QString& name = QStringLiteral("iZorv.mdb")) {
    const QString f = QDir(folder).filePath(name);
    EXPECT_TRUE(QFile::copy(testdata::suppliedDataFile(), f));
    QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    return f;
  }
  // Writes the version row through a raw handle outside the program's connections, so the dialog's
  // version check meets the value when it opens the file.
  static void setVersion(const QString& file, const QString& version) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    const QByteArray sql = ("UPDATE S_Verze SET Verze = '" + version + "'").toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // Stored before the dialog is built, so the constructor reads it as a saved choice.
  void set(const QString& name, const QString& value) {
    ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(name), vb::Variant(value)));
  }
  // A setting, or "<missing>".
  static QString get(const QString& name) {
    // The marker is the value that comes back when the setting was never written.
    vb::Variant v{QStringLiteral("<missing>")};
    RegistryGetValue(HKEY_CURRENT_USER, SettingsKey(), name, REG_SZ, v, false);
    return v.toString();
  }

  template <class T>
  static T* child(frmDataPath& d, const char* name) {
    // Widgets are found by object name; a missing one is reported with that name.
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static tamb::FTextBox* box(frmDataPath& d, const char* name) { return child<tamb::FTextBox>(d, name); }
  // A box counts as editable only in the changeable display mode.
  static bool editable(frmDataPath& d, const char* name) { return box(d, name)->DisplayMode() == tamb::dmChangeable; }
  static bool enabled(frmDataPath& d, const char* name) { return child<QWidget>(d, name)->isEnabled(); }
  // The prompts of all boxes in order, joined into the failure output so an unexpected box shows
  // its text.
  static QStringList prompts(const ui::MsgBoxScript& s) {
    QStringList out;
    for (const ui::MsgBoxRecord& r : s.boxes()) out << r.prompt;
    return out;
  }

  QTemporaryDir root;
  // Settings go to a scoped test store, so the tests neither read nor change a real user's
  // settings.
  settings::ScopedTestStore store;
  // Records every sound the dialog plays, in order.
  SoundRecorder sound;
  FakeHost host;
  QString programFolder;
  QString former;
};

// The one sound event the tests expect before each refusal or failure box.
const SoundRecorder::Event kTone = SoundRecorder::toneEvent(400, 150);

TEST_F(DataPath, FreshSettingsOpenInTheIntranetLayout) {
  frmDataPath d(host, programFolder);
  EXPECT_EQ(d.windowTitle(), kCaption);
  EXPECT_TRUE(child<QRadioButton>(d, "optIntranet")->isChecked());
  // With nothing stored, the data box shows the file in the current data folder.
  EXPECT_EQ(box(d, "ftbData")->Value(), cDataPath + "/iZorv.mdb");
  EXPECT_EQ(box(d, "ftbLokalData")->Value(), cDataPath + "/iZorv.mdb") << "the data folder's file";
  // No network folder is stored, so the box shows only the separator and the file name.
  EXPECT_EQ(box(d, "ftbNetData")->Value(), "/iZorv.mdb");
  EXPECT_EQ(box(d, "ftbIP")->Value(), "");
  EXPECT_EQ(box(d, "ftbPort")->Value(), "");
  EXPECT_FALSE(child<QCheckBox>(d, "chkAuto")->isChecked());

  EXPECT_TRUE(editable(d, "ftbData"));
  EXPECT_TRUE(enabled(d, "cmdHledat_2"));
  EXPECT_TRUE(enabled(d, "lblIntranet"));
  for (const char* name : {"ftbLokalData", "ftbNetData", "ftbIP", "ftbPort"}) {
    EXPECT_FALSE(editable(d, name)) << name;
    // Read-only boxes are expected to show the grey back colour as well.
    EXPECT_EQ(box(d, name)->inputBackColor(), tamb::kColorGrey) << name;
  }
  for (const char* name :
       {"cmdHledat_0", "cmdHledat_1", "chkAuto", "lblInternet_0", "lblInternet_1", "lblInternet_2", "lblInternet_3"})
    EXPECT_FALSE(enabled(d, name)) << name;
}

// Every remote access setting is stored; AutoNet "0" leaves the network folder box locked until
// the tick is set.
TEST_F(DataPath, RemoteAccessSettingsOpenTheRemoteLayout) {
  set("Internet", "1");
  set("LokalPath", "/srv/zorv");
  set("IP", "10.0.0.7");
  set("Port", "8123");
  set("AutoNet", "0");
  set("NetData", "/srv/zorv");
  frmDataPath d(host, programFolder);
  EXPECT_TRUE(child<QRadioButton>(d, "optInternet")->isChecked());
  EXPECT_EQ(box(d, "ftbData")->Value(), "/srv/zorv/iZorv.mdb");
  EXPECT_EQ(box(d, "ftbLokalData")->Value(), cDataPath + "/iZorv.mdb");
  EXPECT_EQ(box(d, "ftbIP")->Value(), "10.0.0.7");
  EXPECT_EQ(box(d, "ftbPort")->Value(), "8123");
  EXPECT_EQ(box(d, "ftbNetData")->Value(), "/srv/zorv/iZorv.mdb");

  for (const char* name : {"ftbLokalData", "ftbIP", "ftbPort"}) EXPECT_TRUE(editable(d, name)) << name;
  EXPECT_FALSE(editable(d, "ftbData"));
  EXPECT_FALSE(enabled(d, "cmdHledat_2"));
  EXPECT_FALSE(enabled(d, "lblIntranet"));
  EXPECT_TRUE(enabled(d, "cmdHledat_0"));
  EXPECT_TRUE(enabled(d, "chkAuto"));
  // Not ticked: the network folder stays read-only.
  EXPECT_FALSE(editable(d, "ftbNetData"));
  EXPECT_FALSE(enabled(d, "cmdHledat_1"));
  EXPECT_FALSE(enabled(d, "lblInternet_1"));
  EXPECT_TRUE(enabled(d, "lblInternet_0"));

  // Ticking unlocks the network folder box, its browse button and its label together.
  child<QCheckBox>(d, "chkAuto")->click();
  EXPECT_TRUE(editable(d, "ftbNetData"));
  EXPECT_TRUE(enabled(d, "cmdHledat_1"));
  EXPECT_TRUE(enabled(d, "lblInternet_1"));

  // Going back to the intranet option locks the remote controls again, the tick included.
  child<QRadioButton>(d, "optIntranet")->click();
  EXPECT_TRUE(editable(d, "ftbData"));
  EXPECT_FALSE(editable(d, "ftbNetData"));
  EXPECT_FALSE(enabled(d, "chkAuto"));
  EXPECT_FALSE(enabled(d, "lblInternet_0"));
}

TEST_F(DataPath, BrowseAcceptsOnlyTheDataFileInAnyCase) {
  frmDataPath d(host, programFolder);
  struct Case {
    int button;
    const char* box;
    const char* title;
  } cases[] = {{0, "ftbLokalData", "Vyhledání lokálního datového souboru"},
               {1, "ftbNetData", "Vyhledání datového souboru ve firemní síti"},
               {2, "ftbData", "Vyhledání datového souboru Zorv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    const QString before = box(d, c.box)->Value();
    ui::DialogScript dialogs;
    ui::MsgBoxScript boxes{ui::vbOK};
    // Three scripted answers, one per click: a file of another name, a cancel, and the right name
    // in upper case.
    dialogs.choose("/data/data.mdb").cancel().choose("/data/IZORV.MDB");

    d.cmdHledat_Click(c.button);
    // The wrong name gets the refusal box and leaves the box's value unchanged.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, "Jako datový soubor je vyžadován výhradně soubor iZorv.mdb");
    EXPECT_EQ(boxes.last().title, "Nastavit soubor");
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
    EXPECT_EQ(box(d, c.box)->Value(), before);

    d.cmdHledat_Click(c.button);  // cancelled
    EXPECT_EQ(box(d, c.box)->Value(), before);

    d.cmdHledat_Click(c.button);
    // The name is compared without regard to case, so the upper-case file is taken as chosen.
    EXPECT_EQ(box(d, c.box)->Value(), "/data/IZORV.MDB");
    // Still only the first refusal: the accepted choice adds no box.
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(dialogs.last().title, c.title);
    EXPECT_EQ(dialogs.last().filter, "Soubor iZorv.mdb |iZorv.mdb");
  }
  // No sound is expected with the wrong name refusal, unlike the open failures further on.
  EXPECT_TRUE(sound.events().isEmpty());  // the refusal is silent
}

TEST_F(DataPath, SwitchToRemoteAccessStoresTheChoicesAndMovesTheSession) {
  const QString target = copyDataFile(dir("local"));
  set("Internet", "0");
  frmDataPath d(host, programFolder);
  child<QRadioButton>(d, "optInternet")->click();
  box(d, "ftbLokalData")->setValue(target);
  box(d, "ftbIP")->setValue("10.0.0.7");
  box(d, "ftbPort")->setValue("8123");
  child<QCheckBox>(d, "chkAuto")->click();
  box(d, "ftbNetData")->setValue("/srv/zorv/iZorv.mdb");
  const QString formerFolder = cDataPath;

  ui::MsgBoxScript boxes;
  // The calls expected below are logout on the former file, then login and reload on the new one.
  d.cmdOk_Click();

  EXPECT_TRUE(boxes.boxes().isEmpty()) << prompts(boxes).join(" | ").toStdString();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(FakeHost::openFile(), target);
  EXPECT_EQ(host.calls, QStringList({"logout " + former, "login " + target, "reload " + target}));
  EXPECT_EQ(get("Internet"), "1");
  // DataPath takes the new file's folder, while LokalPath is expected to hold the folder the
  // former file came from.
  EXPECT_EQ(get("DataPath"), QFileInfo(target).absolutePath());
  EXPECT_EQ(get("LokalPath"), formerFolder);
  EXPECT_EQ(get("IP"), "10.0.0.7");
  EXPECT_EQ(get("Port"), "8123");
  EXPECT_EQ(get("AutoNet"), "1");
  // Only the folder is stored for the network path, without the file name typed in the box.
  EXPECT_EQ(get("NetData"), "/srv/zorv");
  EXPECT_TRUE(lInternet);
  EXPECT_EQ(host.panel2, "Internet");
  EXPECT_EQ(cDataPath, QFileInfo(target).absolutePath());
}

// A first set-up of remote access as the user makes it: the option clicked, only the
// server's address and port typed in, OK. The local data file box already names the data
// folder's file: the data file stays, nothing is asked.
TEST_F(DataPath, RemoteAccessWithOnlyTheServerTypedInKeepsTheDataFile) {
  frmDataPath d(host, programFolder);
  // Shown so the dialog has real geometry for the mouse clicks below.
  d.show();
  const QString formerFolder = cDataPath;
  // A click on the option's round mark (the option's width reaches far past its caption).
  QRadioButton* internet = child<QRadioButton>(d, "optInternet");
  QStyleOptionButton mark;
  mark.initFrom(internet);
  // The click point is the centre of the style's indicator rectangle for this button, which stays
  // on the mark whatever the widget's width.
  QTest::mouseClick(internet, Qt::LeftButton, {},
                    internet->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &mark, internet).center());
  ASSERT_TRUE(internet->isChecked());
  const std::pair<const char*, const char*> typed[] = {{"ftbIP", "127.0.0.1"}, {"ftbPort", "7420"}};
  for (const auto& [name, text] : typed) {
    // Typed into the inner line edit with real key clicks, as a user would type.
    QLineEdit* edit = box(d, name)->txtInput();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }
  // Screenshots are taken only when the environment names a folder for them.
  if (const QString shots = qEnvironmentVariable("IZORV_SHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    d.grab().save(QDir(shots).filePath(QStringLiteral("datapath-internet.png")));
  }
  ui::MsgBoxScript boxes;
  QTest::mouseClick(child<QPushButton>(d, "cmdOk"), Qt::LeftButton);

  EXPECT_TRUE(boxes.boxes().isEmpty()) << prompts(boxes).join(" | ").toStdString();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The local box already named the open file, so no switch happens and the former file stays
  // connection 1.
  EXPECT_EQ(FakeHost::openFile(), former);
  EXPECT_EQ(get("Internet"), "1");
  EXPECT_EQ(get("DataPath"), formerFolder);
  EXPECT_EQ(get("LokalPath"), formerFolder);
  EXPECT_EQ(get("IP"), "127.0.0.1");
  EXPECT_EQ(get("Port"), "7420");
  EXPECT_TRUE(lInternet);
  EXPECT_EQ(host.panel2, "Internet");
}

TEST_F(DataPath, SettingsAreWrittenInTheirOrderAndTheirFailuresDoNotStopTheSwitch) {
  const QString target = copyDataFile(dir("next"));
  set("Verze", "1.5.3");
  // A damaged settings file: what it holds reads, every change is refused and told.
  {
    QFile f(store.fileName());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // An unterminated section header added to the file makes every later write fail; the earlier
    // values can still be read.
    f.write("\n[broken\n");
  }
  // Points the store at the damaged file again, so it is read afresh.
  settings::Store::instance().setFileName(store.fileName());
  ui::MsgBoxScript boxes;
  boxes.answer(ui::vbOK);  // the damaged file, told once
  // One OK for each of the seven settings the dialog writes.
  for (int i = 0; i < 7; ++i) boxes.answer(ui::vbOK);
  frmDataPath d(host, programFolder);
  box(d, "ftbData")->setValue(target);
  d.cmdOk_Click();

  QStringList written;
  for (const ui::MsgBoxRecord& r : boxes.boxes())
    if (r.prompt.startsWith("Error Setting Registry Key Entry:")) written << r.prompt.section("\r\n", 1, 1);
  EXPECT_EQ(written, QStringList({"Key=Internet", "Key=DataPath", "Key=LokalPath", "Key=IP", "Key=Port", "Key=AutoNet",
                                  "Key=NetData"}));
  // Even with every write refused, the switch to the new file is expected to go through.
  EXPECT_EQ(FakeHost::openFile(), target);
  EXPECT_EQ(cDataPath, QFileInfo(target).absolutePath());
  EXPECT_EQ(host.panel2, "Intranet");
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(DataPath, AnUpperCaseDataFileIsStoredSoThatTheStartUpFindsIt) {
  const QString target = copyDataFile(dir("upper"), QStringLiteral("IZORV.MDB"));
  frmDataPath d(host, programFolder);
  ui::DialogScript dialogs;
  dialogs.choose(target);
  d.cmdHledat_Click(2);
  ui::MsgBoxScript boxes;
  d.cmdOk_Click();
  ASSERT_TRUE(boxes.boxes().isEmpty()) << prompts(boxes).join(" | ").toStdString();
  EXPECT_EQ(FakeHost::openFile(), target);
  // The stored folder plus the file name in its usual case must lead, through a case-blind lookup,
  // to the upper-case file on disk.
  EXPECT_EQ(shell::findPathNoCase(QDir(get("DataPath")).filePath("iZorv.mdb")), target);
}

// A path typed in other letter case than the folder and file on disk is the file there.
TEST_F(DataPath, ATypedPathIsFoundWithoutRegardToCase) {
  const QString target = copyDataFile(dir("Smiseny"));
  frmDataPath d(host, programFolder);
  // The folder and the file are both typed in a case other than on disk.
  box(d, "ftbData")->setValue(QDir(root.path()).filePath("SMISENY/IZORV.mdb"));
  ui::MsgBoxScript boxes;
  d.cmdOk_Click();
  ASSERT_TRUE(boxes.boxes().isEmpty()) << prompts(boxes).join(" | ").toStdString();
  EXPECT_EQ(FakeHost::openFile(), target);
  EXPECT_EQ(shell::findPathNoCase(QDir(get("DataPath")).filePath("iZorv.mdb")), target);
}

TEST_F(DataPath, AFileThatIsNotADatabaseReturnsToTheFormerFileAndStoresNothing) {
  const QString folder = dir("broken");
  {
    QFile f(QDir(folder).filePath("iZorv.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text of more than a few bytes, so opening it fails on the content and not because the file
    // is empty.
    f.write("this is no database at all, just some text of some length\n");
  }
  frmDataPath d(host, programFolder);
  box(d, "ftbData")->setValue(QDir(folder).filePath("iZorv.mdb"));
  const QString formerFolder = cDataPath;
  ui::MsgBoxScript boxes{ui::vbOK};
  d.cmdOk_Click();

  ASSERT_EQ(boxes.boxes().size(), 1);
  // The database's reason follows the message.
  EXPECT_TRUE(boxes.last().prompt.startsWith(kCannotOpen + QStringLiteral("\r\n")))
      << boxes.last().prompt.toStdString();
  EXPECT_GT(boxes.last().prompt.size(), kCannotOpen.size() + 2);
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  EXPECT_EQ(boxes.last().title, kCaption);
  EXPECT_EQ(sound.events(), QList<SoundRecorder::Event>({kTone}));
  EXPECT_EQ(FakeHost::openFile(), former);
  // The return to the former file repeats logout, login and reload, so the session ends up on the
  // former file again.
  EXPECT_EQ(host.calls, QStringList({"logout " + former, "login " + former, "reload " + former}));
  // The settings key was never created: a failed switch stores nothing.
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()));  // nothing stored
  EXPECT_EQ(cDataPath, formerFolder);
  EXPECT_EQ(host.panel2, "");
  // The dialog still closes as accepted after the return.
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(DataPath, TheDataFileStaysConnectionOneBesideAFileBeingImported) {
  auto& connections = db::DbGateway::Connections();
  // A second connection stands for a file being imported; each case checks that it stays
  // connection 2 and stays open.
  const auto imported = connections.Add(copyDataFile(dir("import")));
  const QString target = copyDataFile(dir("other"));
  const QString broken = QDir(dir("broken")).filePath("iZorv.mdb");
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no database at all, just some text of some length\n");
  }
  const struct {
    QString chosen;
    QString openAfter;
  } cases[] = {{target, target}, {broken, target}, {former, former}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    // Taken anew in each case, because every switch, a return included, puts a new connection in
    // place 1 and closes the one before.
    const auto before = connections.Item(1);
    frmDataPath d(host, programFolder);
    box(d, "ftbData")->setValue(c.chosen);
    ui::MsgBoxScript boxes;
    if (c.chosen == broken) boxes.answer(ui::vbOK);
    d.cmdOk_Click();
    ASSERT_EQ(connections.Count(), 2);
    EXPECT_EQ(FakeHost::openFile(), c.openAfter);
    EXPECT_EQ(connections.Item(2), imported);
    EXPECT_TRUE(imported->isOpen());
    EXPECT_FALSE(before->isOpen()) << "the former connection is closed";
  }
}

TEST_F(DataPath, OnlyDataOfTheProgramsMajorAndMinorVersionIsUsed) {
  const struct {
    const char* version;
    bool accepted;
  } cases[] = {{"1.4.0", false}, {"1.6.0", false}, {"1.5.9", true}, {"1.5.0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const QString target = copyDataFile(dir(QStringLiteral("v") + c.version));
    setVersion(target, c.version);
    // Each case starts again from the former file, since an accepted case leaves its target open.
    db::DbGateway::Connections().clear();
    db::DbGateway::Connections().Add(former);
    cDataPath = QFileInfo(former).absolutePath();
    host.calls.clear();
    sound.clear();

    frmDataPath d(host, programFolder);
    box(d, "ftbData")->setValue(target);
    ui::MsgBoxScript boxes;
    // Only a refused version shows a box, which needs one OK answer.
    if (!c.accepted) boxes.answer(ui::vbOK);
    d.cmdOk_Click();

    if (c.accepted) {
      EXPECT_TRUE(boxes.boxes().isEmpty());
      EXPECT_EQ(FakeHost::openFile(), target);
      EXPECT_EQ(get("DataPath"), QFileInfo(target).absolutePath());
      continue;
    }
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Verze nastavených dat ( ") + c.version +
                                       " ) neodpovídá verzi programu ( 1.5.3 ). Data nelze použít.\r\n"
                                       "Bude proveden návrat k původnímu datovému souboru.");
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
    EXPECT_EQ(sound.events(), QList<SoundRecorder::Event>({kTone}));
    EXPECT_EQ(FakeHost::openFile(), former);
    EXPECT_EQ(host.calls, QStringList({"logout " + former, "login " + former, "reload " + former}));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()));
    EXPECT_EQ(cDataPath, QFileInfo(former).absolutePath());
  }
}

TEST_F(DataPath, ALoginRefusedOnTheNewFileReturnsToTheFormerOne) {
  const QString target = copyDataFile(dir("other"));
  host.refusals << QStringLiteral("Uživatel 'jan' nemá povolen přístup.");
  frmDataPath d(host, programFolder);
  box(d, "ftbData")->setValue(target);
  ui::MsgBoxScript boxes{ui::vbOK};
  d.cmdOk_Click();

  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt,
            "Uživatel 'jan' nemá povolen přístup.\r\nBude proveden návrat k původnímu datovému souboru.");
  EXPECT_EQ(FakeHost::openFile(), former);
  // The refused login on the new file is followed by a login and a reload on the former file.
  EXPECT_EQ(host.calls, QStringList({"logout " + former, "login " + target, "login " + former, "reload " + former}));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()));
}

TEST_F(DataPath, WhenTheReturnFailsTheProgramEnds) {
  const QString folder = dir("broken");
  {
    QFile f(QDir(folder).filePath("iZorv.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no database\n");
  }
  frmDataPath d(host, programFolder);
  box(d, "ftbData")->setValue(QDir(folder).filePath("iZorv.mdb"));
  // The former file goes away while it is open.
  ASSERT_TRUE(QFile::rename(former, former + ".gone"));

  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  d.cmdOk_Click();
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_TRUE(prompts(boxes)[0].startsWith(kCannotOpen + QStringLiteral("\r\n")));
  // The former file's reason is told as well.
  EXPECT_TRUE(prompts(boxes)[1].startsWith(kReturnFailed + QStringLiteral("\r\n"))) << prompts(boxes)[1].toStdString();
  EXPECT_TRUE(prompts(boxes)[1].endsWith(QStringLiteral("\r\nAplikace bude ukončena.")));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  EXPECT_EQ(sound.events(), QList<SoundRecorder::Event>({kTone, kTone}));
  // No login is logged: the reopen of the former file failed before any login, and the program is
  // told to quit.
  EXPECT_EQ(host.calls, QStringList({"logout " + former, "quit"}));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()));
}

TEST_F(DataPath, ARefusedLoginOnTheReturnEndsTheProgram) {
  const QString target = copyDataFile(dir("other"));
  // A version the check refuses, so the dialog returns to the former file, where the queued
  // refusal waits.
  setVersion(target, "1.6.0");
  host.refusals << QStringLiteral("Uživatel 'jan' má již program spuštěn na jiném počítači.");
  frmDataPath d(host, programFolder);
  box(d, "ftbData")->setValue(target);
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  d.cmdOk_Click();
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.last().prompt, "Uživatel 'jan' má již program spuštěn na jiném počítači.\r\nAplikace bude ukončena.");
  EXPECT_EQ(host.calls, QStringList({"logout " + former, "login " + former, "quit"}));
  // After the quit no connection is left open.
  EXPECT_EQ(db::DbGateway::Connections().Count(), 0);
}

TEST_F(DataPath, AnEmptyOrMissingFileFallsBackToTheProgramFoldersFile) {
  // Without the program folder's file the dialog stays open.
  {
    frmDataPath d(host, programFolder);
    // An empty box falls back to the program folder's file, which does not exist yet.
    box(d, "ftbData")->setValue("");
    ui::MsgBoxScript boxes{ui::vbOK};
    d.cmdOk_Click();
    EXPECT_EQ(prompts(boxes), QStringList({"Implicitní datový soubor nebyl nalezen."}));
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(FakeHost::openFile(), former);
  }
  // From here on the program folder holds a data file for the fallback.
  const QString supplied = copyDataFile(programFolder);
  {
    // A missing file: Cancel keeps the dialog open, nothing done.
    frmDataPath d(host, programFolder);
    box(d, "ftbData")->setValue(QDir(root.path()).filePath("nowhere/iZorv.mdb"));
    ui::MsgBoxScript boxes{ui::vbCancel};
    d.cmdOk_Click();
    // A missing file asks whether to use the default data instead; Cancel leaves the dialog
    // without a result.
    EXPECT_EQ(prompts(boxes), QStringList({"Nastavený soubor nebyl nalezen. Nastavit implicitní data ?"}));
    EXPECT_EQ(boxes.last().buttons, ui::vbOKCancel);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(d.result(), QDialog::Rejected);
  }
  {
    // An empty box switches to the program folder's file.
    frmDataPath d(host, programFolder);
    box(d, "ftbData")->setValue("");
    ui::MsgBoxScript boxes;
    d.cmdOk_Click();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(FakeHost::openFile(), supplied);
    EXPECT_EQ(get("DataPath"), programFolder);
    // The local box showed the former data file, so LokalPath takes that file's folder.
    EXPECT_EQ(get("LokalPath"), QFileInfo(former).absolutePath());  // the box showed the former data file
  }
}

TEST_F(DataPath, AFileOfAnotherNameTypedInIsRefused) {
  const QString other = copyDataFile(dir("renamed"), QStringLiteral("data.mdb"));
  frmDataPath d(host, programFolder);
  // A typed path gets the same name check as the browse.
  box(d, "ftbData")->setValue(other);
  ui::MsgBoxScript boxes{ui::vbOK};
  d.cmdOk_Click();
  EXPECT_EQ(prompts(boxes), QStringList({"Jako datový soubor je vyžadován výhradně soubor iZorv.mdb"}));
  EXPECT_TRUE(host.calls.isEmpty());
  EXPECT_EQ(FakeHost::openFile(), former);
}

TEST_F(DataPath, StornoChangesNothing) {
  frmDataPath d(host, programFolder);
  box(d, "ftbData")->setValue("/elsewhere/iZorv.mdb");
  // Storno closes the dialog as rejected, calls nothing on the host and writes no setting.
  child<QPushButton>(d, "cmdStorno")->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(host.calls.isEmpty());
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKey()));
}

}  // namespace
