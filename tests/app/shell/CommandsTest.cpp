// The main window's commands: each reaches its neighbour with the right arguments, in the
// order the window-opening protocol gives; a command without its neighbour is inactive.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include "app/core/Globals.h"
#include "app/core/PictureViewer.h"
#include "app/core/Settings.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/QtPrinters.h"

namespace {

using shelltest::FakeWorld;

struct Case {
  const char* item;
  bool selectionOpen;
  QStringList expected;
};

class Commands : public ::testing::Test {
 protected:
  // Fails the test at once if the item is missing or disabled, so a command that would silently do
  // nothing cannot pass; an ASSERT here only leaves this helper, and the calling test goes on.
  void trigger(const QString& name) {
    QAction* a = w.MenuItem(name);
    ASSERT_NE(a, nullptr) << name.toStdString();
    ASSERT_TRUE(a->isEnabled()) << name.toStdString();
    a->trigger();
  }
  // Members are built in declaration order, so the fakes in world exist before the window w is
  // built and are destroyed after it; every fake call is appended to world.log.
  FakeWorld world;
  frmMdiRiruda w;
  // Records each tone and beep played while the fixture lives; tests check its count and its
  // events.
  SoundRecorder sounds;
};

// Runs the table below, triggering each item in turn and comparing the exact, ordered log of
// neighbour calls it produced.
TEST_F(Commands, EachCommandReachesItsNeighbour) {
  // Logged when an open record selection is deactivated; rows that close the selection expect it
  // first, before the command's own calls.
  const QString sel = QStringLiteral("sel.Deaktivuj");
  const Case cases[] = {
      // Card commands: the main menu closes the record selection first, the pop-up's
      // "Upravit" and "Prohlížet" leave it open.
      {"mnuNovy", true, {sel, "card.NovyZaznam=1", "card.Run"}},
      {"mnuLokalNovy", true, {sel, "card.NovyZaznam=1", "card.Run"}},
      {"mnuKopie", true, {sel, "card.NovyZaznam=2", "card.Run"}},
      {"mnuLokalKopie", true, {sel, "card.NovyZaznam=2", "card.Run"}},
      {"mnuUpravit", true, {sel, "card.NovyZaznam=0", "card.Run"}},
      {"mnuLokalUpravit", true, {"card.NovyZaznam=0", "card.Run"}},
      {"mnuProhlizet", true, {sel, "card.Prohlizeni=1,1,1", "card.Run"}},
      {"mnuLokalProhlizet", true, {"card.Prohlizeni=1,1,1", "card.Run"}},
      // A closed selection window is not touched.
      {"mnuUpravit", false, {"card.NovyZaznam=0", "card.Run"}},
      {"mnuZrusit", true, {sel, "list.Delete"}},
      {"mnuLokalZrusit", true, {sel, "list.Delete"}},
      {"mnuZrusitVse", true, {sel, "list.DeleteAll"}},
      {"mnuHZmeny", true, {"hzmeny.Run"}},
      {"mnuVyber", false, {"sel.ShowNonModal"}},
      {"mnuVyber", true, {"sel.RestoreNormal"}},
      // Loaded-gated windows.
      {"mnuServis", true, {sel, "servisy.Load", "servisy.Run"}},
      {"mnuDokumenty", true, {sel, "dok.Load", "dok.Run"}},
      {"mnuBlok", true, {sel, "blok.Load", "blok.Run"}},
      {"mnuLokalBlok", true, {"blok.Load", "blok.Run"}},
      // Inspection reports; the new report does not close the selection.
      {"mnuRevize", true, {"rep.NovyZaznam=1", "rep.IdZ=42", "rep.Run(0)"}},
      {"mnuLokalRevize", true, {"rep.NovyZaznam=1", "rep.IdZ=42", "rep.Run(0)"}},
      {"mnuRevizeZarizeni", true, {"rights.IsEnable(31)", "ov.Zarizeni=42", "ov.ShowNonModal"}},
      {"mnuLokalRevizeZarizeni", true, {"rights.IsEnable(31)", "ov.Zarizeni=42", "ov.ShowNonModal"}},
      {"mnuPrehledRevizi", true, {"rights.IsEnable(31)", "ov.Zarizeni=0", "ov.ShowModal"}},
      {"mnuLokalPlan", true, {"info.Show(Plán údržby a objednávky - Defibrilátor LX-2,42)"}},
      // Code lists in menu order.
      {"mnuZariz", true, {"cis0.Run"}},
      {"mnuSOrg", true, {"cis1.Run"}},
      {"mnuSOddel", true, {"cis2.Run"}},
      {"mnuOrg", true, {"cis3.Run"}},
      {"mnuTrida", true, {"cis4.Run"}},
      {"mnuCisServisu", true, {"cis5.Run"}},
      {"mnuCisTechnici", true, {"cis6.Run"}},
      {"mnuPremist", true, {"cis7.Run"}},
      {"mnuZemePuv", true, {"cis8.Run"}},
      // Reports.
      {"mnuSesPrehled", true, {QStringLiteral("reports.Run(%1)").arg(int(ReportCommand::mnuSesPrehled))}},
      {"mnuSesPrehledEX", true, {QStringLiteral("reports.Run(%1)").arg(int(ReportCommand::mnuSesPrehledEX))}},
      {"mnuSesServisNakladyEX",
       true,
       {QStringLiteral("reports.Run(%1)").arg(int(ReportCommand::mnuSesServisNakladyEX))}},
      // Preview pictures; the pop-up's "Zobrazit náhled" is "Otevřít".
      {"mnuZobraz", true, {"preview.Zobraz"}},
      {"mnuLokalNahled", true, {"preview.Zobraz"}},
      {"mnuPrirad", true, {"preview.Prirad"}},
      {"mnuPriradS", true, {"preview.PriradS"}},
      {"mnuDelNahled", true, {"preview.DelNahled"}},
      // Settings and data.
      {"mnuPrehPol", true, {"polozky.Run"}},
      {"mnuUsers", true, {"pristupy.Run"}},
      {"mnuDefSkupin", true, {"defSkupin.Run"}},
      {"mnuServer", true, {"rights.Administrator", "dataPath.ShowModal"}},
      {"mnuZaloha", true, {"backup.Run"}},
  };
  // Every case starts from the same state: selection loaded or not as the row says, overview
  // unloaded, empty log. The log then holds only this command's calls, so rows cannot leak into
  // each other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    world.selection.loaded = c.selectionOpen;
    world.overview.loaded = false;
    world.log.clear();
    // Item names in the table are plain ASCII object names, so fromLatin1 is enough.
    trigger(QString::fromLatin1(c.item));
    EXPECT_EQ(world.log, c.expected);
  }
  // No command in the table takes a refused or empty path, so none of them may have played a
  // sound.
  EXPECT_EQ(sounds.count(), 0);
}

// The four items, including the menu item itself, are forced on so trigger's enabled check passes.
// The new order opens non-modally (ShowNormal), while both overviews open modally.
TEST_F(Commands, OrderCommandsReachTheirWindowsWhenShown) {
  // The order menu is hidden for good; its commands still do what they should.
  for (const char* name : {"mnuObjednavky", "mnuNovaObj", "mnuPrehledObj", "mnuPrehledObjServisu"})
    w.SetItemEnabled(QString::fromLatin1(name), true);
  trigger(QStringLiteral("mnuNovaObj"));
  trigger(QStringLiteral("mnuPrehledObj"));
  trigger(QStringLiteral("mnuPrehledObjServisu"));
  EXPECT_EQ(world.log, (QStringList{"order.ShowNormal", "prehledObj.ShowModal", "prehledObjServisu.ShowModal"}));
}

// With no device found, the maintenance window is loaded and then unloaded again; Run is never
// reached.
TEST_F(Commands, AWindowThatFindsNoDeviceIsUnloadedAgain) {
  world.maintenance.findsDevice = false;
  trigger(QStringLiteral("mnuServis"));
  EXPECT_EQ(world.log, (QStringList{"servisy.Load", "servisy.Unload"}));
}

// An overview already loaded is unloaded first, then pointed at device 42 and shown. The unload
// comes between the right check and the new device.
TEST_F(Commands, ReportsOfTheDeviceReplaceAnOpenOverview) {
  world.overview.loaded = true;
  trigger(QStringLiteral("mnuRevizeZarizeni"));
  EXPECT_EQ(world.log, (QStringList{"rights.IsEnable(31)", "ov.Unload", "ov.Zarizeni=42", "ov.ShowNonModal"}));
}

// With right 31 refused, each command logs only its check and opens nothing, so the two triggers
// give exactly two entries.
TEST_F(Commands, ReportsRefusedByTheRightOpenNothing) {
  world.rights.enable = false;
  trigger(QStringLiteral("mnuRevizeZarizeni"));
  trigger(QStringLiteral("mnuPrehledRevizi"));
  EXPECT_EQ(world.log, (QStringList{"rights.IsEnable(31)", "rights.IsEnable(31)"}));
}

// Zero rows and no fields mean there is no current device. Each of the five commands plays one
// 400, 150 tone and logs nothing, so five triggers give five tones and an empty log.
TEST_F(Commands, DeviceCommandsOnAnEmptyListBeepAndOpenNothing) {
  world.list.rows = 0;
  world.list.fields.clear();
  for (const char* name : {"mnuRevize", "mnuLokalRevize", "mnuRevizeZarizeni", "mnuLokalPlan", "mnuZamkni"})
    trigger(QString::fromLatin1(name));
  EXPECT_TRUE(world.log.isEmpty()) << world.log.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(sounds.count(), 5);
  for (const auto& e : sounds.events()) EXPECT_EQ(e, SoundRecorder::toneEvent(400, 150));
}

// The selection is loaded, yet neither pop-up item logs sel.Deaktivuj. Their work runs from
// timers, so the log is still empty right after both triggers. waitFor then polls until the four
// deferred entries arrive, in trigger order.
TEST_F(Commands, PopupOpensMaintenanceAndDocumentsOnlyAfterItHasClosed) {
  world.selection.loaded = true;
  trigger(QStringLiteral("mnuLokalServis"));
  trigger(QStringLiteral("mnuLokalDokumenty"));
  // The items only start their timers; nothing opens inside the pop-up menu.
  EXPECT_TRUE(world.log.isEmpty());
  ASSERT_TRUE(shelltest::waitFor([&] { return world.log.size() == 4; }));
  // The pop-up's items do not close the record selection.
  EXPECT_EQ(world.log, (QStringList{"servisy.Load", "servisy.Run", "dok.Load", "dok.Run"}));
}

// The expectations right after PopupLokal rely on the timer lambda having run inside it. So
// PopupLokal runs the menu until it is closed, and the triggered item may open its window only
// after that.
TEST_F(Commands, FunkceOpensItsModalWindowOnlyOnceThePopupHasReturned) {
  QMenu* lokal = w.Menu(QStringLiteral("mnuLokal"));
  bool shown = false;
  QStringList logInside;
  // The timer is tied to lokal, so it fires while the menu is up and is dropped if the menu is
  // destroyed first.
  QTimer::singleShot(50, lokal, [&] {
    shown = lokal->isVisible();
    w.MenuItem(QStringLiteral("mnuLokalServis"))->trigger();
    logInside = world.log;
    // Closing the menu lets PopupLokal return; only then do the deferred calls reach the log.
    lokal->close();
  });
  w.PopupLokal(QPoint(100, 100));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(logInside.isEmpty());
  ASSERT_TRUE(shelltest::waitFor([&] { return world.log.size() == 2; }));
  EXPECT_EQ(world.log, (QStringList{"servisy.Load", "servisy.Run"}));
}

// lInternet is a global, saved and restored so later tests see its former value. While it is true,
// the main-menu and pop-up check-out and check-in items all reach the server link with the current
// device 42.
TEST_F(Commands, CheckOutAndCheckInGoToTheServerLink) {
  const bool wasInternet = lInternet;
  lInternet = true;
  trigger(QStringLiteral("mnuZamkni"));
  trigger(QStringLiteral("mnuLokalZamkni"));
  trigger(QStringLiteral("mnuOdemkni"));
  trigger(QStringLiteral("mnuLokalOdemkni"));
  lInternet = wasInternet;
  EXPECT_EQ(world.log,
            (QStringList{"server.Zamkni(42)", "server.Zamkni(42)", "server.Odemkni(42)", "server.Odemkni(42)"}));
}

// The item is hidden for good, so the test shows it and enables it by hand. A non-administrator
// gets only the rights query and a single 400, 150 tone.
TEST_F(Commands, ImportIsForAdministratorsOnlyAndOthersHearTheWarningTone) {
  // Hidden for good; were it shown, this is what it would do.
  w.MenuItem(QStringLiteral("mnuImportZorv"))->setVisible(true);
  w.SetItemEnabled(QStringLiteral("mnuImportZorv"), true);
  world.rights.administrator = false;
  trigger(QStringLiteral("mnuImportZorv"));
  EXPECT_EQ(world.log, QStringList{"rights.Administrator"});
  ASSERT_EQ(sounds.count(), 1);
  EXPECT_EQ(sounds.events().front(), SoundRecorder::toneEvent(400, 150));

  world.log.clear();
  world.rights.administrator = true;
  // An error while the import window loads is ignored.
  world.importWindow.onShow = [] { vb::raise(3044, QStringLiteral("frmImport"), QStringLiteral("Chyba")); };
  trigger(QStringLiteral("mnuImportZorv"));
  EXPECT_EQ(world.log, (QStringList{"rights.Administrator", "import.ShowModal"}));
}

// The script answers the one refusal box with OK. This refusal plays a plain beep, not the 400,
// 150 tone the import refusal uses.
TEST_F(Commands, DataFileLocationIsRefusedToANonAdministrator) {
  world.rights.administrator = false;
  ui::MsgBoxScript boxes{ui::vbOK};
  trigger(QStringLiteral("mnuServer"));
  EXPECT_EQ(world.log, QStringList{"rights.Administrator"});
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("K funkci nemáte přiděleno přístupové právo."));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Řízení přístupu"));
  EXPECT_EQ(sounds.events(), QList<SoundRecorder::Event>{SoundRecorder::beepEvent()});
}

// The bulk-change neighbour is swapped for one whose Run raises error 3021. The command catches it
// and shows one critical box carrying the error's text. world's fake is put back at the end.
TEST_F(Commands, AnErrorInACommandIsReportedNotThrown) {
  world.bulkChange.result = false;
  struct Throwing : IRunWindow {
    bool Run() override { vb::raise(3021, QStringLiteral("frmHZmeny"), QStringLiteral("Žádný aktuální záznam.")); }
  } throwing;
  Neighbours::setBulkChange(&throwing);
  ui::MsgBoxScript boxes{ui::vbOK};
  trigger(QStringLiteral("mnuHZmeny"));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Žádný aktuální záznam."));
  EXPECT_EQ(boxes.last().icon, int(ui::vbCritical));
  Neighbours::setBulkChange(&world.bulkChange);
}

// With every neighbour cleared, each listed item is disabled. Items the main window handles itself
// stay enabled.
TEST(CommandsWithoutNeighbours, AreDisabledUntilTheirWindowIsInstalled) {
  Neighbours::clear();
  frmMdiRiruda w;
  for (const char* name : {"mnuNovy", "mnuServis", "mnuZariz", "mnuSesPrehled", "mnuZobraz", "mnuUsers", "mnuZaloha",
                           "mnuPrehledRevizi", "mnuLokalPlan", "mnuZamkni", "mnuSekce_0", "mnuServer"})
    EXPECT_FALSE(w.MenuItem(QString::fromLatin1(name))->isEnabled()) << name;
  // What the main window does itself needs nobody.
  for (const char* name : {"mnuKonec", "mnuHelp", "mnuAbout", "mnuPowerEndApplication", "mnuPowerDisableSuspend"})
    EXPECT_TRUE(w.MenuItem(QString::fromLatin1(name))->isEnabled()) << name;

  shelltest::Log log;
  shelltest::FakeCard card(log);
  // Installing the card enables mnuNovy. It stays enabled only while the card is present and
  // SetItemEnabled also wants it on; removing either turns it off.
  Neighbours::setDeviceCard(&card);
  EXPECT_TRUE(w.MenuItem(QStringLiteral("mnuNovy"))->isEnabled());
  // The menu rules of the device list still decide while the card is there.
  w.SetItemEnabled(QStringLiteral("mnuNovy"), false);
  EXPECT_FALSE(w.MenuItem(QStringLiteral("mnuNovy"))->isEnabled());
  w.SetItemEnabled(QStringLiteral("mnuNovy"), true);
  EXPECT_TRUE(w.MenuItem(QStringLiteral("mnuNovy"))->isEnabled());
  Neighbours::setDeviceCard(nullptr);
  EXPECT_FALSE(w.MenuItem(QStringLiteral("mnuNovy"))->isEnabled());
  // Reached from code, a command without its window does nothing.
  w.MenuItem(QStringLiteral("mnuNovy"))->activate(QAction::Trigger);
  EXPECT_TRUE(log.isEmpty());
}

TEST(CommandsWithoutNeighbours, OpeningAMenuClosesThePictureViewer) {
  Neighbours::clear();
  frmMdiRiruda w;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("nahled.png"));
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(file));
  // For each of these six menus, a fresh viewer is opened, and the menu's aboutToShow is emitted
  // by hand without showing the menu.
  for (const char* menu : {"mnuEvidence", "mnuCisel", "mnuTisk", "mnuNahled", "mnuObjednavky", "mnuLokal"}) {
    ASSERT_TRUE(PictureViewer::showPicture(file, QStringLiteral("Náhled")));
    emit w.Menu(QString::fromLatin1(menu))->aboutToShow();
    // The viewer closes and goes.
    EXPECT_TRUE(shelltest::waitFor([] {
      // The viewer goes through deferred deletion, so posted DeferredDelete events must be
      // delivered before current() can become null.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return PictureViewer::current() == nullptr;
    })) << menu;
  }
  // The settings and help menus leave it open.
  ASSERT_TRUE(PictureViewer::showPicture(file, QStringLiteral("Náhled")));
  emit w.Menu(QStringLiteral("mnuSet"))->aboutToShow();
  emit w.Menu(QStringLiteral("mnuNapoveda"))->aboutToShow();
  // Pending events are processed, so a close these two menus might have queued would already have
  // happened. The viewer must still exist and be visible.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_NE(PictureViewer::current(), nullptr);
  EXPECT_TRUE(PictureViewer::current()->isVisible());
  PictureViewer::notify();
}

// One child window is added and shown. The Evidence menu is then built twice, and its tail must
// still hold a single window entry.
TEST(CommandsWithoutNeighbours, EvidenceListsTheChildWindowsAtItsEnd) {
  Neighbours::clear();
  frmMdiRiruda w;
  auto* child = new QWidget;
  child->setWindowTitle(QStringLiteral("Karta zařízení"));
  w.AddChild(child)->show();
  QMenu* evidence = w.Menu(QStringLiteral("mnuEvidence"));
  emit evidence->aboutToShow();
  emit evidence->aboutToShow();  // rebuilt, not repeated
  const QList<QAction*> actions = evidence->actions();
  ASSERT_GE(actions.size(), 2);
  // Window entries are numbered from 1 with an accelerator, after a separator that follows
  // mnuKonec.
  EXPECT_EQ(actions.back()->text(), QStringLiteral("&1 Karta zařízení"));
  EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
  EXPECT_EQ(actions[actions.size() - 3]->objectName(), QStringLiteral("mnuKonec"));
}

TEST(CommandsWithoutNeighbours, SleepItemsExcludeEachOtherAndAreRemembered) {
  Neighbours::clear();
  frmMdiRiruda w;
  // POWEREND starts as "0" so the first trigger's change to "1" is visible.
  ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(QStringLiteral("POWEREND")),
                                  vb::Variant(QStringLiteral("0"))));
  auto value = [](const char* name) {
    // v starts as "?", which is what value returns if the read does not set it.
    vb::Variant v(QStringLiteral("?"));
    RegistryGetValue(HKEY_CURRENT_USER, SettingsKey(), QString::fromLatin1(name), REG_SZ, v, false);
    return vb::CStr(v);
  };
  QAction* end = w.MenuItem(QStringLiteral("mnuPowerEndApplication"));
  QAction* disable = w.MenuItem(QStringLiteral("mnuPowerDisableSuspend"));
  int applied = 0;
  // Counts powerSettingsChanged. It is awaited with waitFor, so the signal may arrive after
  // trigger returns.
  QObject::connect(&w, &frmMdiRiruda::powerSettingsChanged, [&] { ++applied; });

  end->trigger();
  EXPECT_TRUE(end->isChecked());
  EXPECT_EQ(value("POWEREND"), QStringLiteral("1"));
  ASSERT_TRUE(shelltest::waitFor([&] { return applied == 1; }));

  // From one item to the other: the other is unchecked and nothing new is applied.
  disable->trigger();
  EXPECT_TRUE(disable->isChecked());
  EXPECT_FALSE(end->isChecked());
  EXPECT_EQ(value("POWERDISABLE"), QStringLiteral("1"));
  EXPECT_EQ(value("POWEREND"), QStringLiteral("0"));

  disable->trigger();
  EXPECT_FALSE(disable->isChecked());
  EXPECT_EQ(value("POWERDISABLE"), QStringLiteral("0"));
  ASSERT_TRUE(shelltest::waitFor([&] { return applied == 2; }));
  // Waits 400 ms with a predicate that is never true, giving any late, extra signal time to
  // arrive. Three triggers must have produced exactly two applications.
  shelltest::waitFor([] { return false; }, 400);
  EXPECT_EQ(applied, 2);
}

}  // namespace
