// The device list window on its grid: columns from the user's settings, the Alarm column,
// sorting, the section's rows, deletion from the list.
#include <QAction>
#include <QMdiSubWindow>

#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/devices/list/ColumnSettings.h"
#include "app/devices/list/DeviceRegister.h"
#include "app/devices/list/frmPrehled.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "platform/vbrt/Clock.h"
#include "tests/app/devices/list/ListWindowsFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::devices;
using listtest::ListWindows;

namespace {

class DeviceList : public ListWindows {
 protected:
  void SetUp() override {
    ListWindows::SetUp();
    cRegSuffix = QStringLiteral("\\/opt/izorv");
    Neighbours::setDeviceList(nullptr);
    frm = InstallDeviceList(*w);
  }
  // Clears the global suffix before the base fixture deletes the window, so the next test does not
  // inherit it.
  void TearDown() override {
    cRegSuffix.clear();
    ListWindows::TearDown();
  }
  // Column names in grid order. Count() returns a long, so the index is cast for operator[].
  QStringList titles() {
    QStringList out;
    for (long i = 0; i < frm->flgE()->FlgColumns().Count(); ++i) out << frm->flgE()->FlgColumns()[int(i)]->Name();
    return out;
  }
  // The text of a column in every row, top to bottom.
  QStringList column(const QString& name) {
    QStringList out;
    // Grid rows run from 1 up to and including Rows(). The text is trimmed, so padding in a cell
    // does not affect comparisons.
    for (int r = 1; r <= frm->flgE()->Rows(); ++r) out << frm->flgE()->TextMatrix(r, vb::Variant(name)).trimmed();
    return out;
  }
  // Writes a stored column set in which each field is its own caption, visible ("1") and 900 wide.
  // A later Run reads this set instead of the default.
  void store(const QStringList& fields) {
    QList<ListColumn> columns;
    for (const QString& f : fields) columns << ListColumn{f, f, QStringLiteral("1"), QStringLiteral("900"), {}};
    WriteColumns(columns);
  }
  frmPrehled* frm = nullptr;
};

}  // namespace

// With nothing stored, Run shows no message. It builds the nine default columns with Alarm first
// and sorts by Nazev: EKG, Monitor, Odsávačka. The current row is the first, and mnuZrusit is
// wanted once rows are shown.
TEST_F(DeviceList, FirstRunShowsTheDefaultColumnsSortedByName) {
  ui::MsgBoxScript boxes;
  frm->Run(nullptr, false);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(titles(),
            (QStringList{"Alarm", "Nazev", "Typ", "InvCis", "DUdrzby", "TypUdrzby", "SerNazev", "Poznamka", "Zamek"}));
  EXPECT_EQ(column(QStringLiteral("Nazev")), (QStringList{"EKG", "Monitor", "Odsávačka"}));
  EXPECT_EQ(frm->cOrder(), QStringLiteral("Nazev"));
  EXPECT_EQ(frm->Rows(), 3);
  EXPECT_EQ(frm->Field(QStringLiteral("Nazev")).toString(), QStringLiteral("EKG"));
  EXPECT_TRUE(w->ItemWanted(QStringLiteral("mnuZrusit")));
}

// Alarm puts T for maintenance overdue and O for a pending order. Device 1 is due the day before
// today and has an order, giving "TO". Device 2 is due today with no order, giving "". Device 3
// has no date but has an order, giving "O". So only a date strictly before today counts: 31 Jan
// 23:00 still gives "T", and 2 Feb gives nothing.
TEST_F(DeviceList, AlarmMarksDueMaintenanceAndPendingOrders) {
  // Today is 2026-02-01.
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET DUdrzby = '2026-01-31', JeObjednavka = 1 WHERE Id = 1")),
            SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET DUdrzby = '2026-02-01', JeObjednavka = 0 WHERE Id = 2")),
            SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET DUdrzby = NULL, JeObjednavka = 1 WHERE Id = 3")), SQLITE_OK);
  frm->Run(nullptr, false);
  EXPECT_EQ(column(QStringLiteral("Alarm")), (QStringList{"TO", "", "O"}));
  EXPECT_EQ(AlarmValue(vb::Variant(QDate(2026, 2, 2)), vb::Variant()), QString());
  EXPECT_EQ(AlarmValue(vb::Variant(QDateTime(QDate(2026, 1, 31), QTime(23, 0))), vb::Variant(int32_t(0))),
            QStringLiteral("T"));
}

// An unknown field ("Neexistuje") makes the stored set unusable. One warning appears, the nine
// defaults are shown and they are written back as the stored set. The Sekce value stored beside
// the columns is left alone.
TEST_F(DeviceList, UnusableStoredColumnsWarnOnceAndFallBackToTheDefault) {
  store({"Nazev", "Neexistuje"});
  RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(QStringLiteral("Sekce")),
                      vb::Variant(QStringLiteral("2")));
  // Two OK answers are scripted, but only one box may appear on the first run; the second run must
  // add none.
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  frm->Run(nullptr, false);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Při načítání uživatelského nastavení přehledu došlo k chybě. Bude "
                                                "obnoveno implicitní nastavení."));
  EXPECT_EQ(titles().size(), 9);
  EXPECT_EQ(StoredColumns().size(), 9);
  // The next start finds the default set and says nothing.
  frm->ClearColumns();
  frm->Run(nullptr, false);
  EXPECT_EQ(boxes.boxes().size(), 1);
  // Starts as an empty string, so RegistryGetValue has a string to fill. The read shows "2"
  // survived the rewrite of the column set.
  vb::Variant section{QString()};
  RegistryGetValue(HKEY_CURRENT_USER, PFieldsKey(), QStringLiteral("Sekce"), REG_SZ, section, false);
  EXPECT_EQ(section.toString(), QStringLiteral("2"));
  // A malformed width is unusable too.
  frm->ClearColumns();
  // The field is valid this time; only the width "široký" is not a number. It still counts as
  // unusable and brings the second warning.
  WriteColumns({{QStringLiteral("Nazev"), QStringLiteral("Název"), QStringLiteral("1"), QStringLiteral("široký"), {}}});
  frm->Run(nullptr, false);
  EXPECT_EQ(boxes.boxes().size(), 2);
}

// A stored set without Nazev loads silently and has no default sort (cOrder is empty). A sort on
// InvCis is then made. Once InvCis is removed from the stored set and the columns are reloaded,
// that sort is dropped instead of being applied to a missing column.
TEST_F(DeviceList, AListWithoutTheNameColumnLoadsAndKeepsItsSort) {
  store({"Typ", "InvCis"});
  ui::MsgBoxScript boxes;
  frm->Run(nullptr, false);
  EXPECT_EQ(titles(), (QStringList{"Typ", "InvCis"}));
  EXPECT_EQ(frm->cOrder(), QString());
  EXPECT_EQ(frm->Rows(), 3);
  // A sort by a column that the user removes later is dropped, not applied.
  frm->flgE()->Sort(vb::Variant(QStringLiteral("InvCis")), true);
  EXPECT_EQ(frm->cOrder(), QStringLiteral("InvCis"));
  EXPECT_TRUE(frm->lDescend());
  store({"Typ"});
  // Drops the grid's columns, so the next Run reads the stored set again.
  frm->ClearColumns();
  frm->Run(nullptr, false);
  EXPECT_EQ(frm->cOrder(), QString());
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// With nSekce = 2 only Odsávačka is listed. The list's query is DeviceListSelect and it has no
// condition. A selection with "%o%" bound shows Monitor and Odsávačka, because EKG has no o. After
// Holter and EEG are inserted, Requery keeps that bound condition: 3 rows, adding Holter but not
// EEG. Run without a recordset drops the selection, showing all 5.
TEST_F(DeviceList, SectionAndSelectionAreTheListsOwnQuery) {
  nSekce = 2;
  frm->Run(nullptr, false);
  EXPECT_EQ(column(QStringLiteral("Nazev")), QStringList{"Odsávačka"});
  EXPECT_EQ(frm->cSelect(), DeviceListSelect());
  EXPECT_TRUE(frm->cWhere().isEmpty());
  // A selection stays in force for Requery (its values bound) until Run without a recordset.
  nSekce = 0;
  frm->setCWhere({QStringLiteral(" AND ZARIZENI.nazev like (?)"), {vb::Variant(QStringLiteral("%o%"))}});
  const SqlCondition where = frm->cWhere();
  // The always-true "Sekce = Sekce" lets the selection fragment, which begins with " AND", follow
  // the WHERE directly.
  frm->Run(db::DbGateway::MainConnection()->OpenRecordset(
               frm->cSelect() + QStringLiteral("WHERE  Sekce = Sekce ") + where.sql, where.values,
               db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client),
           false);
  EXPECT_EQ(column(QStringLiteral("Nazev")), (QStringList{"Monitor", "Odsávačka"}));
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (4,'Holter',1),(5,'EEG',1)")), SQLITE_OK);
  frm->Requery();
  EXPECT_EQ(frm->Rows(), 3);
  frm->Run(nullptr, false);
  EXPECT_TRUE(frm->cWhere().isEmpty());
  EXPECT_EQ(frm->Rows(), 5);
}

// Column 1 is widened to 3000 pixels before the window closes. The stored widths are compared with
// what the columns report afterwards, not with 3000. The test still reads frm after close().
TEST_F(DeviceList, WidthsAreStoredWhenTheListCloses) {
  frm->Run(nullptr, false);
  frm->flgE()->FlgColumns()[1]->setPixelWidth(3000);
  frm->close();
  const QList<ListColumn> stored = StoredColumns();
  ASSERT_EQ(stored.size(), 9);
  EXPECT_EQ(stored[1].width, QString::number(frm->flgE()->FlgColumns()[1]->PixelWidth()));
  EXPECT_EQ(stored[0].width, QString::number(frm->flgE()->FlgColumns()[0]->PixelWidth()));
}

// Device 1 has a pending item on open order 100, so the prompt carries the order note and defaults
// to Cancel. Answering Cancel keeps all 3 devices. Answering OK deletes device 1, and the list
// shows the two that remain.
TEST_F(DeviceList, DeleteAsksWithTheOrderNoteAndRemovesTheRow) {
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Objednavky(Id,Stav) VALUES (100,' ')")), SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO ObjZarizeni(Id_obj,Id_z,Typ,Stav) VALUES (100,1,'S',' ')")), SQLITE_OK);
  frm->Run(nullptr, false);
  ASSERT_EQ(frm->Field(QStringLiteral("Id")).toLong(), 1);
  {
    ui::MsgBoxScript boxes{ui::vbCancel};
    frm->Delete();
    EXPECT_EQ(
        boxes.last().prompt,
        QStringLiteral("K zařízení je navedena nevyřízená objednávka.\r\nOpravdu chcete zrušit evidenční záznam ?"));
    EXPECT_EQ(boxes.last().defaultAnswer, ui::vbCancel);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Zarizeni")), QStringList{"3"});
  }
  ui::MsgBoxScript boxes{ui::vbOK};
  frm->Delete();
  EXPECT_EQ(rows(QStringLiteral("SELECT Id FROM Zarizeni ORDER BY Id")), (QStringList{"2", "3"}));
  EXPECT_EQ(frm->Rows(), 2);
  EXPECT_EQ(column(QStringLiteral("Nazev")), (QStringList{"Monitor", "Odsávačka"}));
}

TEST_F(DeviceList, DeleteRefusesTheDeviceOpenInTheCardAndDeleteAllSkipsIt) {
  // Loaded() true with IdZarizeni() 1 marks device 1 as open in the card. The other members do
  // nothing.
  struct Card : IDeviceCard {
    bool Loaded() const override { return true; }
    QWidget* Window() const override { return nullptr; }
    void SetNovyZaznam(uint8_t) override {}
    void SetProhlizeni(bool, bool, bool) override {}
    bool Run() override { return true; }
    long IdZarizeni() const override { return 1; }
  } card;
  Neighbours::setDeviceCard(&card);
  frm->Run(nullptr, false);
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    frm->Delete();
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Záznam je v režimu aktualizace - nelze zrušit."));
  }
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  frm->DeleteAll();
  EXPECT_EQ(boxes.boxes().first().prompt,
            QStringLiteral("Je vybráno 3 záznamů. Opravdu chcete zrušit všechny tyto záznamy ?"));
  EXPECT_EQ(boxes.last().prompt,
            QStringLiteral("Záznamy, které jsou právě otevřeny k úpravám, nebyly zrušeny (počet: 1)."));
  EXPECT_EQ(rows(QStringLiteral("SELECT Id FROM Zarizeni")), QStringList{"1"});
  EXPECT_EQ(frm->Rows(), 1);
  // Neighbours holds a pointer to this local card, so it is cleared before the card goes out of
  // scope.
  Neighbours::setDeviceCard(nullptr);
}

// The trigger makes any delete from Revize fail. Only device 2 has a Revize row, so in the list's
// order (1, 2, 3) device 2 is the first to fail. The two OK answers cover the confirmation and the
// error box.
TEST_F(DeviceList, AFailedDeletionIsReportedAndLeavesTheList) {
  ASSERT_EQ(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Revize BEGIN SELECT RAISE(ABORT,'no'); END")),
            SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z) VALUES (40,2)")), SQLITE_OK);
  frm->Run(nullptr, false);
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  frm->DeleteAll();
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Pokus o vymazání záznamů selhal.\r\n")));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  // The first device (in the list's order) went in its own transaction; the failing one and
  // those after it stay, and the list shows only those that are left.
  EXPECT_EQ(rows(QStringLiteral("SELECT Id FROM Zarizeni ORDER BY Id")), (QStringList{"2", "3"}));
  EXPECT_EQ(frm->Rows(), 2);
}

// RowEdit opens the card only when a card is registered and not already loaded. The card's state
// is taken as of the last NastavMenu call, so NastavMenu is called after each change before the
// next RowEdit.
TEST_F(DeviceList, EditingARowOpensTheCardOnlyWhileEditingIsAllowed) {
  struct Card : IDeviceCard {
    QStringList log;
    bool loaded = false;
    bool Loaded() const override { return loaded; }
    QWidget* Window() const override { return nullptr; }
    void SetNovyZaznam(uint8_t v) override { log << QStringLiteral("NovyZaznam=%1").arg(v); }
    void SetProhlizeni(bool, bool, bool) override {}
    bool Run() override {
      log << QStringLiteral("Run");
      return true;
    }
  } card;
  // Without a card installed nothing opens.
  frm->Run(nullptr, false);
  bool cancel = false;
  // Emits the grid's row-edit signal with a cancel flag, as a double click in the grid would.
  emit frm->flgE()->RowEdit(&cancel);
  Neighbours::setDeviceCard(&card);
  frm->NastavMenu();
  emit frm->flgE()->RowEdit(&cancel);
  // Opening from the list sets the card to NovyZaznam 0, then runs it.
  EXPECT_EQ(card.log, (QStringList{"NovyZaznam=0", "Run"}));
  // A card already open disables editing from the list.
  card.loaded = true;
  frm->NastavMenu();
  emit frm->flgE()->RowEdit(&cancel);
  EXPECT_EQ(card.log.size(), 2);
  Neighbours::setDeviceCard(nullptr);
}

// The list is sorted by InvCis descending. Device 1 gets InvCis "Z9", the grid is requeried and
// the cursor is put on device 3. ReSort keeps the descending InvCis sort, putting Z9 first, and
// leaves the cursor on device 3.
TEST_F(DeviceList, ReSortKeepsTheSortAndPutsTheCursorOnTheFoundDevice) {
  frm->Run(nullptr, false);
  frm->flgE()->Sort(vb::Variant(QStringLiteral("InvCis")), true);
  ASSERT_EQ(frm->cOrder(), QStringLiteral("InvCis"));
  // An order window changed devices: it reloads the list, finds its device and sorts again.
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET InvCis = 'Z9' WHERE Id = 1")), SQLITE_OK);
  // Requery and Find stand for an order window's reload and its search for its device. ReSort must
  // then keep both the sort and that position.
  frm->flgE()->Requery();
  frm->flgE()->Recordset()->Find(QStringLiteral("Id"), vb::Variant(int32_t(3)));
  frm->ReSort();
  EXPECT_TRUE(frm->lDescend());
  EXPECT_EQ(column(QStringLiteral("InvCis")).first(), QStringLiteral("Z9"));
  EXPECT_EQ(frm->Field(QStringLiteral("Id")).toLong(), 3);
}

// Runs on the plain fixture. The five list commands are unavailable until InstallDeviceRegister,
// and afterwards they are available with the selection, bulk change and column neighbours all
// registered.
TEST_F(ListWindows, InstallingTheRegisterBringsTheMenuCommandsAlive) {
  Neighbours::setDeviceList(nullptr);
  for (const char* item : {"mnuVyber", "mnuHZmeny", "mnuPrehPol", "mnuZrusit", "mnuZrusitVse"})
    EXPECT_FALSE(w->ItemAvailable(QString::fromLatin1(item))) << item;
  InstallDeviceRegister(*w);
  for (const char* item : {"mnuVyber", "mnuHZmeny", "mnuPrehPol", "mnuZrusit", "mnuZrusitVse"})
    EXPECT_TRUE(w->ItemAvailable(QString::fromLatin1(item))) << item;
  EXPECT_TRUE(Neighbours::recordSelection() && Neighbours::bulkChange() && Neighbours::listColumns());
}

// DeviceColumns are matched without regard to case. They include Nazev, Zamek and Id, but not
// SerNazev, even though the grid shows it by default.
TEST_F(DeviceList, TheDeviceColumnsAreTheFieldsOfTheDevicesOwnTable) {
  frm->Run(nullptr, false);
  const QList<std::pair<QString, QString>> columns = frm->DeviceColumns();
  auto has = [&](const QString& field) {
    for (const auto& c : columns)
      if (c.first.compare(field, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has(QStringLiteral("Nazev")));
  EXPECT_TRUE(has(QStringLiteral("Zamek")));
  EXPECT_TRUE(has(QStringLiteral("Id")));
  // The service organisation's name comes from its code list, not from the device.
  EXPECT_FALSE(has(QStringLiteral("SerNazev")));
}

// A reload from the server in remote access fills an empty list: the commands of its rows
// come alive at once, and they go again when the reload leaves the list empty.
TEST_F(DeviceList, AReloadFromTheServerSetsTheCommandsByTheRowsItBrought) {
  struct Server : IServerLink {
    std::function<bool()> reload;
    bool Zamkni(long) override { return false; }
    bool Odemkni(long) override { return false; }
    bool Synchronizuj() override { return reload(); }
  } server;
  QString sql;
  // The reload runs whatever sql holds when it is called, so each case sets sql before triggering
  // the menu item.
  server.reload = [&] { return exec(sql) == SQLITE_OK; };
  // The list starts empty, so the row commands start unwanted.
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Zarizeni")), SQLITE_OK);
  frm->Run(nullptr, false);
  frm->NastavMenu();
  ASSERT_FALSE(w->ItemWanted(QStringLiteral("mnuUpravit")));
  Neighbours::setServerLink(&server);
  lInternet = true;
  struct Case {
    const char* sql;
    bool rows;
  };
  // One device inserted gives 1 row and all four commands wanted. Deleting every device gives 0
  // rows and none wanted.
  for (const Case c : {Case{"INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (7,'Defibrilátor',0,'')", true},
                       Case{"DELETE FROM Zarizeni", false}}) {
    sql = QString::fromUtf8(c.sql);
    // vbYes answers the question whether to load the data from the server.
    ui::MsgBoxScript boxes{ui::vbYes};
    w->MenuItem(QStringLiteral("mnuNactiData"))->trigger();
    // Lets the events queued by the menu trigger run before the rows and commands are checked.
    settle();
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Načíst hramadně data ze serveru?"));
    EXPECT_EQ(frm->Rows(), c.rows ? 1 : 0);
    for (const char* item : {"mnuUpravit", "mnuProhlizet", "mnuServis", "mnuZamkni"})
      EXPECT_EQ(w->ItemWanted(QString::fromLatin1(item)), c.rows) << item << " after " << c.sql;
  }
  // lInternet is a global that TearDown does not reset, so it is cleared here.
  lInternet = false;
}
