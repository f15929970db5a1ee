// The record selection window and the bulk change window over a data file.
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/devices/list/frmHZmeny.h"
#include "app/devices/list/frmVybrat.h"
#include "controls/inputbox/FTextBox.h"
#include "tests/app/devices/list/ListWindowsFixture.h"
#include "tests/support/BoxList.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::devices;
using listtest::ListWindows;

namespace {

// Fixture that opens the record selection window non-modally over the list fixture for each test.
// It requires the window to be loaded before the test body runs. Tests reach the window through
// window() and fill its boxes through type().
class SelectionWindow : public ListWindows {
 protected:
  // The base SetUp runs first so the list and the main window exist before RecordSelection is
  // built over *w. If the window did not load, the ASSERT_TRUE stops the test before its body
  // runs.
  void SetUp() override {
    ListWindows::SetUp();
    selection = new RecordSelection(*w);
    selection->ShowNonModal();
    settle();
    ASSERT_TRUE(selection->Loaded());
  }
  // The selection can end and close its window, so tests check window() before they use its
  // sub-window.
  frmVybrat* window() { return selection->window(); }
  // Sets a box's value directly through setValue, without keyboard or mouse events. The test of
  // typed amounts and patterns uses real clicks and keys instead.
  void type(const char* box, const QString& value) { window()->box(QString::fromLatin1(box))->setValue(value); }
  RecordSelection* selection = nullptr;
};

}  // namespace

// Follows one selection from start to end. Before it, "mnuVyber" is not wanted. The name pattern
// "%o%" narrows the list to ids 2 and 3 and minimises the window. Closing the window and answering
// Yes restores all three records and the menu item.
TEST_F(SelectionWindow, ASelectionNarrowsTheListAndMinimisesTheWindow) {
  EXPECT_FALSE(w->ItemWanted(QStringLiteral("mnuVyber")));
  type("ftbNazev", QStringLiteral("%o%"));
  // A script given no answers: the test then expects that no box was shown at all.
  ui::MsgBoxScript boxes;
  window()->cmdVybrat_Click();
  settle();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(list.ids(), (QStringList{"2", "3"}));
  // The typed pattern goes to the list as a bound parameter (?) with a backslash as escape
  // character, not as text inside the SQL.
  EXPECT_EQ(list.where.sql, QStringLiteral(" AND ZARIZENI.nazev like (?) ESCAPE '\\'"));
  ASSERT_TRUE(window());
  EXPECT_TRUE(window()->subWindow()->isMinimized());
  // A minimised window ignores being stepped aside; the close box asks and ends the selection.
  selection->Deaktivuj();
  ASSERT_TRUE(window());
  // The first close, answered No, keeps the window and the selection. The second close, answered
  // Yes, ends the selection.
  boxes.answer(ui::vbNo);
  window()->subWindow()->close();
  ASSERT_TRUE(window());
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Opravdu ukončit výběr ?"));
  boxes.answer(ui::vbYes);
  window()->subWindow()->close();
  settle();
  EXPECT_FALSE(selection->Loaded());
  EXPECT_TRUE(list.where.isEmpty());
  EXPECT_EQ(list.ids(), (QStringList{"1", "2", "3"}));
  EXPECT_TRUE(w->ItemWanted(QStringLiteral("mnuVyber")));
}

// With list.failRun set, running the narrowed list fails. The test expects one critical box and
// the list's where and select left as they were before the selection. The window stays shown and
// not minimised, so the user can try again.
TEST_F(SelectionWindow, AListThatCannotShowTheSelectionKeepsTheFormerOne) {
  list.failRun = true;
  type("ftbNazev", QStringLiteral("%o%"));
  ui::MsgBoxScript boxes{ui::vbOK};
  window()->cmdVybrat_Click();  // the failure does not leave the button's handler
  settle();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Vybrané záznamy se nepodařilo zobrazit.\r\nNedostatek paměti"));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  EXPECT_TRUE(list.where.isEmpty());
  // A default-constructed DeviceListSelect is the state the list had before any selection.
  EXPECT_EQ(list.select, izorv::devices::DeviceListSelect());
  ASSERT_TRUE(window());
  EXPECT_FALSE(window()->subWindow()->isMinimized());
}

// Each input in the table is either refused or matches nothing. Each gives exactly one box with
// its own message and icon under the title "Výběr záznamů", leaves list.runs unchanged and keeps
// the window open and not minimised.
TEST_F(SelectionWindow, RefusalsAndEmptyResultsLeaveTheListAsItWas) {
  struct Case {
    const char* box;
    const char* typed;
    const char* message;
    int icon;
  };
  // "O'Brien" checks that a quote in the name ends in the no-record message like any other name.
  // "1 or 1=1" in a numeric box is a wrong value. "a*b*c" and "12.." are refused by the rules of
  // their boxes.
  const Case cases[] = {
      {"ftbNazev", "Nikde", "Výběru neodpovídá žádný záznam.", ui::vbInformation},
      {"ftbNazev", "O'Brien", "Výběru neodpovídá žádný záznam.", ui::vbInformation},
      {"ftbPCOd", "1 or 1=1", "Chybně zadaná hodnota pro výběr.", ui::vbExclamation},
      {"ftbTyp", "a*b*c", "Údaj obsahuje nepovolené konvence.", ui::vbInformation},
      {"ftbInvCis", "12..", "Údaj obsahuje nepovolený výraz: ..", ui::vbExclamation},
  };
  // The number of list runs before the cases. Comparing against it shows that no refused selection
  // ran the list.
  const int runs = list.runs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clears the previous case's input so only one box carries a value in each case.
    window()->cmdCls_Click();
    type(c.box, QString::fromUtf8(c.typed));
    ui::MsgBoxScript boxes{ui::vbOK};
    window()->cmdVybrat_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, QString::fromUtf8(c.message));
    EXPECT_EQ(boxes.last().icon, c.icon);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Výběr záznamů"));
    EXPECT_EQ(list.runs, runs);
    ASSERT_TRUE(window());
    EXPECT_FALSE(window()->subWindow()->isMinimized());
  }
}

// Typed as the user types: a click into the box, the keys, a click on "Vybrat".
TEST_F(SelectionWindow, TypedAmountsAndPatternsAsTheUserTypesThem) {
  // Two names that differ only in "_" versus "X". With the pattern "%a_1%" only id 4 ("Pumpa_1")
  // may match, which shows the underscore is taken literally.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (4,'Pumpa_1',1),(5,'PumpaX1',1)")),
            SQLITE_OK);
  // Goes through the line edit's real mouse and key events, so the box's own input handling runs
  // as it does for a user.
  auto typeInto = [this](const char* name, const QString& text) {
    QLineEdit* edit = window()->box(QString::fromLatin1(name))->txtInput();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, text);
  };
  auto vybrat = [this] {
    QTest::mouseClick(window()->findChild<QPushButton*>(QStringLiteral("cmdVybrat")), Qt::LeftButton);
    settle();
  };
  const int runs = list.runs;
  {
    // An amount too large for a number is a wrong value, not the end of the program.
    ui::MsgBoxScript boxes{ui::vbOK};
    // "&H7FFFFFFFF" is a hex amount of nine digits, beyond the 32-bit range. The box must report a
    // wrong value and must not run the list.
    typeInto("ftbPCOd", QStringLiteral("&H7FFFFFFFF"));
    vybrat();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Chybně zadaná hodnota pro výběr."));
    EXPECT_EQ(list.runs, runs);
  }
  // Clears the refused amount from "ftbPCOd" before the name case, so only the name pattern takes
  // part in it.
  QTest::mouseClick(window()->findChild<QPushButton*>(QStringLiteral("cmdCls")), Qt::LeftButton);
  // "%" is the wildcard; an underscore is the character itself.
  ui::MsgBoxScript boxes;
  typeInto("ftbNazev", QStringLiteral("%a_1%"));
  vybrat();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(list.ids(), QStringList{"4"});
}

// With only a section chosen, "Vymazat" (cmdCls) empties the name but keeps "Interna". The run
// then filters by section alone and gives ids 1 and 2. Clearing the section and running again
// leaves no where clause and unloads the selection.
TEST_F(SelectionWindow, NothingEnteredShowsTheSectionAndClosesTheWindow) {
  // All records shown: the section box can be chosen, and "Vymazat" keeps it.
  type("ftbSekce", QStringLiteral("Interna"));
  type("ftbNazev", QStringLiteral("EKG"));
  window()->cmdCls_Click();
  EXPECT_EQ(window()->box(QStringLiteral("ftbNazev"))->Value(), QString());
  EXPECT_EQ(window()->box(QStringLiteral("ftbSekce"))->Value(), QStringLiteral("Interna"));
  window()->cmdVybrat_Click();
  settle();
  EXPECT_EQ(list.ids(), (QStringList{"1", "2"}));
  EXPECT_EQ(list.where.sql, QStringLiteral(" AND Zarizeni.Sekce = ?"));
  window()->box(QStringLiteral("ftbSekce"))->Clear();
  window()->cmdVybrat_Click();
  settle();
  // An empty selection ends the selection and clears the where clause instead of minimising the
  // window.
  EXPECT_TRUE(list.where.isEmpty());
  EXPECT_FALSE(selection->Loaded());
}

// nSekce is set to 2 before the window is built. The section box then shows "Sekce 2" in dmVisible
// display mode.
TEST_F(ListWindows, SectionBoxIsReadOnlyWithASectionCurrent) {
  nSekce = 2;
  RecordSelection selection(*w);
  selection.ShowNonModal();
  settle();
  tamb::FTextBox* sekce = selection.window()->box(QStringLiteral("ftbSekce"));
  EXPECT_EQ(sekce->DisplayMode(), tamb::dmVisible);
  EXPECT_EQ(sekce->FormValue(), QStringLiteral("Sekce 2"));
}

// Manufacturer "Medika" and the chosen requirement letters are written to every listed device
// after a single confirmation, and then the window hides.
TEST_F(ListWindows, BulkChangeWritesTheListedDevicesAfterOneQuestion) {
  frmHZmeny window(list, w);
  window.show();
  settle();
  window.box(QStringLiteral("ftbVyrobce"))->setValue(QStringLiteral("Medika"));
  // Each chkE<letter> lets that requirement letter be written. The matching chk<letter> says
  // whether the letter is set or removed.
  window.check(QStringLiteral("chkER"))->setChecked(true);
  window.check(QStringLiteral("chkR"))->setChecked(true);
  window.check(QStringLiteral("chkES"))->setChecked(true);  // S enabled, unchecked: removed
  ui::MsgBoxScript boxes{ui::vbOK};
  window.cmdZapsat_Click();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Zapsat nastavené hodnoty do všech vybraných karet ?"));
  // Vyrobce becomes 12 for all three devices. R is added everywhere and S is removed. Device 1
  // keeps its T, because T was not enabled.
  EXPECT_EQ(rows(QStringLiteral("SELECT Id,Vyrobce,Pozadavky FROM Zarizeni ORDER BY Id")),
            (QStringList{"1|12|TR", "2|12|R", "3|12|R"}));
  EXPECT_FALSE(window.isVisible());
}

// "Zapsat" with nothing enabled asks nothing. Enabling K leaves N unchecked and disabled. Storno
// with a change asks, and No keeps the window. After cmdCls disables chkK, Storno closes without a
// second question, so the box count stays at 1.
TEST_F(ListWindows, BulkChangeAsksBeforeClosingWithChangesAndWritesNothingWithoutChoices) {
  frmHZmeny window(list, w);
  window.show();
  settle();
  ui::MsgBoxScript boxes;
  window.cmdZapsat_Click();  // nothing chosen: nothing happens, no question
  EXPECT_TRUE(boxes.boxes().isEmpty());
  window.check(QStringLiteral("chkEK"))->setChecked(true);
  window.check(QStringLiteral("chkK"))->click();
  EXPECT_FALSE(window.check(QStringLiteral("chkEN"))->isChecked());
  EXPECT_FALSE(window.check(QStringLiteral("chkN"))->isEnabled());
  boxes.answer(ui::vbNo);
  window.cmdStorno_Click();
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Opravdu ukončit bez provedení změn ?"));
  EXPECT_TRUE(window.isVisible());
  window.cmdCls_Click();
  EXPECT_FALSE(window.check(QStringLiteral("chkK"))->isEnabled());
  window.cmdStorno_Click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(boxes.boxes().size(), 1);
}

// The organisation and service-type lists of the selection and of the bulk change are in
// Czech order, as the reports sort: Č after C, Ch after H, Š after S, capitals and small
// letters together.
TEST_F(ListWindows, TheListsOfTheSelectionAndTheBulkChangeAreInCzechOrder) {
  // Names beginning with Č, Ch, Š and with a small letter, so the lists can be checked against
  // Czech order.
  const char* const sql[] = {
      "INSERT INTO C_SOrgan(Id,Nazev) VALUES (20,'Šrouby'),(21,'Čistírna'),(22,'Zeta'),(23,'chemie'),(24,'Hala')",
      "INSERT INTO C_Organ(Id,Nazev) VALUES (20,'Šrouby'),(21,'Čistírna'),(22,'Zeta'),(23,'chemie'),(24,'Hala')",
      "INSERT INTO C_Servisy(Kod,Nazev) VALUES ('C','Čištění'),('CH','Chlazení'),('SK','Školení'),('H','hlídka')",
  };
  for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
  RecordSelection selection(*w);
  selection.ShowNonModal();
  frmHZmeny bulk(list, w);
  bulk.adjustSize();  // as the menu's command shows it
  bulk.show();
  settle();
  const auto u = [](const char* s) { return QString::fromUtf8(s); };
  // The expected lists put C before Č, H before Ch and S before Š. "chemie" follows "Hala" because
  // Ch sorts after H. "Nemocnice", "Medika" and "Dodavatel s.r.o." are not inserted here but are
  // expected among the names.
  const QStringList locations = {u("Čistírna"), u("Hala"), u("chemie"), u("Nemocnice"), u("Šrouby"), u("Zeta")};
  const QStringList organisations = {u("Čistírna"), u("Dodavatel s.r.o."), u("Hala"), u("chemie"),
                                     u("Medika"),   u("Šrouby"),           u("Zeta")};
  // "hlídka" comes before "Chlazení" because h sorts before ch, whatever the letter case.
  const QStringList types = {u("Čištění"),   u("hlídka"),  u("Chlazení"),     u("Instruktáž"),
                             u("Kalibrace"), u("Měření"),  u("Oprava"),       u("Prohlídka"),
                             u("Revize"),    u("Školení"), u("Tech.kontrola")};
  // Each case names a window, one of its boxes and the expected list. names refers to the lists
  // above, which live for the whole loop.
  const struct {
    QWidget* window;
    const char* box;
    const QStringList& names;
  } cases[] = {
      {selection.window(), "ftbTypP", types},
      {selection.window(), "ftbTypU", types},
      {selection.window(), "ftbVyrobce", organisations},
      {selection.window(), "ftbDodavatel", organisations},
      {selection.window(), "ftbServisOrg", locations},
      {&bulk, "ftbVyrobce", organisations},
      {&bulk, "ftbDodavatel", organisations},
      {&bulk, "ftbServisOrg", locations},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window->objectName().toStdString() + " " + c.box);
    auto* box = c.window->findChild<tamb::FTextBox*>(QString::fromLatin1(c.box));
    ASSERT_NE(box, nullptr);
    // A closed list leaves no window active: the user's click activates the box's window
    // (which a window system does in its own time).
    box->window()->activateWindow();
    // setActiveWindow together with qWaitForWindowActive makes the activation happen now, so the
    // click that follows lands in an active window.
    QApplication::setActiveWindow(box->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(box->window()));
    QTest::mouseClick(box->txtInput(), Qt::LeftButton);
    settle();
    // Focus is checked first, so a focus problem is reported as such rather than as a wrong list.
    ASSERT_EQ(QApplication::focusWidget(), box->txtInput());
    // The shot's name joins the window's object name, "-list-" and the box name.
    const QString shot = c.window->objectName() + QStringLiteral("-list-") + QString::fromLatin1(c.box);
    EXPECT_EQ(testenv::listShown(shot).join(QStringLiteral(", ")).toStdString(),
              c.names.join(QStringLiteral(", ")).toStdString());
  }
}
