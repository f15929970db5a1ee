// The caption, the status bar, the splash, the About window, the help and the layout of
// the device list inside the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/shell/HelpWindow.h"
#include "app/shell/MenuTree.h"
#include "app/shell/frmAbout.h"
#include "app/shell/frmConnect.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/QtPrinters.h"

namespace {

// SectionCaption wraps the section name in brackets after the program name. SetSectionCaption puts
// the same text on the window title.
TEST(Caption, SectionNameBetweenBrackets) {
  EXPECT_EQ(frmMdiRiruda::SectionCaption(QStringLiteral("Všechny záznamy")),
            QStringLiteral("Zorv [ Všechny záznamy ]"));
  frmMdiRiruda w;
  w.SetSectionCaption(QStringLiteral("Chirurgie"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Zorv [ Chirurgie ]"));
}

// Section 0 always gets the all-records text, whatever name it has. Any other section uses its
// trimmed name, and falls back to a numbered text when the name is empty, blank, Null or unset.
TEST(Caption, SectionDisplayName) {
  const struct {
    long id;
    vb::Variant nazev;
    const char* expected;
  } cases[] = {
      {0, vb::Variant(QStringLiteral("Chirurgie")), "Všechny záznamy"},
      {5, vb::Variant(QStringLiteral("  Chirurgie  ")), "Chirurgie"},
      {7, vb::Variant(QStringLiteral("")), "Sekce 7"},
      {7, vb::Variant(QStringLiteral("   ")), "Sekce 7"},
      {7, vb::Variant::Null(), "Sekce 7"},
      {12, vb::Variant(), "Sekce 12"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frmMdiRiruda::SectionDisplayName(c.id, c.nazev), QString::fromUtf8(c.expected)) << c.id;
}

TEST(StatusBar, RecordCountOnActivationClearedOnDeactivation) {
  shelltest::FakeWorld world;
  frmMdiRiruda w;
  ASSERT_NE(w.findChild<QObject*>(QStringLiteral("sta")), nullptr);
  // The fake world's device list reports 12 rows; activation reads this count into panel 1.
  world.list.rows = 12;
  w.MDIForm_Activate();
  EXPECT_EQ(w.StatusPanel(1), QStringLiteral("Počet záznamů: 12"));
  w.MDIForm_Deactivate();
  EXPECT_EQ(w.StatusPanel(1), QString());
  // Panel 2 is set and read independently of the record-count panel that activation and
  // deactivation manage.
  w.SetStatusPanel(2, QStringLiteral("Intranet"));
  EXPECT_EQ(w.StatusPanel(2), QStringLiteral("Intranet"));
}

TEST(About, ShowsVersionAndSQLite) {
  frmAbout about;
  EXPECT_EQ(about.lblVer()->text(), QStringLiteral("1.5.3"));
  EXPECT_EQ(about.lblTyp()->text(), QStringLiteral("SQLite"));
  // The About window has no title of its own, and its OK button carries an accelerator.
  EXPECT_EQ(about.windowTitle(), QString());
  EXPECT_EQ(about.Command1()->text(), QStringLiteral("&Ok"));
  QStringList texts;
  for (QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
  for (const char* t : {"Zorv", "Verze programu:", "Typ databáze:", "Výrobce:", "Tel./fax:", "E-mail:", "Www:"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

// The About window is modal, so trigger does not return while it is open. A timer polls the
// top-level widgets every 20 ms, records what the window shows and clicks OK to close it.
TEST(About, MenuItemShowsItModalAndOkClosesIt) {
  // Neighbour registrations left by earlier tests are cleared first, so the menu runs without any
  // of them.
  Neighbours::clear();
  frmMdiRiruda w;
  QString version;
  bool wasModal = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* about = qobject_cast<frmAbout*>(top);
      if (about && about->isVisible()) {
        version = about->lblVer()->text();
        wasModal = about->isModal();
        about->Command1()->click();
      }
    }
  });
  poll.start(20);
  w.MenuItem(QStringLiteral("mnuAbout"))->trigger();  // returns once the window has closed
  EXPECT_EQ(version, QStringLiteral("1.5.3"));
  EXPECT_TRUE(wasModal);
}

// The splash shows the version and a connecting text, uses Arial for every non-empty label, and
// disappears on its own after Zhasni.
TEST(Splash, ShowsVersionAndProgressAndGoesAfterZhasni) {
  frmMdiRiruda w;
  w.ShowSplash();
  QPointer<frmConnect> splash = w.Splash();
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->lblVerze()->text(), QStringLiteral("Verze 1.5.3"));
  EXPECT_EQ(splash->lblKoment()->text(), QStringLiteral("Probíhá připojování na iZorv.mdb..."));
  EXPECT_TRUE(splash->windowTitle().isEmpty());
  for (QLabel* l : splash->findChildren<QLabel*>()) {
    if (!l->text().isEmpty()) {
      EXPECT_EQ(l->font().family(), QStringLiteral("Arial")) << l->objectName().toStdString();
    }
  }

  w.Zhasni();
  // It stays in front a moment longer, so that the device list has painted.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Right after Zhasni and one pass of events the splash is still shown; it is only deleted later.
  EXPECT_TRUE(splash && splash->isVisible());
  // The QPointer becomes null once the splash is deleted, which is what the wait checks for.
  EXPECT_TRUE(shelltest::waitFor([&] { return splash.isNull(); }));
}

// Each Help test starts with a help file in a temporary folder holding the anchors ctx1 and ctx6,
// and with no help window left over.
class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    Neighbours::clear();
    // HelpWindow keeps one current window across tests. Deleting it here and in TearDown keeps one
    // test's window from being seen by the next.
    if (HelpWindow::current()) delete HelpWindow::current();
    QFile f(dir.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><a name=\"ctx1\"></a>Přehled<a name=\"ctx6\"></a>Revize</body></html>");
    f.close();
    w.SetHelpFile(dir.filePath(QStringLiteral("index.html")));
  }
  void TearDown() override {
    if (HelpWindow::current()) delete HelpWindow::current();
  }
  QTemporaryDir dir;
  frmMdiRiruda w;
};

// The help opens at the anchor belonging to the active child window's HelpContextID: the reports
// window, made active last, gives ctx6.
TEST_F(Help, OpensAtTheActiveChildWindowsTopic) {
  auto* list = new QWidget;
  list->setProperty("HelpContextID", int(kHelpDeviceList));
  auto* reports = new QWidget;
  reports->setProperty("HelpContextID", int(kHelpInspectionReports));
  w.AddChild(list)->show();
  QMdiSubWindow* sub = w.AddChild(reports);
  sub->show();
  w.mdiArea()->setActiveSubWindow(sub);
  w.MenuItem(QStringLiteral("mnuHelp"))->trigger();
  ASSERT_NE(HelpWindow::current(), nullptr);
  // The window is pointed at the help file set in SetUp, with the anchor as the URL fragment.
  EXPECT_EQ(HelpWindow::current()->source().fragment(), QStringLiteral("ctx6"));
  EXPECT_EQ(HelpWindow::current()->source().toLocalFile(), w.HelpFile());
}

// With no MDI child the help command does nothing. No box script is set, and no help window
// appears.
TEST_F(Help, WithoutAChildWindowNothingIsShown) {
  w.MenuItem(QStringLiteral("mnuHelp"))->trigger();  // no message either
  EXPECT_EQ(HelpWindow::current(), nullptr);
}

// A help file that is missing, or a folder in its place: the user learns where it should be.
TEST_F(Help, AHelpFileThatCannotBeShownIsToldWithItsPlace) {
  // One child window is shown, so the help command actually tries to open the file.
  w.AddChild(new QWidget)->show();
  // A folder named like a help file stands in the file's place for the second round. The first
  // round uses a name that does not exist.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("slozka.html")));
  for (const char* name : {"chybi.html", "slozka.html"}) {
    SCOPED_TRACE(name);
    const QString file = dir.filePath(QString::fromLatin1(name));
    w.SetHelpFile(file);
    ui::MsgBoxScript boxes{ui::vbOK};
    w.MenuItem(QStringLiteral("mnuHelp"))->trigger();
    EXPECT_EQ(HelpWindow::current(), nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1);
    // The message names the file with the platform's native separators, and its box takes the main
    // window's caption as its title.
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Soubor nápovědy ") + QDir::toNativeSeparators(file) +
                                       QStringLiteral(" nebyl nalezen nebo jej nelze přečíst."));
    EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
    EXPECT_EQ(boxes.last().title, w.windowTitle());
  }
}

namespace {

// The help pages the program folder gets, their white space made single blanks.
QString suppliedHelp() {
  // The path is built at compile time from IZORV_SOURCE_DIR, so this reads the source tree's help
  // page rather than an installed copy.
  QFile f(QStringLiteral(IZORV_SOURCE_DIR "/app/shell/help/index.html"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  // simplified turns every run of white space into one blank, so markup spread over several lines
  // still matches the single-line patterns below.
  return QString::fromUtf8(f.readAll()).simplified();
}

}  // namespace

// Every context from kHelpDeviceList to kHelpRecordSelection needs an anchor named "ctx" followed
// by its number. ctx10 is checked separately.
TEST(HelpPages, TheSuppliedIndexHasATopicForEveryContext) {
  const QString html = suppliedHelp();
  for (int ctx = kHelpDeviceList; ctx <= kHelpRecordSelection; ++ctx)
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"ctx%1\"").arg(ctx))) << ctx;
  EXPECT_TRUE(html.contains(QStringLiteral("name=\"ctx10\""))) << "the device list's context";
}

// The help describes what the menus offer: every item a user can reach is named in bold,
// with its shortcut, and no item that the menus hide (the order windows, the import, the
// hidden reports) is named.
TEST(HelpPages, TheSuppliedIndexNamesWhatTheMenusOffer) {
  const QString html = suppliedHelp();
  // Menu items are indexed by name, so reachable can climb from any item through its parents.
  QHash<QString, const MenuItemDef*> byName;
  for (const MenuItemDef& d : menuTree()) byName.insert(d.name, &d);
  // The device list's pop-up menu is hidden on the bar and shown by a right click.
  const QString popup = QStringLiteral("mnuLokal");
  // An item is reachable when neither it nor any of its ancestors is hidden. The hidden pop-up
  // menu is the one exception, since a right click shows it.
  const auto reachable = [&](const MenuItemDef& item) {
    for (const MenuItemDef* d = &item; d; d = byName.value(d->parent))
      if (d->hidden && d->name != popup) return false;
    return true;
  };
  for (const MenuItemDef& d : menuTree()) {
    // Separators have no name to look for, and the pop-up's own caption is not checked.
    if (d.caption == QLatin1String("-") || d.name == popup) continue;
    // A reachable item with a shortcut must appear as its bold caption followed by the key in
    // brackets, for example "<b>caption</b> (key)". An unreachable item must not appear in bold at
    // all.
    const QString named = QStringLiteral("<b>") + d.caption.toHtmlEscaped() + QStringLiteral("</b>");
    if (!reachable(d)) {
      EXPECT_FALSE(html.contains(named)) << d.name.toStdString();
    } else if (d.key.isEmpty()) {
      EXPECT_TRUE(html.contains(named)) << d.name.toStdString();
    } else {
      EXPECT_TRUE(html.contains(named + QStringLiteral(" (") + d.key + QLatin1Char(')'))) << d.name.toStdString();
    }
  }
}

// The device list fills the window area; a minimised card, selection or order window leaves
// a row free at the bottom for its icon.
class Layout : public ::testing::Test {
 protected:
  // The list, selection and card windows are added in that order. The card gets a fixed geometry
  // so that the tests can show it is never moved, and events are processed so that all geometries
  // settle.
  void SetUp() override {
    world.list.window = new QWidget;
    listSub = w.AddChild(world.list.window);
    world.selection.window = new QWidget;
    selectionSub = w.AddChild(world.selection.window);
    world.card.window = new QWidget;
    cardSub = w.AddChild(world.card.window);
    w.resize(900, 640);
    w.show();
    listSub->show();
    cardSub->setGeometry(200, 100, 300, 200);
    cardSub->show();
    world.card.loaded = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // The viewport rectangle is the area the list is expected to fill.
  QRect area() const { return w.mdiArea()->viewport()->rect(); }

  shelltest::FakeWorld world;
  frmMdiRiruda w;
  QMdiSubWindow* listSub = nullptr;
  QMdiSubWindow* selectionSub = nullptr;
  QMdiSubWindow* cardSub = nullptr;
};

TEST_F(Layout, ListFillsTheAreaAndOnlyTheListMoves) {
  w.PrehledResize();
  // The list takes the whole viewport from its origin, while the card keeps the geometry it was
  // given.
  EXPECT_EQ(listSub->geometry(), QRect(0, 0, area().width(), area().height()));
  EXPECT_EQ(cardSub->geometry(), QRect(200, 100, 300, 200));
}

TEST_F(Layout, AMinimisedSelectionWindowTakesARowAndGivesItBack) {
  world.selection.loaded = true;
  selectionSub->showMinimized();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  w.PrehledResize();
  // A minimised, loaded selection window reserves 500 twips at the bottom, converted to pixels,
  // for its icon row. Restoring the window gives that height back.
  EXPECT_EQ(listSub->geometry().height(), area().height() - ui::twipsToPixels(500));

  selectionSub->showNormal();
  w.PrehledResize();
  EXPECT_EQ(listSub->geometry().height(), area().height());
}

// A window counts only while its loaded flag is set; being minimised alone does not reserve the
// row.
TEST_F(Layout, AClosedWindowDoesNotCountEvenWhenMinimised) {
  world.selection.loaded = false;
  selectionSub->showMinimized();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  w.PrehledResize();
  EXPECT_EQ(listSub->geometry().height(), area().height());
}

// While the main window is minimised, PrehledResize leaves the list's geometry exactly as it was.
TEST_F(Layout, AMinimisedMainWindowLeavesTheListAlone) {
  listSub->setGeometry(10, 10, 200, 150);
  w.showMinimized();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  w.PrehledResize();
  EXPECT_EQ(listSub->geometry(), QRect(10, 10, 200, 150));
}

// In a window this small, even with the bottom row reserved, the list keeps a positive height of
// at least its minimum size hint.
TEST_F(Layout, NeverAnEmptyOrNegativeList) {
  world.selection.loaded = true;
  selectionSub->showMinimized();
  w.resize(300, 100);  // 1500 twips: just above the threshold
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  w.PrehledResize();
  EXPECT_GT(listSub->geometry().height(), 0);
  EXPECT_GE(listSub->geometry().height(), listSub->minimumSizeHint().height());
}

}  // namespace
