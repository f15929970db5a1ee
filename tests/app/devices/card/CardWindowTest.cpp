// The device card window: Run's refusals and part flags, loading, saving through the
// window, the lazily loaded tabs, the close question and the card's lock.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include <sqlite3.h>

#include "app/devices/card/DevicePreview.h"
#include "app/devices/list/frmPrehled.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "controls/inputbox/FTextBoxTypes.h"
#include "tests/app/devices/card/CardFixture.h"
#include "tests/controls/grid/RowButtonsCheck.h"
#include "tests/support/BoxList.h"
#include "tests/support/QtPrinters.h"

namespace {

using izorv::card::frmEditE;

class CardWindow : public cardtest::CardWindows {
 protected:
  QString cardLock(long id) {
    return value(QStringLiteral("SELECT Uzivatel FROM S_Lock WHERE Funkce = 'Karta' AND Id = %1").arg(id));
  }
  // Another user whose session lives.
  std::shared_ptr<db::DbConnection> livingEva() {
    auto other = db::DbConnection::open(m_path);
    other->Execute(QStringLiteral("CREATE TABLE \"S_Log_eva\" (x INTEGER)"));
    other->holdTable(QStringLiteral("S_Log_eva"));
    return other;
  }
  tamb::FTextBox* box(const char* name) { return card->form()->box(QString::fromLatin1(name)); }
  // The user clicks a box (and types), a button.
  void typeInto(const char* name, const QString& text) {
    QLineEdit* edit = box(name)->txtInput();
    QTest::mouseClick(edit, Qt::LeftButton);
    cardtest::typeText(edit, text);
  }
  void click(const char* button) {
    QTest::mouseClick(card->form()->button(QString::fromLatin1(button)), Qt::LeftButton);
    settle();
  }
};

// Another child window coming to the front minimises the card; the preview commands then
// take the device list's current device, and the card's own again once it is restored.
TEST_F(CardWindow, AnotherWindowInFrontMinimisesTheCard) {
  w->show();
  QApplication::setActiveWindow(w);
  frmEditE* f = open(0, 1);
  ASSERT_TRUE(f);
  select(2);
  QStringList previews;
  card->preview()->previewWindow = [&previews](long id, const QString&) { previews << QString::number(id); };
  auto* other = new QLineEdit;
  QMdiSubWindow* otherSub = w->AddChild(other);
  otherSub->show();
  settle();
  // The user clicks into the other window.
  other->setFocus(Qt::MouseFocusReason);
  settle();
  EXPECT_TRUE(f->subWindow()->isMinimized());
  card->preview()->mnuPrirad_Click();
  w->mdiArea()->setActiveSubWindow(f->subWindow());
  f->subWindow()->showNormal();
  settle();
  EXPECT_FALSE(f->subWindow()->isMinimized());
  card->preview()->mnuPrirad_Click();
  EXPECT_EQ(previews, (QStringList{"2", "1"}));
  otherSub->close();
}

TEST_F(CardWindow, RunRefusesAndLeavesNoLock) {
  auto eva = livingEva();
  struct Case {
    const char* what;
    const char* setup;  // a statement run before the opening
    bool remote;
    bool view;
    uint8_t novy;
    const char* message;
    const char* title;
  };
  const Case cases[] = {
      {"checked out, central data, view too", "UPDATE Zarizeni SET Zamek='eva' WHERE Id=1", false, true, 0,
       "Záznam má uzamčen uživatel eva. Nelze aktualizovat.", "iZorv"},
      {"remote access, not checked out", "UPDATE Zarizeni SET Zamek=NULL WHERE Id=1", true, false, 0,
       "Záznam musí být uzamčen.", "iZorv"},
      {"no part right",
       "INSERT OR REPLACE INTO Pristupy VALUES ('KartaEvid','jan',0),('KartaPlan','jan',0),"
       "('KartaZapis','jan',0)",
       false, false, 0, "Nemáte přiděleno přístupové právo k úpravám žádné části evidenční karty.", "Řízení přístupu"},
      {"records open by another user", "INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('ZaznUdrzby',1,'eva')", false,
       false, 0, "Funkce je uzamčena - je využívána uživatelem 'eva'", "Řízení přístupu"},
      {"card open by another user", "INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',1,'eva')", false, false, 0,
       "Záznam je uzamčen - je využíván uživatelem 'eva'", "Řízení přístupu"},
      {"new card without the right", "INSERT OR REPLACE INTO Pristupy VALUES ('Admin','boss',1),('NovaKarta','jan',0)",
       false, false, 1, "K funkci nemáte přiděleno přístupové právo.", "Řízení přístupu"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(exec(QStringLiteral("DELETE FROM S_Lock")), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("DELETE FROM Pristupy")), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET Zamek=NULL")), SQLITE_OK);
    ASSERT_EQ(exec(QString::fromUtf8(c.setup)), SQLITE_OK) << c.what;
    list.Run(nullptr, false);
    select(1);
    lInternet = c.remote;
    ui::MsgBoxScript boxes{ui::vbOK};
    card->SetNovyZaznam(c.novy);
    if (c.view) card->SetProhlizeni(true, true, true);
    EXPECT_FALSE(card->Run()) << c.what;
    settle();
    EXPECT_EQ(card->form(), nullptr) << c.what;
    ASSERT_EQ(boxes.boxes().size(), 1) << c.what;
    EXPECT_EQ(boxes.last().prompt, QString::fromUtf8(c.message)) << c.what;
    EXPECT_EQ(boxes.last().title, QString::fromUtf8(c.title)) << c.what;
    EXPECT_EQ(value("SELECT count(*) FROM S_Lock WHERE Uzivatel = 'jan'"), QStringLiteral("0")) << c.what;
    card->SetProhlizeni(false, false, false);
  }
  // In remote access a device that is not checked out can still be viewed.
  lInternet = true;
  card->SetProhlizeni(true, true, true);
  select(1);
  EXPECT_TRUE(card->Run());
}

TEST_F(CardWindow, StaleLocksOfADeadSessionDoNotRefuseTheCard) {
  // Petr's session ended without its exit: no session table holds his rows alive.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('ZaznUdrzby',1,'petr'),"
                                "('Karta',2,'petr')")),
            SQLITE_OK);
  ASSERT_NE(open(0, 1), nullptr);
  EXPECT_EQ(rows("SELECT Funkce, Id, Uzivatel FROM S_Lock ORDER BY Funkce, Id"),
            (QStringList{QStringLiteral("Karta|1|jan"), QStringLiteral("Karta|2|petr")}));
  card->form()->Unload();
  settle();
  ASSERT_NE(open(0, 2), nullptr);
  EXPECT_EQ(cardLock(2), QStringLiteral("jan"));
}

TEST_F(CardWindow, PartFlagsFollowTheRights) {
  setLevel("KartaEvid", 0);
  setLevel("KartaZapis", 0);
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(card->Prohlizeni(1));
  EXPECT_FALSE(card->Prohlizeni(2));
  EXPECT_TRUE(card->Prohlizeni(3));
  EXPECT_EQ(box("ftbVC")->DisplayMode(), tamb::dmVisible);
  EXPECT_EQ(box("ftbServis")->DisplayMode(), tamb::dmChangeable);
  EXPECT_FALSE(f->check(QLatin1Char('S'))->isEnabled());
  clickTab(1);
  EXPECT_TRUE(f->flgPlan()->EnableEdit());
  // The tabs built when first entered follow the flags as well.
  clickTab(2);
  EXPECT_EQ(box("ftbRokVyroby")->DisplayMode(), tamb::dmVisible);
  EXPECT_FALSE(f->flgU()->EnableEdit());
  EXPECT_FALSE(f->text(QStringLiteral("txtDUdaje"))->isEnabled());
  clickTab(3);
  EXPECT_FALSE(f->flgP()->EnableEdit());
  EXPECT_FALSE(f->flgP()->EnableAdd());
  clickTab(0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Aktualizace záznamu"));
  EXPECT_TRUE(f->button(QStringLiteral("cmdOk"))->isEnabled());
  EXPECT_EQ(cardLock(1), QStringLiteral("jan"));
  // Closing releases the lock.
  f->cmdStorno_Click();
  settle();
  EXPECT_EQ(cardLock(1), QStringLiteral("<none>"));
  EXPECT_FALSE(card->Loaded());
  EXPECT_EQ(card->IdZarizeni(), 1);

  // Without the plans' right the plan grid, made when its tab is entered, is read-only.
  setLevel("KartaEvid", 1);
  setLevel("KartaPlan", 0);
  f = open(0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(card->Prohlizeni(2));
  clickTab(1);
  EXPECT_FALSE(f->flgPlan()->EnableEdit());
  EXPECT_FALSE(f->flgPlan()->EnableAdd());
  EXPECT_EQ(box("ftbServis")->DisplayMode(), tamb::dmVisible);
}

// The card's grids of plans, participants and accessories show their row buttons as the card
// allows them: with the card only viewed none acts; with it open for changes rows are added and
// deleted. Before and after a click into each grid a click on a disabled button changes no row.
TEST_F(CardWindow, TheRowButtonsOfTheCardsGridsFollowWhatTheCardAllows) {
  const struct {
    const char* grid;
    int tab;
    tamb::FlgEdit* (frmEditE::*get)() const;
  } grids[] = {
      {"plans", 1, &frmEditE::flgPlan}, {"participants", 2, &frmEditE::flgU}, {"accessories", 3, &frmEditE::flgP}};
  for (const bool viewed : {true, false}) {
    SCOPED_TRACE(viewed ? "viewed" : "open for changes");
    card->SetProhlizeni(viewed, viewed, viewed);
    frmEditE* f = open(0);
    ASSERT_TRUE(f);
    for (const auto& g : grids) {
      SCOPED_TRACE(g.grid);
      clickTab(g.tab);
      ASSERT_NE((f->*g.get)(), nullptr);
      gridtest::expectRowButtons(*(f->*g.get)(), {!viewed, !viewed, false});
    }
    f->cmdStorno_Click();
    settle();
    ASSERT_FALSE(card->Loaded());
  }
}

TEST_F(CardWindow, LoadingShowsTheStoredDevice) {
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  EXPECT_EQ(box("ftbNazev")->Value(), QStringLiteral("EKG"));
  EXPECT_EQ(box("ftbInvCis")->Value(), QStringLiteral("9"));
  EXPECT_EQ(box("ftbPremist")->Value(), QString());  // 0 shows empty
  EXPECT_EQ(box("ftbVyrobce")->Value(), QString());  // 0 shows empty
  EXPECT_EQ(box("ftbDodavatel")->Value(), QStringLiteral("13"));
  EXPECT_EQ(box("ftbDUdrzby")->varValue(), vb::Variant(QDate(2026, 5, 1)));
  EXPECT_EQ(box("ftbTypUdrzby")->Value(), QStringLiteral("Revize"));  // the type's name
  EXPECT_EQ(box("ftbSekce")->Value(), QStringLiteral("Interna"));
  EXPECT_EQ(box("ftbUmisteniText")->Value(), QStringLiteral("Interna"));
  EXPECT_EQ(f->text(QStringLiteral("txtKontakt"))->toPlainText(), QStringLiteral("777 123 456\nservis"));
  QString ticked;
  for (QChar c : QStringLiteral("RTKMPSIN"))
    if (f->check(c)->isChecked()) ticked += c;
  EXPECT_EQ(ticked, QStringLiteral("RKS"));
  EXPECT_FALSE(f->HasChanges());
  // The plan grid is made when its tab is first entered, with the rows read at the opening.
  EXPECT_EQ(f->flgPlan(), nullptr);
  clickTab(1);
  ASSERT_NE(f->flgPlan(), nullptr);
  EXPECT_EQ(f->flgPlan()->Rows(), 2);
  EXPECT_FALSE(f->HasChanges());
  f->cmdStorno_Click();
  settle();

  // Lower-case requirement letters tick nothing.
  f = open(0, 2);
  ASSERT_TRUE(f);
  for (QChar c : QStringLiteral("RTKMPSIN")) EXPECT_FALSE(f->check(c)->isChecked()) << QString(c).toStdString();
}

// A new card filled in as a user does (typed name and warranty, ticked requirements) is
// saved by Uložit and stays open as the device's card; OK then closes it without a question.
TEST_F(CardWindow, NewCardSavesThroughTheWindow) {
  frmEditE* f = open(1);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Nový záznam"));
  typeInto("ftbNazev", QStringLiteral("Infuzní pumpa"));
  typeInto("ftbZaruka", QStringLiteral("12,5"));
  for (char c : {'N', 'S', 'K'}) QTest::mouseClick(f->check(QLatin1Char(c)), Qt::LeftButton);
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  EXPECT_EQ(card->IdZarizeni(), 11);
  EXPECT_EQ(card->NovyZaznam(), 0);
  EXPECT_TRUE(card->Loaded());
  EXPECT_FALSE(f->HasChanges());
  EXPECT_EQ(box("ftbInvCis")->Value(), QStringLiteral("11"));
  EXPECT_EQ(value("SELECT Nazev, Zaruka, Pozadavky, InvCis, Sekce, Premist, DPorizeni FROM Zarizeni WHERE Id = 11"),
            QStringLiteral("Infuzní pumpa|12.5|SKN|11|0|0|<null>"));
  // Tabs 2 and 3 were never opened: their columns stay unset.
  EXPECT_EQ(value("SELECT PC, RokVyroby FROM Zarizeni WHERE Id = 11"), QStringLiteral("<null>|<null>"));
  EXPECT_TRUE(list.ids().contains(QStringLiteral("11")));
  EXPECT_EQ(cardLock(11), QStringLiteral("jan"));
  // Unticking a requirement is a change; OK saves it and closes.
  QTest::mouseClick(f->check(QLatin1Char('K')), Qt::LeftButton);
  EXPECT_TRUE(f->HasChanges());
  {
    ui::MsgBoxScript none;
    click("cmdOk");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  EXPECT_FALSE(card->Loaded());
  EXPECT_EQ(value("SELECT Pozadavky FROM Zarizeni WHERE Id = 11"), QStringLiteral("SN"));
  EXPECT_EQ(cardLock(11), QStringLiteral("<none>"));
}

// Uložit saves also a card without changes: the accessories and participants are numbered
// 1, 2, 3 on every save, and the stored values (a warranty of half a month) stay as they are.
TEST_F(CardWindow, UlozitOnAnUnchangedCardRenumbersAndKeepsTheValues) {
  w->show();
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  clickTab(3);
  ASSERT_TRUE(card->ZapisLoaded());
  ASSERT_FALSE(f->HasChanges());
  const QString before =
      value("SELECT Nazev, Zaruka, TypUdrzby, Sekce, Dodavatel, DUdrzby, PC FROM Zarizeni WHERE Id = 1");
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  EXPECT_EQ(rows(QStringLiteral("SELECT Por, Nazev FROM Prislus WHERE Id = 1 ORDER BY Por")),
            (QStringList{"1|Kabel", "2|Elektrody", "3|Brašna"}));
  EXPECT_EQ(f->flgP()->TextMatrix(3, vb::Variant(QStringLiteral("Por"))).trimmed(), QStringLiteral("3"));
  EXPECT_EQ(value("SELECT Nazev, Zaruka, TypUdrzby, Sekce, Dodavatel, DUdrzby, PC FROM Zarizeni WHERE Id = 1"), before);
  EXPECT_TRUE(card->Loaded());
  EXPECT_FALSE(f->HasChanges());
  // A typed change is saved the same way.
  clickTab(0);
  typeInto("ftbVC", QStringLiteral("SN-1"));
  click("cmdUlozit");
  EXPECT_EQ(value("SELECT VC, Zaruka FROM Zarizeni WHERE Id = 1"), QStringLiteral("SN-1|0.5"));
  EXPECT_FALSE(f->HasChanges());
}

// The number a new card takes is another user's open card: the lock's message and the
// collision are told, the card stays new and open, and Uložit again saves it under the
// next number.
TEST_F(CardWindow, NewCardWhoseNumberAnotherUserHoldsIsACollision) {
  auto eva = livingEva();
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',11,'eva')")), SQLITE_OK);
  frmEditE* f = open(1);
  ASSERT_TRUE(f);
  typeInto("ftbNazev", QStringLiteral("Infuzní pumpa"));
  {
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    click("cmdUlozit");
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Záznam je uzamčen - je využíván uživatelem 'eva'"));
    EXPECT_EQ(boxes.boxes()[1].prompt,
              QStringLiteral("Při ukládání karty došlo ke kolizi s jiným uživatelem. Pokuste se uložit znovu."));
    EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("Řízení přístupu"));
  }
  EXPECT_EQ(card->NovyZaznam(), 1);
  EXPECT_EQ(card->IdZarizeni(), 0);
  EXPECT_EQ(value("SELECT count(*) FROM Zarizeni WHERE Nazev = 'Infuzní pumpa'"), QStringLiteral("0"));
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  EXPECT_EQ(card->IdZarizeni(), 12);
  EXPECT_EQ(value("SELECT Nazev FROM Zarizeni WHERE Id = 12"), QStringLiteral("Infuzní pumpa"));
  EXPECT_EQ(cardLock(11), QStringLiteral("eva"));
}

// Uložit on a new card keeps the card open where it is; the device list gets one row for
// the new device, with the cursor on it, and is not read again (another user's device saved
// meanwhile does not appear).
TEST_F(CardWindow, SavedNewCardStaysOpenAndJoinsTheList) {
  izorv::devices::frmPrehled* real = izorv::devices::InstallDeviceList(*w);
  real->Run(nullptr, false);
  settle();
  ASSERT_EQ(real->Rows(), 3);
  frmEditE* f = open(1);
  ASSERT_TRUE(f);
  ASSERT_FALSE(f->subWindow()->isMinimized());
  typeInto("ftbNazev", QStringLiteral("Infuzní pumpa"));
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (40,'Cizí přístroj',1)")), SQLITE_OK);
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  ASSERT_EQ(card->IdZarizeni(), 11);
  EXPECT_TRUE(card->Loaded());
  EXPECT_FALSE(f->subWindow()->isMinimized());
  EXPECT_EQ(w->mdiArea()->activeSubWindow(), f->subWindow());
  EXPECT_EQ(real->Rows(), 4);
  EXPECT_EQ(real->Field(QStringLiteral("Id")).toLong(), 11);
  tamb::FlgEdit* grid = real->flgE();
  EXPECT_EQ(grid->TextMatrix(grid->Row(), vb::Variant(QStringLiteral("Nazev"))).trimmed(),
            QStringLiteral("Infuzní pumpa"));
  EXPECT_EQ(grid->TextMatrix(grid->Row(), vb::Variant(QStringLiteral("InvCis"))).trimmed(), QStringLiteral("11"));
  // The main window as the user sees it then (IZORV_SHOTS names a folder).
  if (const QString shots = qEnvironmentVariable("IZORV_SHOTS"); !shots.isEmpty())
    w->grab().save(shots + QStringLiteral("/card-new-saved.png"));
}

// A letter typed on the device list opens the current device's card; the letter itself is
// not typed into it. The card arrives as one opened from the menu does: the name box has the
// focus with the whole name selected. Ok and Storno leave the device's name as it was.
TEST_F(CardWindow, ACardOpenedByAKeyOnTheListArrivesAsFromTheMenu) {
  izorv::devices::frmPrehled* real = izorv::devices::InstallDeviceList(*w);
  real->Run(nullptr, false);
  w->show();
  QApplication::setActiveWindow(w);
  settle();
  tamb::FlgEdit* grid = real->flgE();
  int monitor = 0;
  for (int r = 1; r <= grid->Rows(); ++r)
    if (grid->TextMatrix(r, vb::Variant(QStringLiteral("Nazev"))).trimmed() == QStringLiteral("Monitor")) monitor = r;
  ASSERT_GT(monitor, 0);
  const auto clickMonitor = [&] {
    tamb::FlexGrid* view = grid->flg();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(monitor - 1, 1)).center());
    settle();
    ASSERT_EQ(real->Field(QStringLiteral("Id")).toLong(), 2);
  };
  const auto byKey = [&] {
    clickMonitor();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    settle();
  };
  const auto byMenu = [&] {
    clickMonitor();
    QMenuBar* bar = w->menuBar();
    QMenu* evidence = w->Menu(QStringLiteral("mnuEvidence"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(evidence->menuAction()).center());
    settle();
    ASSERT_EQ(QApplication::activePopupWidget(), evidence);
    QTest::mouseClick(evidence, Qt::LeftButton, {},
                      evidence->actionGeometry(w->MenuItem(QStringLiteral("mnuUpravit"))).center());
    settle();
  };
  const struct {
    const char* what;
    std::function<void()> open;
    const char* close;
  } cases[] = {{"a key, Ok", byKey, "cmdOk"}, {"a key, Storno", byKey, "cmdStorno"}, {"the menu", byMenu, "cmdOk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    ASSERT_TRUE(card->Loaded());
    QLineEdit* name = box("ftbNazev")->txtInput();
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(name->text(), QStringLiteral("Monitor"));
    EXPECT_EQ(name->selectedText(), QStringLiteral("Monitor"));
    if (const QString shots = qEnvironmentVariable("IZORV_SHOTS"); !shots.isEmpty())
      w->grab().save(shots + QStringLiteral("/card-opened-by-") +
                     QString::fromUtf8(c.what).section(u',', 0, 0).replace(u' ', u'-') + QStringLiteral(".png"));
    ui::MsgBoxScript none;
    click(c.close);
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
    EXPECT_FALSE(card->Loaded());
    EXPECT_EQ(value("SELECT Nazev FROM Zarizeni WHERE Id = 2"), QStringLiteral("Monitor"));
  }
}

TEST_F(CardWindow, CopyTakesPlansAndLeavesTheSource) {
  frmEditE* f = open(2);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->HasChanges());  // a copy counts as changed at once
  EXPECT_EQ(box("ftbInvCis")->Value(), QStringLiteral("9"));
  // The plan tab is never entered: the copied plans are saved all the same.
  EXPECT_EQ(f->flgPlan(), nullptr);
  ASSERT_TRUE(f->Zapis());
  EXPECT_EQ(card->IdZarizeni(), 11);
  EXPECT_EQ(rows(QStringLiteral("SELECT Id_z, Typ, DPlan FROM Plany ORDER BY Id_z, Typ")),
            (QStringList{"1|K|2026-09-01", "1|R|2026-05-01", "11|K|2026-09-01", "11|R|2026-05-01"}));
  EXPECT_EQ(value("SELECT Nazev, InvCis, Dodavatel, Zaruka FROM Zarizeni WHERE Id = 11"),
            QStringLiteral("EKG|11|13|0.5"));
  EXPECT_EQ(value("SELECT InvCis FROM Zarizeni WHERE Id = 1"), QStringLiteral("9"));
  // Participants and accessories are copied only when their tabs were opened.
  EXPECT_EQ(value("SELECT count(*) FROM Prislus WHERE Id = 11"), QStringLiteral("0"));
  EXPECT_FALSE(f->HasChanges());
  // The plan tab then shows the new device's saved plans.
  clickTab(1);
  ASSERT_NE(f->flgPlan(), nullptr);
  EXPECT_EQ(f->flgPlan()->Rows(), 2);
  EXPECT_FALSE(f->HasChanges());
}

// A copy whose handover tab is entered copies the accessories as well, read with that tab:
// they are saved though their own tab is never entered, and that tab then shows them.
TEST_F(CardWindow, CopyWithTheHandoverTabSavesTheAccessoriesNeverShown) {
  frmEditE* f = open(2);
  ASSERT_TRUE(f);
  clickTab(2);
  ASSERT_TRUE(card->ZapisLoaded());
  EXPECT_EQ(f->flgP(), nullptr);
  EXPECT_EQ(f->flgU()->Rows(), 1);
  EXPECT_TRUE(f->HasChanges());
  ASSERT_TRUE(f->Zapis());
  EXPECT_EQ(card->IdZarizeni(), 11);
  EXPECT_EQ(rows(QStringLiteral("SELECT Por, Nazev FROM Prislus WHERE Id = 11 ORDER BY Por")),
            (QStringList{"1|Kabel", "2|Elektrody", "3|Brašna"}));
  EXPECT_EQ(value("SELECT count(*) FROM Prejali WHERE Id = 11"), QStringLiteral("1"));
  EXPECT_FALSE(f->HasChanges());
  clickTab(3);
  ASSERT_NE(f->flgP(), nullptr);
  EXPECT_EQ(f->flgP()->Rows(), 3);
  EXPECT_EQ(f->flgP()->TextMatrix(3, vb::Variant(QStringLiteral("Nazev"))).trimmed(), QStringLiteral("Brašna"));
  EXPECT_FALSE(f->HasChanges());
}

// A copy whose plan tab is entered shows the source's plans as new rows and saves them.
TEST_F(CardWindow, CopyShowsThePlansAsNewRows) {
  frmEditE* f = open(2);
  ASSERT_TRUE(f);
  clickTab(1);
  ASSERT_NE(f->flgPlan(), nullptr);
  EXPECT_EQ(f->flgPlan()->Rows(), 2);
  EXPECT_TRUE(f->HasChanges());
  clickTab(0);
  ASSERT_TRUE(f->Zapis());
  EXPECT_EQ(rows(QStringLiteral("SELECT Id_z, Typ FROM Plany WHERE Id_z = 11 ORDER BY Typ")),
            (QStringList{"11|K", "11|R"}));
  EXPECT_FALSE(f->HasChanges());
}

// Without stored widths the columns of each tab's grid fill the grid when the tab is shown
// (the last column takes the rest), and no more than that.
TEST_F(CardWindow, TheGridsAreFilledWhenTheirTabIsShown) {
  w->show();
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  for (const auto& [tab, gridOf] :
       {std::pair{1, &frmEditE::flgPlan}, std::pair{3, &frmEditE::flgP}, std::pair{2, &frmEditE::flgU}}) {
    SCOPED_TRACE(tab);
    clickTab(tab);
    tamb::FlgEdit* grid = (f->*gridOf)();
    ASSERT_NE(grid, nullptr);
    int32_t used = 0;
    int visible = 0;
    for (int i = 0; i < grid->Cols(); ++i)
      if (grid->FlgColumns()[i]->Visible()) {
        used += grid->FlgColumns()[i]->PixelWidth();
        ++visible;
      }
    const int32_t room = grid->flg()->viewport()->width() * 15;
    EXPECT_LE(used, room);
    EXPECT_GE(used, room - (visible + 3) * 15);
  }
}

// The card is laid out before it is first painted: opening it and entering a tab for the
// first time paint it once each, not once as the showing left it and once more laid out.
TEST_F(CardWindow, TheCardIsPaintedOnceWhenOpenedAndWhenATabIsFirstBuilt) {
  struct TabPaints : QObject {
    int count = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("SSTab")) ++count;
      return false;
    }
  } paints;
  qApp->installEventFilter(&paints);
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  EXPECT_EQ(paints.count, 1);
  for (const int tab : {2, 1}) {
    SCOPED_TRACE(tab);
    paints.count = 0;
    clickTab(tab);
    EXPECT_EQ(paints.count, 1);
  }
  qApp->removeEventFilter(&paints);
}

TEST_F(CardWindow, HandoverTabsLoadOnceWhenFirstEntered) {
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  EXPECT_FALSE(card->ZapisLoaded());
  // Neither built nor read before one of the tabs is entered.
  EXPECT_EQ(f->flgP(), nullptr);
  EXPECT_EQ(f->flgU(), nullptr);
  EXPECT_EQ(f->box(QStringLiteral("ftbRokVyroby")), nullptr);
  f->SSTab()->setCurrentIndex(3);
  settle();
  ASSERT_TRUE(card->ZapisLoaded());
  const auto accessories = f->flgP()->Recordset();
  EXPECT_EQ(f->flgP()->Rows(), 3);
  EXPECT_EQ(f->flgU()->Rows(), 1);
  EXPECT_EQ(box("ftbZemeNazev")->Value(), QStringLiteral("Česko"));
  EXPECT_EQ(box("ftbRokVyroby")->Value(), QStringLiteral("2004"));
  EXPECT_EQ(box("ftbPC")->Value(), QString());  // 0 shows empty
  EXPECT_FALSE(f->HasChanges());
  f->SSTab()->setCurrentIndex(2);
  f->SSTab()->setCurrentIndex(0);
  f->SSTab()->setCurrentIndex(3);
  EXPECT_EQ(f->flgP()->Recordset(), accessories);

  // A year out of range is refused and nothing is written.
  box("ftbRokVyroby")->setValue(QStringLiteral("1850"));
  box("ftbZeme")->setChanged(true);
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    EXPECT_FALSE(f->Zapis());
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Rok výroby musí spadat do intervalu 1900 - 2026"));
  }
  EXPECT_EQ(value("SELECT RokVyroby FROM Zarizeni WHERE Id = 1"), QStringLiteral("2004"));
  // A fixed year saves, with the accessories renumbered.
  box("ftbRokVyroby")->setValue(QStringLiteral("2005"));
  ASSERT_TRUE(f->Zapis());
  EXPECT_EQ(value("SELECT RokVyroby, Zeme, PC FROM Zarizeni WHERE Id = 1"), QStringLiteral("2005|203|0"));
  EXPECT_EQ(rows(QStringLiteral("SELECT Por, Nazev FROM Prislus WHERE Id = 1 ORDER BY Por")),
            (QStringList{"1|Kabel", "2|Elektrody", "3|Brašna"}));
}

TEST_F(CardWindow, ListCheckRunsOnEverySave) {
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  // Free text in a code-list box would otherwise be stored as a wrong number.
  box("ftbDodavatel")->setValue(QStringLiteral("3M Servis"));
  box("ftbNazev")->setChanged(true);
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  EXPECT_FALSE(card->Zapis());
  EXPECT_EQ(value("SELECT Dodavatel FROM Zarizeni WHERE Id = 1"), QStringLiteral("13"));
}

TEST_F(CardWindow, StornoAsksAboutChangesAndCancelKeepsTheCard) {
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  box("ftbVC")->setValue(QStringLiteral("X"));
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    f->cmdStorno_Click();
    settle();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Opravdu ukončit bez uložení provedených změn ?"));
  }
  ASSERT_TRUE(card->Loaded());
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    f->cmdStorno_Click();
    settle();
  }
  EXPECT_FALSE(card->Loaded());
  EXPECT_EQ(value("SELECT VC FROM Zarizeni WHERE Id = 1"), QStringLiteral("<null>"));
  EXPECT_EQ(cardLock(1), QStringLiteral("<none>"));
}

TEST_F(CardWindow, NextMaintenanceComesFromThePlansAndKeepsItsCode) {
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  box("ftbDUdrzby")->setVarValue(vb::Variant::Null());
  box("ftbTypUdrzby")->setValue(QString());
  f->UpdateNextMaintenance();
  EXPECT_EQ(box("ftbDUdrzby")->varValue(), vb::Variant(QDate(2026, 5, 1)));
  EXPECT_EQ(box("ftbTypUdrzby")->Value(), QStringLiteral("Revize"));
  EXPECT_EQ(f->TypUdrzbyKod(), QStringLiteral("R"));
}

}  // namespace

namespace {

// A code list in pick mode whose user adds a row and picks it.
struct PickedOrganisation : IPickWindow {
  bool hideMode = false;
  bool unloaded = false;
  int runs = 0;
  long chosen = 14;
  QString organisation;  // the service organisation a contact was asked for
  void SetNovyZaznam(bool) override {}
  void SetHideMode(bool v) override { hideMode = v; }
  void SetRsOrg(std::shared_ptr<db::Recordset> rs) override {
    organisation = rs->field(QStringLiteral("Nazev")).Value().toString();
  }
  bool Run() override {
    ++runs;
    return true;
  }
  bool Canceled() const override { return false; }
  long Rows() const override { return 1; }
  vb::Variant Field(const QString&) override { return vb::Variant(int32_t(chosen)); }
  void Unload() override { unloaded = true; }
};

TEST_F(CardWindow, NewItemOfACodeListIsPickedIntoTheBox) {
  PickedOrganisation pick;
  Neighbours::setPickWindow(PickWindow::frmCisOrg, &pick);
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(box("ftbVyrobce")->ListAddNewItem());  // everybody is administrator here
  QString item;
  emit box("ftbVyrobce")->ListNewItem(&item);
  EXPECT_TRUE(pick.hideMode);
  EXPECT_TRUE(pick.unloaded);
  EXPECT_EQ(box("ftbVyrobce")->Value(), QStringLiteral("14"));
  EXPECT_EQ(f->text(QStringLiteral("txtAdrVyr"))->toPlainText(), QStringLiteral("Dlouhá 1\n\nPraha"));
  EXPECT_TRUE(f->HasChanges());
  // The code lists refresh the country box only once its tab is loaded.
  EXPECT_EQ(card->CodeListBox(QStringLiteral("ftbZeme")), nullptr);
  EXPECT_EQ(card->CodeListBox(QStringLiteral("ftbVyrobce")), box("ftbVyrobce"));
}

// A new contact is picked for the card's service organisation; without an organisation the
// pick window does not open.
TEST_F(CardWindow, NewContactIsPickedForTheServiceOrganisation) {
  PickedOrganisation pick;
  pick.chosen = 8;
  Neighbours::setPickWindow(PickWindow::frmCisSKont, &pick);
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO C_SKontakty(Id,Id_SOrgan,Jmeno) VALUES (8,5,'Svoboda')")), SQLITE_OK);
  QString item;
  emit box("ftbKontakt")->ListNewItem(&item);
  EXPECT_EQ(pick.runs, 1);
  EXPECT_EQ(pick.organisation, value(QStringLiteral("SELECT Nazev FROM C_SOrgan WHERE Id = 5")));
  EXPECT_TRUE(pick.unloaded);
  EXPECT_EQ(box("ftbKontakt")->Value(), QStringLiteral("8"));
  EXPECT_EQ(box("ftbKontakt")->txtInput()->text(), QStringLiteral("Svoboda"));
  EXPECT_TRUE(f->HasChanges());
}

// The service organisation was deleted meanwhile (by another user): the user chooses the
// new-item row of the contact list and is told that there is no valid organisation; no pick
// window opens.
TEST_F(CardWindow, NewContactWithoutAValidOrganisationIsRefusedWithAMessage) {
  w->show();
  PickedOrganisation pick;
  Neighbours::setPickWindow(PickWindow::frmCisSKont, &pick);
  frmEditE* f = open(0);
  ASSERT_TRUE(f);
  ASSERT_TRUE(box("ftbKontakt")->ListAddNewItem());
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM C_SOrgan WHERE Id = 5")), SQLITE_OK);
  sound.clear();
  ui::MsgBoxScript boxes{ui::vbOK};
  bool listShown = false;
  int shown = 0;
  int waits = 0;
  std::function<void()> answer = [&] {
    tamb::FTextBoxListWindow* list = box("ftbKontakt")->listWindow();
    if (!list || !list->isVisible()) {
      if (++waits < 20) QTimer::singleShot(0, answer);
      return;
    }
    listShown = true;
    if (++shown == 1) {
      // Up to the first row, the new-item row, and Enter: the list opens again afterwards.
      for (int i = 0; i < 3; ++i) QTest::keyClick(list->lstList(), Qt::Key_Up);
      QTest::keyClick(list->lstList(), Qt::Key_Return);
      QTimer::singleShot(0, answer);
    } else {
      QTest::keyClick(list->lstList(), Qt::Key_Escape);
    }
  };
  QTimer::singleShot(0, answer);
  QTest::mouseClick(box("ftbKontakt")->cmdList(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(listShown);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Není navedena platná servisní organizace."));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Nový kontakt"));
  EXPECT_EQ(pick.runs, 0);
  EXPECT_EQ(sound.events(), QList<SoundRecorder::Event>{SoundRecorder::beepEvent()});
}

}  // namespace

namespace {

// A card whose every box holds realistic data (Czech text, prices in millions, dates, a
// department and a safety class since removed from their code lists) opens without a
// message: the removed codes are shown as stored, and the save refuses them.
TEST_F(CardWindow, FilledCardOpensWithoutAMessage) {
  ASSERT_EQ(exec(QString::fromUtf8("INSERT INTO C_Trida(Trida,Nazev) VALUES ('IIb','Třída IIb')")), SQLITE_OK);
  ASSERT_EQ(exec(QString::fromUtf8(
                "UPDATE Zarizeni SET Nazev='Počítačový tomograf', Typ='Spirála 64 – ŘEZ', VC='SN 12345/ŘŽ', "
                "Kateg='1234', Skupina='IIb', Trida='IIa', Premist=2, Zaruka=24, Vyrobce=12, Dodavatel=13, "
                "ServisOrg=5, ServisKon=7, InvCis='9', DPorizeni='2019-03-15', DZprovozneni='2019-04-01', "
                "DExspir='2031-12-31', DVyrazeni='2030-06-30', DUdrzby='2026-05-01', TypUdrzby='R', "
                "JmNapeti=400, JmVykon=3500, Umisteni='CH', Pozadavky='SRTKIPNM', "
                "Poznamka='Servis jen po dohodě s primářem; klíč u staniční sestry.', "
                "RokVyroby='2018', Zeme=203, JKV='514 123', PC=24850000.5, Opravky=12425000.25, "
                "CenaMontaz=1250000, CenaZv=980000.75, CenaCelkem=27080001.5, DZarazeni='2019-04-15', "
                "Odpis='2', Ucet='022100', EvZapis='EZ-2019/15', Faktura='2019015, 2019016', HS='SM/2019/07', "
                "UcDoklad='FA2019/07', DPrevzeti='2019-04-01', Prevzal='Jiří Šťastný', "
                "PrevFunkce='vrchní sestra', Vyjadreni='Bez výhrad.', DUdaje='Záruka prodloužena o rok.' "
                "WHERE Id=1")),
            SQLITE_OK);
  list.Run(nullptr, false);
  frmEditE* f = nullptr;
  {
    ui::MsgBoxScript none;
    f = open(0, 1);
    ASSERT_TRUE(f);
    clickTab(2);
    ASSERT_EQ(f->SSTab()->currentIndex(), 2);
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  EXPECT_EQ(box("ftbUmisteni")->txtInput()->text(), QStringLiteral("CH"));
  EXPECT_EQ(box("ftbTrida")->txtInput()->text(), QStringLiteral("IIa"));
  EXPECT_EQ(box("ftbPC")->txtInput()->text(), QStringLiteral("24 850 000,50"));
  EXPECT_EQ(box("ftbCenaCelkem")->txtInput()->text(), QStringLiteral("27 080 001,50"));
  EXPECT_EQ(box("ftbDPrevzeti")->txtInput()->text(), QStringLiteral("01.04.2019"));
  EXPECT_EQ(box("ftbPrevzal")->txtInput()->text(), QString::fromUtf8("Jiří Šťastný"));
  EXPECT_FALSE(f->HasChanges());
  // The save takes only listed codes.
  ui::MsgBoxScript refusal{ui::vbOK};
  click("cmdUlozit");
  ASSERT_EQ(refusal.boxes().size(), 1);
  EXPECT_EQ(refusal.last().prompt, QString::fromUtf8("Údaj není obsažen v seznamu povolených hodnot."));
  EXPECT_EQ(value("SELECT Trida, Umisteni FROM Zarizeni WHERE Id = 1"), QStringLiteral("IIa|CH"));
}

}  // namespace

namespace {

// The user picks a device type from the name box's list of a new card: the box shows and
// stores the type's name (its hidden first column is the type's number), the type's fields
// are filled, and the saved device bears the name.
TEST_F(CardWindow, PickingADeviceTypeGivesTheNameNotTheTypesNumber) {
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO C_Zarizeni(Id,Nazev,Typ,Skupina,CProduktu,JmNapeti,JmVykon,Trida) "
                                "VALUES (1,'Defibrilátor','LP 20','A1','X9',230,100,''),"
                                "(2,'Analyzátor krve','AK 3','B2','Y1',230,50,'')")),
            SQLITE_OK);
  w->show();
  ASSERT_TRUE(open(1));
  bool listShown = false;
  int waits = 0;
  std::function<void()> pick = [&] {
    tamb::FTextBoxListWindow* list = box("ftbNazev")->listWindow();
    if (!list || !list->isVisible()) {
      if (++waits < 20) QTimer::singleShot(0, pick);
      return;
    }
    listShown = true;
    // The rows are in the order of the names: the second one is the defibrillator.
    QTest::keyClick(list->lstList(), Qt::Key_Down);
    QTest::keyClick(list->lstList(), Qt::Key_Return);
  };
  QTimer::singleShot(0, pick);
  QTest::mouseClick(box("ftbNazev")->cmdList(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(listShown);
  EXPECT_EQ(box("ftbNazev")->txtInput()->text(), QStringLiteral("Defibrilátor"));
  EXPECT_EQ(box("ftbNazev")->Value(), QStringLiteral("Defibrilátor"));
  EXPECT_EQ(box("ftbTyp")->Value(), QStringLiteral("LP 20"));
  EXPECT_EQ(box("ftbSkupina")->Value(), QStringLiteral("A1"));
  {
    ui::MsgBoxScript none;
    click("cmdUlozit");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.last().prompt.toStdString();
  }
  EXPECT_EQ(value("SELECT Nazev, Typ, Skupina FROM Zarizeni WHERE Id = 11"), QStringLiteral("Defibrilátor|LP 20|A1"));
  // The card opened again shows the stored name.
  click("cmdOk");
  ASSERT_TRUE(open(0, 11));
  EXPECT_EQ(box("ftbNazev")->txtInput()->text(), QStringLiteral("Defibrilátor"));
}

}  // namespace

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The card's lists of device types, relocatability, organisations, contacts and service
// types are in Czech order, as the reports sort: Č after C, Ch after H, Š after S, capitals
// and small letters together.
TEST_F(CardWindow, TheCardsListsAreInCzechOrder) {
  const char* const sql[] = {
      "INSERT INTO C_SOrgan(Id,Nazev) VALUES (20,'Šrouby'),(21,'Čistírna'),(22,'Zeta'),(23,'chemie'),(24,'Hala')",
      "INSERT INTO C_SKontakty(Id,Id_SOrgan,Jmeno) VALUES (20,5,'Čermák'),(21,5,'Zelený'),(22,5,'adámek'),"
      "(23,5,'Chmel'),(24,5,'Hora'),(25,20,'Šťastná'),(26,20,'Svoboda'),(27,20,'čáp'),(28,20,'Cibulka')",
      "INSERT INTO C_Organ(Id,Nazev) VALUES (20,'Šrouby'),(21,'Čistírna'),(22,'Zeta'),(23,'chemie'),(24,'Hala')",
      "INSERT INTO C_Servisy(Kod,Nazev) VALUES ('C','Čištění'),('CH','Chlazení'),('SK','Školení'),('H','hlídka')",
      "INSERT INTO C_Zarizeni(Id,Nazev,Trida) VALUES (1,'Šicí stroj','I'),(2,'Čerpadlo','I'),(3,'Zvlhčovač','I'),"
      "(4,'chladnička','I'),(5,'Hadice','I'),(6,'Centrifuga','I')",
      "INSERT INTO C_Premist(Kod,Nazev) VALUES (3,'Částečně přenosné'),(4,'Zabudované'),(5,'Šroubované'),"
      "(6,'Hybridní'),(7,'chráněné')",
  };
  for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
  w->show();
  QApplication::setActiveWindow(w);
  frmEditE* f = open(0, 1);
  ASSERT_TRUE(f);
  const QStringList organisations = {u("Čistírna"), u("Dodavatel s.r.o."), u("Hala"),   u("chemie"),
                                     u("Medika"),   u("Přístroje a.s."),   u("Šrouby"), u("Zeta")};
  // A closed list leaves no window active: the user's click activates the card's again.
  const auto activate = [this] {
    QApplication::setActiveWindow(w);
    settle();
  };
  const auto inBox = [this, activate](int tab, const char* name) {
    return [this, activate, tab, name] {
      activate();
      clickTab(tab);
      QTest::mouseClick(box(name)->txtInput(), Qt::LeftButton);
      settle();
      ASSERT_EQ(QApplication::focusWidget(), box(name)->txtInput()) << name;
    };
  };
  struct Case {
    const char* what;
    std::function<void()> focus;
    QStringList names;
  };
  const QList<Case> cases = {
      {"device types",
       inBox(0, "ftbNazev"),
       {u("Centrifuga"), u("Čerpadlo"), u("Hadice"), u("chladnička"), u("Šicí stroj"), u("Zvlhčovač")}},
      {"relocatability",
       inBox(0, "ftbPremist"),
       {u("Částečně přenosné"), u("Hybridní"), u("chráněné"), u("Přenosné"), u("Stacionární"), u("Šroubované"),
        u("Zabudované")}},
      {"service organisations",
       inBox(0, "ftbServis"),
       {u("Čistírna"), u("Hala"), u("chemie"), u("Nemocnice"), u("Šrouby"), u("Zeta")}},
      {"contacts of the card's organisation",
       inBox(0, "ftbKontakt"),
       {u("adámek"), u("Čermák"), u("Hora"), u("Chmel"), u("Novák"), u("Zelený")}},
      {"contacts of another organisation chosen",
       [&] {
         inBox(0, "ftbServis")();
         testenv::chooseFromList(u("Šrouby"));
         inBox(0, "ftbKontakt")();
       },
       {u("Cibulka"), u("čáp"), u("Svoboda"), u("Šťastná")}},
      {"manufacturers", inBox(1, "ftbVyrobce"), organisations},
      {"suppliers", inBox(1, "ftbDodavatel"), organisations},
      {"plan types",
       [this, f, activate] {
         activate();
         clickTab(1);
         tamb::FlgEdit* g = f->flgPlan();
         ASSERT_NE(g, nullptr);
         const int col = g->FlgColumns()(QStringLiteral("Typ"))->ColumnIndex();
         QTest::mouseClick(g->flg()->viewport(), Qt::LeftButton, {},
                           g->flg()->visualRect(g->flg()->model()->index(0, col)).center());
         settle();
         testenv::press(Qt::Key_Return);
       },
       {u("Čištění"), u("hlídka"), u("Chlazení"), u("Instruktáž"), u("Kalibrace"), u("Měření"), u("Oprava"),
        u("Prohlídka"), u("Revize"), u("Školení"), u("Tech.kontrola")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.focus();
    const QString shot = QStringLiteral("card-list-") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), '-');
    EXPECT_EQ(testenv::listShown(shot).join(QStringLiteral(", ")).toStdString(),
              c.names.join(QStringLiteral(", ")).toStdString());
  }
}

}  // namespace
