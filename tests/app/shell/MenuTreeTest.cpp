// The main window's menu tree: every item with caption, parent, order, shortcut and state
// at start, and the items that stay hidden.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/shell/frmMdiRiruda.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/QtPrinters.h"

namespace {

// One menu item as the window should have it; parent is empty for an item on the menu bar.
struct Expected {
  const char* name;
  const char* caption;
  const char* parent;
  // Shortcut in portable text, empty when the item has none.
  const char* key;
  // The item must never be visible.
  bool hidden;
  // The item is not wanted: ItemWanted returns false and, when visible and active, the item is
  // disabled at start.
  bool disabled;
};

// Short names for true, to keep the table's columns readable.
constexpr bool H = true;
constexpr bool D = true;

// The tree in window order.
const Expected kTree[] = {
    {"mnuEvidence", "Evidence", "", "", false, false},
    {"mnuSetSkupina", "Změna sekce", "mnuEvidence", "", false, false},
    {"mnuSekce_0", "Všechny záznamy", "mnuSetSkupina", "", false, false},
    {"X0", "-", "mnuEvidence", "", false, false},
    {"mnuZamkni", "Zamknout záznam", "mnuEvidence", "", false, false},
    {"mnuOdemkni", "Odemknout záznam", "mnuEvidence", "", false, false},
    {"x15", "-", "mnuEvidence", "", false, false},
    {"mnuNovy", "Nový záznam", "mnuEvidence", "Ctrl+N", false, false},
    {"mnuKopie", "Kopie záznamu", "mnuEvidence", "Ctrl+K", false, false},
    {"mnuUpravit", "Upravit záznam", "mnuEvidence", "", false, false},
    {"mnuProhlizet", "Prohlížet záznam", "mnuEvidence", "", false, false},
    {"mnuZrusit", "Zrušit záznam", "mnuEvidence", "Ctrl+Z", false, false},
    {"mnuPridatDoObj", "Přidat do objednávky", "mnuEvidence", "", H, D},
    {"x2", "-", "mnuEvidence", "", false, false},
    {"mnuVyber", "Vybrat záznamy", "mnuEvidence", "Ctrl+V", false, false},
    {"mnuZrusitVse", "Zrušit vybrané záznamy", "mnuEvidence", "", false, false},
    {"mnuHZmeny", "Upravit vybrané záznamy", "mnuEvidence", "", false, false},
    {"x4", "-", "mnuEvidence", "", false, false},
    {"mnuServis", "Záznamy o údržbě", "mnuEvidence", "Ctrl+U", false, false},
    {"mnuDokumenty", "Dokumenty", "mnuEvidence", "Ctrl+D", false, false},
    {"mnuBlok", "Poznámkový blok", "mnuEvidence", "Ctrl+P", false, false},
    {"x9", "-", "mnuEvidence", "", false, false},
    {"mnuRevize", "Nová revizní zpráva", "mnuEvidence", "Ctrl+R", false, false},
    {"mnuRevizeZarizeni", "Revizní zprávy zařízení", "mnuEvidence", "", false, false},
    {"x8", "-", "mnuEvidence", "", H, false},
    {"mnuImportZorv", "Import datového souboru iZorv", "mnuEvidence", "", H, D},
    {"x", "-", "mnuEvidence", "", false, false},
    {"mnuZaloha", "Záloha dat", "mnuEvidence", "", false, false},
    {"x5", "-", "mnuEvidence", "", false, false},
    {"mnuKonec", "Konec", "mnuEvidence", "Ctrl+X", false, false},
    {"mnuPrehledRevizi", "Revizní zprávy", "", "", false, false},
    {"mnuCisel", "Číselníky", "", "", false, false},
    {"mnuZariz", "Číselník typů zařízení", "mnuCisel", "", false, false},
    {"mnuSOrg", "Organizace umístění", "mnuCisel", "", false, false},
    {"mnuSOddel", "Oddělení umístění", "mnuCisel", "", false, false},
    {"mnuOrg", "Výrobci a dodavatelé", "mnuCisel", "", false, false},
    {"mnuTrida", "Třída bezpečnosti zařízení", "mnuCisel", "", false, false},
    {"mnuCisServisu", "Servisní úkony", "mnuCisel", "", false, false},
    {"mnuCisTechnici", "Technici", "mnuCisel", "", false, false},
    {"x7", "-", "mnuCisel", "", false, false},
    {"mnuPremist", "Kódy přemístitelnosti", "mnuCisel", "", false, false},
    {"mnuZemePuv", "Země původu", "mnuCisel", "", false, false},
    {"mnuTisk", "Sestavy", "", "", false, false},
    {"mnuSesPrehled", "Tisk přehledu zařízení", "mnuTisk", "", false, false},
    {"mnuSesPrehledEX", "Přehled zařízení -> Excel", "mnuTisk", "", false, false},
    {"mnuSesKarta", "Evidenční list zařízení", "mnuTisk", "", H, D},
    {"mnuSesServis", "Přehled údržby zařízení", "mnuTisk", "", H, D},
    {"mnuSesServisNaklady", "Náklady na údržbu zařízení", "mnuTisk", "", H, D},
    {"mnuSesServisNakladyEX", "Náklady na údržbu zařízení -> Excel", "mnuTisk", "", false, false},
    {"mnuSesServisNakladyOrg", "Náklady na údržbu zařízení po střediskách", "mnuTisk", "", H, D},
    {"mnuSesServisNakladyOrgEX", "Náklady na údržbu zařízení po střediskách -> Excel", "mnuTisk", "", H, D},
    {"mnuSesZapis", "Zápis o převzetí zařízení", "mnuTisk", "", H, D},
    {"mnuNahled", "Náhled", "", "", false, false},
    {"mnuZobraz", "Otevřít", "mnuNahled", "Ctrl+O", false, false},
    {"mnuPrirad", "Vložit náhled", "mnuNahled", "", false, false},
    {"mnuPriradS", "Přiřadit soubor", "mnuNahled", "", false, false},
    {"mnuDelNahled", "Vymazat", "mnuNahled", "", false, false},
    {"mnuObjednavky", "Objednávky", "", "", H, D},
    {"mnuNovaObj", "Nová objednávka", "mnuObjednavky", "", false, false},
    {"mnuPrehledObj", "Přehled objednávek", "mnuObjednavky", "", false, false},
    {"mnuPrehledObjServisu", "Přehled objednaných úkonů", "mnuObjednavky", "", false, false},
    {"mnuSet", "Nastavení", "", "", false, false},
    {"mnuPrehPol", "Položky přehledu zařízení", "mnuSet", "", false, false},
    {"mnuUsers", "Uživatelé a přístupová práva", "mnuSet", "", false, false},
    {"mnuServer", "Umístění souboru dat", "mnuSet", "", false, false},
    {"mnuDefSkupin", "Definice sekcí evidence", "mnuSet", "", false, false},
    {"mnuNactiData", "Synchronizace dat", "mnuSet", "", false, false},
    {"mnuPower", "Režim spánku", "mnuSet", "", false, false},
    {"mnuPowerEndApplication", "Ukončit program", "mnuPower", "", false, false},
    {"mnuPowerDisableSuspend", "Zakázat režim spánku", "mnuPower", "", false, false},
    {"mnuNapoveda", "Nápověda", "", "", false, false},
    {"mnuHelp", "Nápověda", "mnuNapoveda", "", false, false},
    {"mnuAbout", "O programu", "mnuNapoveda", "", false, false},
    {"mnuLokal", "Funkce", "", "", H, false},
    {"mnuLokalZamkni", "Zamknout záznam", "mnuLokal", "", false, false},
    {"mnuLokalOdemkni", "Odemknout záznam", "mnuLokal", "", false, false},
    {"x14", "-", "mnuLokal", "", false, false},
    {"mnuLokalUpravit", "Upravit záznam", "mnuLokal", "", false, false},
    {"mnuLokalNovy", "Nový záznam", "mnuLokal", "", false, false},
    {"mnuLokalKopie", "Kopie záznamu", "mnuLokal", "", false, false},
    {"mnuLokalProhlizet", "Prohlížet záznam", "mnuLokal", "", false, false},
    {"mnuLokalZrusit", "Zrušit záznam", "mnuLokal", "", false, false},
    {"X10", "-", "mnuLokal", "", false, false},
    {"mnuLokalServis", "Záznamy o údržbě", "mnuLokal", "", false, false},
    {"mnuLokalDokumenty", "Dokumenty", "mnuLokal", "", false, false},
    {"mnuLokalBlok", "Poznámkový blok", "mnuLokal", "", false, false},
    {"x13", "-", "mnuLokal", "", false, false},
    {"mnuLokalRevize", "Nová revizní zpráva", "mnuLokal", "", false, false},
    {"mnuLokalRevizeZarizeni", "Revizní zprávy zařízení", "mnuLokal", "", false, false},
    {"x11", "-", "mnuLokal", "", false, false},
    {"mnuLokalPlan", "Zobrazit plán", "mnuLokal", "", false, false},
    {"mnuLokalNahled", "Zobrazit náhled", "mnuLokal", "", false, false},
    {"x12", "-", "mnuLokal", "", H, false},
    {"mnuLokalPridatDoObj", "Přidat do objednávky", "mnuLokal", "", H, D},
};

// Items whose commands belong to modules still to come and so stay inactive even with
// every neighbour installed.
const QStringList kNotYetActive = {QStringLiteral("mnuNactiData")};

// The table holds UTF-8, which the action names are compared against.
QString nameOf(const Expected& e) { return QString::fromUtf8(e.name); }

// An empty parent stands for the menu bar; the action named mnuEvidence_window is left out because
// the table does not list it.
QList<QAction*> itemsOf(frmMdiRiruda& w, const QString& parent) {
  const QList<QAction*> all = parent.isEmpty() ? w.menuBar()->actions() : w.Menu(parent)->actions();
  QList<QAction*> items;
  for (QAction* a : all)
    if (a->objectName() != QLatin1String("mnuEvidence_window")) items << a;
  return items;
}

// Checks every table row against the window built with FakeWorld: the item exists under its
// parent, is a separator when its caption is "-", and matches shortcut, visibility, wanted state
// and, for visible active items, enabled state; none starts checked.
TEST(MenuTree, EveryItemHasItsCaptionParentShortcutAndStartState) {
  shelltest::FakeWorld world;
  frmMdiRiruda w;
  for (const Expected& e : kTree) {
    SCOPED_TRACE(e.name);
    QAction* a = w.MenuItem(nameOf(e));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->objectName(), nameOf(e));
    if (QString::fromUtf8(e.caption) == QLatin1String("-")) {
      EXPECT_TRUE(a->isSeparator());
    } else {
      EXPECT_FALSE(a->isSeparator());
      EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
    }
    EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromUtf8(e.key));
    EXPECT_EQ(a->isVisible(), !e.hidden);
    EXPECT_EQ(w.ItemWanted(nameOf(e)), !e.disabled);
    // With every neighbour there, the state at start is the table's (a hidden item cannot
    // be used, so it reads as disabled whatever its own state).
    if (!e.hidden && !kNotYetActive.contains(nameOf(e))) {
      // Skipped for hidden items, which read as disabled whatever their own state, and for items
      // whose commands are not active yet.
      EXPECT_EQ(a->isEnabled(), !e.disabled);
    }
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(itemsOf(w, QString::fromUtf8(e.parent)).contains(a));
  }
}

// Builds the expected child list of each parent from the table, so an item missing, extra or out
// of place under a parent fails the comparison.
TEST(MenuTree, ItemsStandInTableOrderUnderEachParent) {
  frmMdiRiruda w;
  QMap<QString, QStringList> expected;
  for (const Expected& e : kTree) expected[QString::fromUtf8(e.parent)] << nameOf(e);
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    QStringList actual;
    for (QAction* a : itemsOf(w, it.key())) actual << a->objectName();
    EXPECT_EQ(actual, it.value()) << "under " << it.key().toStdString();
  }
}

// The bar shows seven menus in order; mnuLokal and mnuObjednavky exist but stay hidden.
TEST(MenuTree, BarShowsSevenMenusNeverFunkceOrObjednavky) {
  frmMdiRiruda w;
  QStringList shown;
  for (QAction* a : w.menuBar()->actions())
    if (a->isVisible()) shown << a->text();
  // Nápověda stands once here although the table lists it twice: once on the bar and once as the
  // item under it.
  EXPECT_EQ(shown,
            (QStringList{"Evidence", "Revizní zprávy", "Číselníky", "Sestavy", "Náhled", "Nastavení", "Nápověda"}));
  // "Revizní zprávy" is a command on the bar itself, not a menu.
  EXPECT_EQ(w.MenuItem(QStringLiteral("mnuPrehledRevizi"))->menu(), nullptr);
}

// Enabling every item and then sending the neighbours' change signal lets the window re-apply its
// rules; hidden items must still not show.
TEST(MenuTree, HiddenItemsStayHiddenWhateverIsInstalledOrEnabled) {
  frmMdiRiruda w;
  shelltest::FakeWorld world;
  // The device list's menu rules enable what they like; nothing shows a hidden item.
  for (const Expected& e : kTree) w.SetItemEnabled(nameOf(e), true);
  // The change signal makes the window re-apply its rules, which must not make a hidden item
  // visible.
  emit Neighbours::notifier()->changed();
  for (const Expected& e : kTree) {
    if (e.hidden) {
      EXPECT_FALSE(w.MenuItem(nameOf(e))->isVisible()) << e.name;
    }
  }
  QStringList onBar;
  for (QAction* a : w.menuBar()->actions())
    if (a->isVisible()) onBar << a->objectName();
  // The two hidden menus are checked on the bar itself as well.
  EXPECT_FALSE(onBar.contains(QStringLiteral("mnuLokal")));
  EXPECT_FALSE(onBar.contains(QStringLiteral("mnuObjednavky")));
}

// The hidden disabled items stay disabled even with FakeWorld supplying every neighbour their
// commands would need.
TEST(MenuTree, HiddenDisabledItemsStayDisabledWithTheirWindowsInstalled) {
  shelltest::FakeWorld world;
  frmMdiRiruda w;
  for (const char* name :
       {"mnuPridatDoObj", "mnuImportZorv", "mnuSesKarta", "mnuSesServis", "mnuSesServisNaklady",
        "mnuSesServisNakladyOrg", "mnuSesServisNakladyOrgEX", "mnuSesZapis", "mnuLokalPridatDoObj", "mnuObjednavky"})
    EXPECT_FALSE(w.MenuItem(QString::fromLatin1(name))->isEnabled()) << name;
}

// The all-records item carries 0 as data, the same value the section switch and the remembered
// section use for all records.
TEST(MenuTree, SectionItemZeroCarriesSectionZero) {
  frmMdiRiruda w;
  EXPECT_EQ(w.MenuItem(QStringLiteral("mnuSekce_0"))->data().toString(), QStringLiteral("0"));
}

// Only items with a shortcut are checked; Qt::WindowShortcut makes the shortcut work anywhere in
// the main window.
TEST(MenuTree, ShortcutsBelongToTheMainWindow) {
  frmMdiRiruda w;
  // A shortcut works in the whole main window, so also while a child window has the focus.
  for (const Expected& e : kTree) {
    // An empty string means no shortcut.
    if (*e.key) {
      EXPECT_EQ(w.MenuItem(nameOf(e))->shortcutContext(), Qt::WindowShortcut) << e.name;
    }
  }
}

}  // namespace
