// The code-list windows on the grid: opening editable and read-only, the closing question,
// the stored widths, pick mode as the device card uses it, and the main window's commands.
#include "tests/app/codelists/CodeListFixture.h"

#include "app/codelists/CodeLists.h"
#include "app/codelists/frmCisOrganizace.h"
#include "app/codelists/frmCodeList.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

using namespace cltest;

namespace {

// The open window of that name (a modal code list waits in its own loop).
frmCodeList* shown(const char* name) {
  // Only visible top-level widgets count, so a hidden window with the same name is passed over.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String(name)) return qobject_cast<frmCodeList*>(w);
  // The result is nullptr when no visible window has that name, and also when the named widget is
  // not a frmCodeList.
  return nullptr;
}

// Runs the steps once the window is up; a window left open afterwards is closed by Storno.
void whileOpen(const char* name, std::function<void(frmCodeList&)> steps) {
  // A zero-delay timer fires as soon as an event loop runs, and here that is the loop the window's
  // Run enters. The steps therefore see the window already shown. They run once only, and if the
  // window is not up at that moment the assertion fails.
  QTimer::singleShot(0, [name, steps] {
    frmCodeList* w = shown(name);
    // An ASSERT inside the lambda returns only from the lambda, so on failure the steps are
    // skipped.
    ASSERT_NE(w, nullptr) << name << " is not shown";
    steps(*w);
  });
}

// Types a row into the grid as the user does: a new row, its cells, the row saved.
void addRow(tamb::FlgEdit& g, const QList<std::pair<const char*, vb::Variant>>& cells) {
  // AddRow must succeed first; the values then go into the row the grid made current, looked up by
  // column name.
  ASSERT_TRUE(g.AddRow());
  for (const auto& [col, value] : cells) g.setValueMatrix(g.Row(), vb::Variant(col), value);
}

// SetUp calls liveAsAnna, and the locks and stored widths checked below carry the user name anna.
class WindowsTest : public CodeListTest {
 protected:
  void SetUp() override {
    CodeListTest::SetUp();
    liveAsAnna();
  }
  // Each lock is one "Funkce|Id|Uzivatel" row, sorted by function, with <null> for a lock on no
  // record, as in "CisKodPre|<null>|anna".
  QStringList locks() { return rows("SELECT Funkce, Id, Uzivatel FROM S_Lock ORDER BY Funkce"); }
  // These are the column numbers that have a stored width under the grid identifier, for example
  // {"0","1"} for a two-column grid.
  QStringList widths(const char* grid) {
    return rows(QStringLiteral("SELECT Sloupec FROM S_Sirky WHERE GridId = '%1' ORDER BY Sloupec").arg(grid));
  }
};

TEST_F(WindowsTest, AnEditableListHoldsItsLockAndSavesWithOk) {
  sql("INSERT INTO C_Premist VALUES(3,'Lůžko')");
  frmCodeList w(ListId::Premist);
  whileOpen("frmCisPremist", [this](frmCodeList& w) {
    EXPECT_EQ(w.windowTitle(), u("Číselník kódů přemístitelnosti"));
    // The lock is held by anna for as long as the editable window stays open, and it names no
    // record.
    EXPECT_EQ(locks(), QStringList{"CisKodPre|<null>|anna"});
    tamb::FlgEdit& g = *w.grid();
    EXPECT_EQ(g.objectName(), "flg");
    EXPECT_EQ(g.EditId(), "CisPremist");
    ASSERT_EQ(g.FlgColumns().Count(), 2);
    EXPECT_EQ(g.FlgColumns()[0]->Title(), u("Kód"));
    EXPECT_FALSE(g.FlgColumns()[0]->EmptyEnable());
    EXPECT_EQ(g.FlgColumns()[1]->Title(), u("Název"));
    EXPECT_TRUE(g.EnableEdit());
    EXPECT_TRUE(w.cmdOk()->isEnabled());
    // The single row is the C_Premist record inserted above.
    EXPECT_EQ(g.Rows(), 1);
    addRow(g, {{"Kod", vb::Variant(int32_t(4))}, {"Nazev", vb::Variant("Přenosné")}});
    w.cmdOk()->click();
  });
  EXPECT_TRUE(w.Run());
  EXPECT_EQ(rows("SELECT Kod, Nazev FROM C_Premist ORDER BY Kod"), (QStringList{u("3|Lůžko"), u("4|Přenosné")}));
  EXPECT_TRUE(locks().isEmpty());
  // A window closed by OK stores no widths; the Storno test below shows the widths being stored.
  EXPECT_TRUE(widths("CisPremist").isEmpty());  // closed by its save: no widths stored
}

TEST_F(WindowsTest, StornoAsksBeforePendingChangesAreLostAndStoresTheWidths) {
  frmCodeList w(ListId::Oddeleni);
  // The scripted answers are used in order: Cancel for the first question, OK for the second.
  ui::MsgBoxScript boxes{ui::vbCancel, ui::vbOK};
  whileOpen("frmCisOddeleni", [&](frmCodeList& w) {
    addRow(*w.grid(), {{"Kod", vb::Variant("NE")}, {"Nazev", vb::Variant("Neurologie")}});
    // UpdateRow commits the typed row, so the list holds unsaved changes and Storno asks about
    // them.
    ASSERT_TRUE(w.grid()->UpdateRow());
    w.cmdStorno()->click();  // Cancel: the window stays
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, u("Opravdu ukončit bez uložení provedených změn ?"));
    EXPECT_EQ(boxes.last().title, u("Číselník oddělení umístění"));
    EXPECT_EQ(boxes.last().icon, ui::vbQuestion);
    // The widths are stored by the first Storno even though Cancel keeps the window open; this
    // list's grid identifier is CisNS.
    EXPECT_EQ(widths("CisNS"), (QStringList{"0", "1"}));
    w.cmdStorno()->click();  // OK: gone, nothing saved
  });
  EXPECT_TRUE(w.Run());
  EXPECT_EQ(boxes.boxes().size(), 2);
  // The second Storno was answered OK, so the new department row is discarded and C_SOddeleni
  // stays empty.
  EXPECT_TRUE(rows("SELECT * FROM C_SOddeleni").isEmpty());
  EXPECT_TRUE(locks().isEmpty());
}

TEST_F(WindowsTest, AViewerSeesTheListWithoutLockOrQuestion) {
  // Access value 1 under key CisTrZar opens the class list for anna as a viewer: no editing, no
  // OK, no lock.
  sql(QStringList{"INSERT INTO C_Trida(Trida,Nazev) VALUES('I','Třída I')",
                  "INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES('CisTrZar','anna',1)"});
  frmCodeList w(ListId::Trida);
  ui::MsgBoxScript noBoxes;
  whileOpen("frmCisTrida", [this](frmCodeList& w) {
    EXPECT_FALSE(w.grid()->EnableEdit());
    EXPECT_FALSE(w.cmdOk()->isEnabled());
    EXPECT_TRUE(locks().isEmpty());
    EXPECT_EQ(w.grid()->FlgColumns().Count(), 8);
    EXPECT_EQ(w.grid()->FlgColumns()[7]->Title(), u("Unik.proud-příložná část(mA)"));
    // Marking the grid unsaved would make an editor's Storno ask; a viewer's Storno still closes
    // without a box.
    w.grid()->setSaved(false);  // nothing a viewer does is asked about
    w.cmdStorno()->click();
  });
  EXPECT_TRUE(w.Run());
  EXPECT_TRUE(noBoxes.boxes().isEmpty());
}

// Without stored widths the columns fill the grid's width and no more (no horizontal scroll);
// stored widths are kept as they are.
TEST_F(WindowsTest, ColumnsFillTheGridUnlessWidthsAreStored) {
  const std::pair<ListId, const char*> windows[] = {{ListId::Zarizeni, "frmCisZarizeni"},
                                                    {ListId::Premist, "frmCisPremist"}};
  for (const auto& [id, name] : windows) {
    frmCodeList w(id);
    whileOpen(name, [name = name](frmCodeList& w) {
      tamb::FlgEdit& g = *w.grid();
      int32_t sum = 0;
      for (int i = 0; i < g.Cols(); ++i)
        if (g.FlgColumns()[i]->Visible()) sum += g.FlgColumns()[i]->PixelWidth();
      // The column widths are in units of 1/15 pixel, so the viewport's pixel width is scaled by
      // 15 to compare.
      const int32_t room = g.flg()->viewport()->width() * 15;
      EXPECT_LE(sum, room) << name;
      // The sum may fall short by at most 15 units, one pixel, for each column plus three; with 8
      // columns that is 165 units.
      EXPECT_GE(sum, room - (g.Cols() + 3) * 15) << name;
      // This Storno stores the widths, which the second half of the test then overwrites.
      w.cmdStorno()->click();  // stores the widths
    });
    ASSERT_TRUE(w.Run());
  }
  // Every stored width of CisPremist is set to 900, and the reopened window must keep them rather
  // than fill the grid.
  sql("UPDATE S_Sirky SET Sirka = 900 WHERE GridId = 'CisPremist'");
  frmCodeList w(ListId::Premist);
  QList<int32_t> stored;
  whileOpen("frmCisPremist", [&stored](frmCodeList& w) {
    for (int i = 0; i < w.grid()->Cols(); ++i) stored << w.grid()->FlgColumns()[i]->PixelWidth();
    w.cmdStorno()->click();
  });
  ASSERT_TRUE(w.Run());
  EXPECT_EQ(stored, (QList<int32_t>{900, 900}));
}

// Widths that are not whole pixels still end at the grid's edge once filled: the columns as
// drawn (each rounded up to a pixel) neither fall short nor scroll sideways.
TEST_F(WindowsTest, FilledColumnsEndAtTheGridsEdgeAsDrawn) {
  frmCodeList w(ListId::Zarizeni);
  whileOpen("frmCisZarizeni", [](frmCodeList& w) {
    tamb::FlgEdit& g = *w.grid();
    for (const bool oneColumn : {false, true}) {
      SCOPED_TRACE(oneColumn ? "the last column" : "all columns");
      // Widths of 1000 + 7·i, such as 1007 and 1014, are not multiples of 15, so none of them is a
      // whole number of pixels.
      for (int i = 0; i < g.Cols(); ++i) g.FlgColumns()[i]->setPixelWidth(1000 + 7 * i);  // not whole pixels
      g.setAutoColumnWidth(true);
      // An empty name spreads the width over all columns; the last column's name lets that column
      // alone take up the rest.
      FillGridWidth(g, oneColumn ? g.FlgColumns()[g.Cols() - 1]->Name() : QString());
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      int drawn = 0;
      // The pixel widths of the underlying grid as drawn must add up exactly to the viewport, with
      // no horizontal scrolling left.
      for (int i = 0; i < g.flg()->cols(); ++i) drawn += g.flg()->columnWidth(i);
      EXPECT_EQ(drawn, g.flg()->viewport()->width());
      EXPECT_EQ(g.flg()->horizontalScrollBar()->maximum(), 0);
    }
    w.cmdStorno()->click();
  });
  ASSERT_TRUE(w.Run());
}

// Settings stored under a shared identifier reach only the columns of their own field.
TEST_F(WindowsTest, StoredColumnSettingsOfTheOtherListSharingTheIdentifierAreNotApplied) {
  // Both rows are stored under CisNS, the identifier the department list uses, for the fields Kod
  // and Nazev.
  sql(QStringList{
      "INSERT INTO S_FlgEdit(EditID,Sloupec,Polozka,zahlavi,EmptyEnable) VALUES('CisNS','0','Kod','Kód odd.',0)",
      "INSERT INTO S_FlgEdit(EditID,Sloupec,Polozka,zahlavi,EmptyEnable) VALUES('CisNS','1','Nazev','Oddělení',1)"});
  QStringList titles[2];
  const std::pair<ListId, const char*> windows[] = {{ListId::Zarizeni, "frmCisZarizeni"},
                                                    {ListId::Oddeleni, "frmCisOddeleni"}};
  for (int i = 0; i < 2; ++i) {
    frmCodeList w(windows[i].first);
    whileOpen(windows[i].second, [&titles, i](frmCodeList& w) {
      for (int c = 0; c < 2; ++c) titles[i] << w.grid()->FlgColumns()[c]->Title();
      w.cmdStorno()->click();
    });
    ASSERT_TRUE(w.Run());
  }
  // The device-type list keeps its own titles; only the department list, whose fields match the
  // stored rows, shows them.
  EXPECT_EQ(titles[0], (QStringList{u("Název zařízení"), u("Typ")}));
  EXPECT_EQ(titles[1], (QStringList{u("Kód odd."), u("Oddělení")}));
}

TEST_F(WindowsTest, TheLocationOrganisationsNameColumnIsKeptWithinItsWidth) {
  // One stored name-column width above 5000 and one below it.
  for (const int stored : {6000, 4000}) {
    sql(QStringList{"DELETE FROM S_Sirky",
                    "INSERT INTO S_Sirky(Uzivatel,GridId,Sloupec,Sirka) VALUES('anna','CisSOrg',0,900)",
                    QStringLiteral("INSERT INTO S_Sirky(Uzivatel,GridId,Sloupec,Sirka) VALUES('anna','CisSOrg',1,%1)")
                        .arg(stored)});
    frmCisOrganizace w(ListId::SOrg);
    int32_t width = 0;
    QStringList titles;
    whileOpen("frmCisSOrg", [&](frmCodeList& w) {
      width = w.grid()->FlgColumns()[1]->PixelWidth();
      titles << w.grid()->FlgColumns()[0]->Title() << w.grid()->FlgColumns()[1]->Title();
      w.cmdStorno()->click();
    });
    ASSERT_TRUE(w.Run());
    // A stored 6000 comes back as 5235, while 4000 is kept as stored.
    EXPECT_EQ(width, stored > 5000 ? 5235 : stored);
    EXPECT_EQ(titles, (QStringList{u("Kód SAP"), u("Název organizace")}));
  }
}

// ---- pick mode, as the device card opens the organisation lists ---------------------------

class PickTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // A fresh CodeLists for each test; the Neighbours lookups return nullptr once it is gone, as
    // the last test checks.
    lists = std::make_unique<CodeLists>(nullptr);
  }
  void TearDown() override {
    // The lists are destroyed before the base fixture tears down.
    lists.reset();
    WindowsTest::TearDown();
  }
  std::unique_ptr<CodeLists> lists;
};

TEST_F(PickTest, APickedNewOrganisationIsSavedAndGivenToTheOpener) {
  // The IdOrg series stands at 41, so the new organisation takes number 42.
  sql(QStringList{"INSERT INTO C_Organ(ID,Nazev) VALUES(5,'Medika')",
                  "UPDATE S_Id SET Hodnota = 41 WHERE Kod = 'IdOrg'"});
  IPickWindow* pick = Neighbours::pickWindow(PickWindow::frmCisOrg);
  ASSERT_NE(pick, nullptr);
  pick->SetNovyZaznam(true);
  pick->SetHideMode(true);
  whileOpen("frmCisOrg", [](frmCodeList& w) {
    EXPECT_EQ(w.grid()->objectName(), "flgO");
    addRow(*w.grid(), {{"Nazev", vb::Variant("Nová firma")}});
    w.cmdOk()->click();
    // OK hides the window without unloading it; its lock stays until Unload.
    EXPECT_FALSE(w.isVisible());
  });
  ASSERT_TRUE(pick->Run());
  EXPECT_FALSE(pick->Canceled());
  ASSERT_GT(pick->Rows(), 0);
  // The opener reads the picked row's ID, which is 41 + 1 from the series.
  EXPECT_EQ(pick->Field("ID").toLong(), 42);
  EXPECT_EQ(rows("SELECT Nazev FROM C_Organ WHERE ID = 42"), QStringList{u("Nová firma")});
  EXPECT_EQ(locks(), QStringList{"CisOrg|<null>|anna"});  // until the opener unloads it
  pick->Unload();
  EXPECT_TRUE(locks().isEmpty());
}

TEST_F(PickTest, ACancelledPickGivesNothingARefusedOneDoesNotOpen) {
  IPickWindow* pick = Neighbours::pickWindow(PickWindow::frmCisSOrg);
  pick->SetNovyZaznam(true);
  pick->SetHideMode(true);
  whileOpen("frmCisSOrg", [](frmCodeList& w) { w.cmdStorno()->click(); });
  ASSERT_TRUE(pick->Run());
  EXPECT_TRUE(pick->Canceled());
  pick->Unload();

  // A second session holds the CisSOrg lock for bob, so the next Run refuses and names bob in its
  // message.
  auto bob = session("bob", true);
  ASSERT_TRUE(izorv::AcquireLock(*bob, "bob", "CisSOrg"));
  ui::MsgBoxScript boxes{ui::vbOK};
  // Hide mode is set again for the second Run after the earlier Unload.
  pick->SetHideMode(true);
  EXPECT_FALSE(pick->Run());
  EXPECT_EQ(boxes.last().prompt, u("Funkce je uzamčena - je využívána uživatelem 'bob'"));
  pick->Unload();
}

TEST_F(PickTest, AContactIsPickedAmongTheContactsOfTheCardsOrganisation) {
  sql(QStringList{"INSERT INTO C_SOrgan(ID,Nazev) VALUES(6,'Nemocnice')",
                  "INSERT INTO C_SKontakty(ID,ID_SOrgan,Jmeno) VALUES(1,6,'Novák')",
                  "INSERT INTO C_SKontakty(ID,ID_SOrgan,Jmeno) VALUES(2,7,'Cizí')",
                  "UPDATE S_Id SET Hodnota = 10 WHERE Kod = 'IdSKontakt'"});
  IPickWindow* pick = Neighbours::pickWindow(PickWindow::frmCisSKont);
  // Organisation 6's record decides which contacts are listed, and its ID also appears in the
  // lock.
  pick->SetRsOrg(db::DbGateway::MainConnection()->OpenRecordset("SELECT * FROM C_SOrgan WHERE Id = 6"));
  pick->SetHideMode(true);
  whileOpen("frmCisSKont", [this](frmCodeList& w) {
    EXPECT_EQ(w.windowTitle(), u("Kontakty organizace umístění  Nemocnice"));
    EXPECT_EQ(locks(), QStringList{"CisSKont|6|anna"});
    EXPECT_EQ(w.grid()->Rows(), 1);
    addRow(*w.grid(), {{"Jmeno", vb::Variant("Dvořák")}});
    w.cmdOk()->click();
  });
  ASSERT_TRUE(pick->Run());
  EXPECT_FALSE(pick->Canceled());
  EXPECT_EQ(pick->Field("Jmeno").toString(), u("Dvořák"));
  // The new contact is stored with number 11 under organisation 6, the one the opener passed in.
  EXPECT_EQ(rows("SELECT ID, ID_SOrgan FROM C_SKontakty WHERE Jmeno = 'Dvořák'"), QStringList{"11|6"});
  pick->Unload();
  EXPECT_TRUE(locks().isEmpty());
}

// The organisation list's contacts window saves at once and marks the list unsaved.
TEST_F(PickTest, ContactsSavedFromTheOrganisationListMarkItUnsaved) {
  // The IdKontaktu series at 20 gives the new contact number 21.
  sql(QStringList{"INSERT INTO C_Organ(ID,Nazev) VALUES(5,'Medika')",
                  "UPDATE S_Id SET Hodnota = 20 WHERE Kod = 'IdKontaktu'"});
  frmCisOrganizace w(ListId::Org);
  ui::MsgBoxScript boxes{ui::vbOK};
  whileOpen("frmCisOrg", [&](frmCodeList& org) {
    auto& o = static_cast<frmCisOrganizace&>(org);
    // Calling the timer step directly loads the current organisation into the detail boxes, which
    // enables Kontakty.
    o.tmr_Timer();
    EXPECT_EQ(o.ftbNazev()->Value(), u("Medika"));
    EXPECT_TRUE(o.cmdKontakty()->isEnabled());
    // This is queued before cmdKontakty_Click opens the contacts window, so the zero timer fires
    // inside that window's own loop.
    whileOpen("frmCisKont", [](frmCodeList& k) {
      EXPECT_EQ(k.windowTitle(), u("Kontakty výrobní/dodavatelské organizace   Medika"));
      addRow(*k.grid(), {{"Jmeno", vb::Variant("Dvořák")}});
      k.cmdOk()->click();
    });
    o.cmdKontakty_Click();
    // The contacts are already saved, but the organisation grid is now unsaved, so the Storno
    // below asks the one question.
    EXPECT_FALSE(o.grid()->Saved());
    EXPECT_EQ(o.flgK()->Rows(), 1);
    o.cmdStorno()->click();  // asks; OK
  });
  EXPECT_TRUE(w.Run());
  EXPECT_EQ(boxes.boxes().size(), 1);
  // The organisation exists: its contact stays.
  EXPECT_EQ(rows("SELECT ID, ID_Organ, Jmeno FROM C_Kontakty"), QStringList{u("21|5|Dvořák")});
}

// An address line left in its box is a change of the row, saved with the list.
TEST_F(WindowsTest, AnAddressLineIsWrittenIntoTheRowAndSaved) {
  sql(QStringList{"INSERT INTO C_Organ(ID,Nazev,Adr1) VALUES(5,'Medika','Stará 1')",
                  "INSERT INTO C_Organ(ID,Nazev) VALUES(6,'Zeta')"});
  frmCisOrganizace w(ListId::Org);
  whileOpen("frmCisOrg", [](frmCodeList& org) {
    auto& o = static_cast<frmCisOrganizace&>(org);
    o.tmr_Timer();
    EXPECT_EQ(o.ftbAdr(1)->Value(), u("Stará 1"));
    bool cancel = false;
    // Validating the empty second address box while it is still empty leaves the grid marked
    // saved.
    emit o.ftbAdr(2)->ValidateEx(&cancel);  // an empty box left empty: nothing changes
    EXPECT_TRUE(o.grid()->Saved());
    o.ftbAdr(1)->setVarValue(vb::Variant("Nová 2"));
    emit o.ftbAdr(1)->ValidateEx(&cancel);
    EXPECT_FALSE(o.grid()->Saved());
    // Zapis saves the row and keeps the window open; OK then closes it with nothing left pending.
    o.cmdZapis()->click();  // saves and stays
    EXPECT_TRUE(o.isVisible());
    EXPECT_TRUE(o.grid()->Saved());
    o.cmdOk()->click();
  });
  ASSERT_TRUE(w.Run());
  // Only Adr1 of organisation 5 changes; its Adr2 stays null and organisation 6 is left untouched.
  EXPECT_EQ(rows("SELECT Adr1, Adr2 FROM C_Organ ORDER BY ID"), (QStringList{u("Nová 2|<null>"), u("<null>|<null>")}));
}

// The organisations and their contacts, the device types and the technicians are listed in
// Czech order, as the reports sort: Č after C, Ch after H, Š after S, capitals and small
// letters together. The location lists are opened as the device card opens them (pick mode),
// the others as from the menu.
TEST_F(PickTest, TheListsOfNamesAreInCzechOrder) {
  // The same five names go into both organisation tables; ID 6 is the organisation whose contacts
  // follow.
  for (const char* table : {"C_SOrgan", "C_Organ"})
    sql(u("INSERT INTO %1(ID,Nazev) VALUES(6,'Šrouby'),(7,'Čistírna'),(8,'Zeta'),(9,'chemie'),(10,'Hala')")
            .arg(QLatin1String(table)));
  // Five contacts, all of organisation 6, in each contact table.
  for (const char* table : {"C_SKontakty", "C_Kontakty"})
    sql(u("INSERT INTO %1 VALUES(1,6,'Čermák',NULL,NULL),(2,6,'Zelený',NULL,NULL),(3,6,'adámek',NULL,NULL),"
          "(4,6,'Šťastná',NULL,NULL),(5,6,'Svoboda',NULL,NULL)")
            .arg(QLatin1String(table)));
  const auto organisation = [](const char* table) {
    return db::DbGateway::MainConnection()->OpenRecordset(u("SELECT * FROM %1 WHERE Id = 6").arg(QLatin1String(table)));
  };
  // The returned function opens the pick window with organisation 6 of C_SOrgan, always unloads it
  // to release the lock, and returns Run's result. If the window is missing, it fails the
  // expectation and returns false.
  const auto picked = [&organisation](PickWindow which) {
    return [which, &organisation] {
      IPickWindow* pick = Neighbours::pickWindow(which);
      EXPECT_NE(pick, nullptr);
      if (!pick) return false;
      pick->SetRsOrg(organisation("C_SOrgan"));
      pick->SetHideMode(true);
      const bool ran = pick->Run();
      pick->Unload();
      return ran;
    };
  };
  sql(
      u("INSERT INTO C_Zarizeni(Id,Nazev,Trida) VALUES(1,'Šicí stroj','I'),(2,'Čerpadlo','I'),(3,'Zvlhčovač','I'),"
        "(4,'chladnička','I'),(5,'Hadice','I'),(6,'Centrifuga','I')"));
  sql(
      u("INSERT INTO C_Technici(Technik) VALUES('Šárka Nová'),('Zdeněk Malý'),('Čeněk Horák'),('Hana Kovářová'),"
        "('Chrudoš Brabec'),('cyril Adam')"));
  // Opens a list through the main window's lookup, as a menu command does; a missing window
  // returns false.
  const auto fromMenu = [](CodeListWindow which) {
    return [which] {
      IRunWindow* list = Neighbours::codeList(which);
      EXPECT_NE(list, nullptr);
      return list && list->Run();
    };
  };
  // Hala comes before chemie because Ch sorts after H, and Čistírna comes first because no name
  // starts with a plain C.
  const QString names = u("Čistírna, Hala, chemie, Šrouby, Zeta");
  const QString contacts = u("adámek, Čermák, Svoboda, Šťastná, Zelený");
  struct Case {
    const char* window;
    std::function<bool()> run;
    const char* column;
    QString names;
  };
  const QList<Case> cases = {
      {"frmCisSOrg", picked(PickWindow::frmCisSOrg), "Nazev", names},
      {"frmCisSKont", picked(PickWindow::frmCisSKont), "Jmeno", contacts},
      {"frmCisOrg",
       [] {
         frmCisOrganizace w(ListId::Org);
         return w.Run();
       },
       "Nazev", names},
      {"frmCisKont",
       [&organisation] {
         frmCisKontakty w(ListId::Kont);
         w.rsOrg = organisation("C_Organ");
         return w.Run();
       },
       "Jmeno", contacts},
      {"frmCisZarizeni", fromMenu(CodeListWindow::frmCisZarizeni), "Nazev",
       u("Centrifuga, Čerpadlo, Hadice, chladnička, Šicí stroj, Zvlhčovač")},
      {"frmCisTechnici", fromMenu(CodeListWindow::frmCisTechnici), "Technik",
       u("cyril Adam, Čeněk Horák, Hana Kovářová, Chrudoš Brabec, Šárka Nová, Zdeněk Malý")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    QStringList shown;
    // This is queued before c.run(), so it fires inside the loop of the window that run opens.
    whileOpen(c.window, [&shown, &c](frmCodeList& w) {
      // The data rows are read from 1 through Rows(), with surrounding blanks trimmed off.
      for (int r = 1; r <= w.grid()->Rows(); ++r)
        shown << w.grid()->TextMatrix(r, vb::Variant(QString::fromLatin1(c.column))).trimmed();
      // A picture of the list when asked for one (IZORV_SHOTS names a folder).
      if (const QString shots = qEnvironmentVariable("IZORV_SHOTS"); !shots.isEmpty() && QDir().mkpath(shots))
        w.grab().save(QDir(shots).filePath(QStringLiteral("codelists-order-%1.png").arg(QLatin1String(c.window))));
      w.cmdStorno()->click();
    });
    ASSERT_TRUE(c.run());
    // The lists are compared as std::string so that a failure prints readable text.
    EXPECT_EQ(shown.join(QStringLiteral(", ")).toStdString(), c.names.toStdString());
  }
}

TEST_F(PickTest, TheMainWindowsCommandsOpenEveryList) {
  const std::pair<CodeListWindow, const char*> menu[] = {
      {CodeListWindow::frmCisZarizeni, "frmCisZarizeni"}, {CodeListWindow::frmCisSOrg, "frmCisSOrg"},
      {CodeListWindow::frmCisOddeleni, "frmCisOddeleni"}, {CodeListWindow::frmCisOrg, "frmCisOrg"},
      {CodeListWindow::frmCisTrida, "frmCisTrida"},       {CodeListWindow::frmCisServisy, "frmCisServisy"},
      {CodeListWindow::frmCisTechnici, "frmCisTechnici"}, {CodeListWindow::frmCisPremist, "frmCisPremist"},
      {CodeListWindow::frmCisZemePuv, "frmCisZemePuv"},
  };
  // Each window is reached through Neighbours::codeList, the path the main window's commands use.
  for (const auto& [which, name] : menu) {
    SCOPED_TRACE(name);
    IRunWindow* list = Neighbours::codeList(which);
    ASSERT_NE(list, nullptr);
    bool opened = false;
    whileOpen(name, [&opened](frmCodeList& w) {
      opened = true;
      w.cmdStorno()->click();
    });
    EXPECT_TRUE(list->Run());
    EXPECT_TRUE(opened);
  }
  // Once CodeLists is destroyed, the lookup returns no window.
  lists.reset();
  EXPECT_EQ(Neighbours::codeList(CodeListWindow::frmCisPremist), nullptr);
}

}  // namespace
