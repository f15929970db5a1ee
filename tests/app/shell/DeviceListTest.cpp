// The device list frmPrehled: the devices of the current register section in a plain
// grid, opened by the login, refilled by a section switch, the menu states and the record
// count on its activation, the column settings it stores when there are none, and the
// splash it removes once it stands.

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include "app/shell/Login.h"
#include "app/shell/Sections.h"
#include "app/shell/frmConnect.h"
#include "app/shell/frmPrehled.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using izorv::shell::frmPrehled;
using izorv::shell::LoginResult;
using izorv::shell::LoginUser;
using izorv::shell::SwitchSection;

class DeviceList : public shelltest::ShellSession {
 protected:
  void SetUp() override {
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    startUp();
    if (HasFatalFailure()) return;
    list = izorv::shell::InstallDeviceList(*w);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Uzivatele VALUES ('spravce','',0,null)")), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Admin','spravce',1)")), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Uzivatele VALUES ('%1','',0,null)").arg(login)), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES (5,'Chirurgie'),(7,'Interna')")), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO C_Organ(ID,Nazev) VALUES (1,'Medika')")), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO C_SOrgan(ID,Nazev) VALUES (2,'Nemocnice Sever')")), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Typ,InvCis,Vyrobce,ServisOrg,Sekce,Zamek) VALUES "
                                  "(1,'Defibrilátor','LX-2','INV-1',1,2,5,'karel'),"
                                  "(2,'Ventilátor','V-9','INV-2',null,null,7,null),"
                                  "(3,'Monitor','M-1','INV-3',null,null,7,null)")),
              SQLITE_OK);
  }

  void remember(const QString& section) {
    ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(QStringLiteral("Sekce")),
                                    vb::Variant(section)));
  }
  // The grid's rows, each as its shown cells joined by "|".
  QStringList grid() const {
    QStringList out;
    const QAbstractItemModel* m = list->flgE()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
      out << cells.join(QLatin1Char('|'));
    }
    return out;
  }
  QString column(int c) const { return list->flgE()->model()->headerData(c, Qt::Horizontal).toString(); }
  // The first cell (the name) of every row.
  QStringList names() const {
    QStringList out;
    for (const QString& row : grid()) out << row.section(QLatin1Char('|'), 0, 0);
    return out;
  }
  // The section menu item whose Tag is the section.
  int itemOf(int section) {
    for (QAction* a : w->Menu(QStringLiteral("mnuSetSkupina"))->actions())
      if (a->data().toString() == QString::number(section)) return a->objectName().section(QLatin1Char('_'), 1).toInt();
    ADD_FAILURE() << "no item of section " << section;
    return 0;
  }
  QString currentName() const { return vb::CStr(list->Field(QStringLiteral("Nazev"))); }

  frmPrehled* list = nullptr;
};

TEST_F(DeviceList, ShowsTheDevicesOfTheCurrentSectionAndFollowsTheSwitch) {
  remember(QStringLiteral("7"));
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  ASSERT_EQ(nSekce, 7);
  EXPECT_EQ(list->cSelect(), frmPrehled::kBaseSelect);
  EXPECT_EQ(list->cWhere(), QString());
  // Sorted by name, the first row current.
  EXPECT_EQ(names(), (QStringList{QStringLiteral("Monitor"), QStringLiteral("Ventilátor")}));
  EXPECT_EQ(list->Rows(), 2);
  EXPECT_EQ(vb::CLng(list->Field(QStringLiteral("Id"))), 3);
  EXPECT_EQ(column(0), QStringLiteral("Název zařízení"));

  SwitchSection(*w, itemOf(5));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Zorv [ Chirurgie ]"));
  ASSERT_EQ(list->Rows(), 1);
  // The joined names of manufacturer and service organisation are shown.
  EXPECT_TRUE(grid().first().startsWith(QStringLiteral("Defibrilátor|LX-2|INV-1||Medika|Nemocnice Sever")))
      << grid().first().toStdString();
  EXPECT_EQ(vb::CLng(list->Field(QStringLiteral("Id"))), 1);
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Počet záznamů: 1"));

  SwitchSection(*w, 0);
  EXPECT_EQ(names(),
            (QStringList{QStringLiteral("Defibrilátor"), QStringLiteral("Monitor"), QStringLiteral("Ventilátor")}));
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Počet záznamů: 3"));
  // No box on the way, also not from the settings routines.
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DeviceList, TheCurrentRowIsTheCurrentDeviceAlsoAfterSorting) {
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  QTableView* grid = list->flgE();
  grid->setCurrentIndex(grid->model()->index(2, 1));
  EXPECT_EQ(currentName(), QStringLiteral("Ventilátor"));
  // A click on the name's header sorts descending the second time; the cursor keeps its
  // device.
  grid->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(list->cOrder(), QStringLiteral("Nazev"));
  EXPECT_TRUE(list->lDescend());
  EXPECT_EQ(names(),
            (QStringList{QStringLiteral("Ventilátor"), QStringLiteral("Monitor"), QStringLiteral("Defibrilátor")}));
  EXPECT_EQ(grid->currentIndex().row(), 0);
  EXPECT_EQ(currentName(), QStringLiteral("Ventilátor"));
  // The next fill keeps the user's sort.
  list->Run(nullptr, false);
  EXPECT_EQ(names().first(), QStringLiteral("Ventilátor"));

  // A field set by a command shows in the grid after the refresh of the row.
  grid->setCurrentIndex(grid->model()->index(1, 0));
  list->SetField(QStringLiteral("Typ"), vb::Variant(QStringLiteral("M-2")));
  list->Refresh(true);
  EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("M-2"));
  EXPECT_EQ(vb::CStr(list->Field(QStringLiteral("Typ"))), QStringLiteral("M-2"));
  EXPECT_EQ(q(QStringLiteral("SELECT Typ FROM Zarizeni WHERE Id = 3")), QStringList{QStringLiteral("M-1")});

  // Emptied columns are built again by the next Run.
  list->ClearColumns();
  EXPECT_EQ(list->flgE()->model()->columnCount(), 0);
  list->Run(nullptr, false);
  EXPECT_GT(list->flgE()->model()->columnCount(), 0);
  EXPECT_EQ(list->Rows(), 3);
}

TEST_F(DeviceList, AUserWithNoSectionSeesAnEmptyList) {
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Sekce5','%1',0),('Sekce7','%1',0)").arg(login)),
            SQLITE_OK);
  // Not even a device whose section number is out of the ordinary shows.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (4,'Odsávačka',%1)").arg(kNoSection)),
            SQLITE_OK);
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  ASSERT_EQ(nSekce, kNoSection);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Zorv [ Žádná sekce ]"));
  EXPECT_EQ(list->Rows(), 0);
  EXPECT_TRUE(list->Field(QStringLiteral("Id")).isEmpty());
  list->Form_Activate();
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Počet záznamů: 0"));

  // The items that need a current device are off; a new card may still be made.
  for (const char* name : {"mnuUpravit", "mnuLokalUpravit", "mnuProhlizet", "mnuKopie", "mnuZrusit", "mnuTisk",
                           "mnuNahled", "mnuVyber", "mnuServis", "mnuDokumenty", "mnuBlok", "mnuSesPrehledEX",
                           "mnuRevize", "mnuLokalRevize", "mnuRevizeZarizeni", "mnuLokalRevizeZarizeni"})
    EXPECT_FALSE(w->ItemWanted(QString::fromLatin1(name))) << name;
  EXPECT_TRUE(w->ItemWanted(QStringLiteral("mnuNovy")));
  // Not an administrator, not in remote access.
  EXPECT_FALSE(w->ItemWanted(QStringLiteral("mnuZaloha")));
  EXPECT_FALSE(w->ItemWanted(QStringLiteral("mnuServer")));
  EXPECT_FALSE(w->MenuItem(QStringLiteral("mnuOdemkni"))->isVisible());
  EXPECT_FALSE(w->MenuItem(QStringLiteral("mnuZamkni"))->isVisible());
  EXPECT_TRUE(w->MenuItem(QStringLiteral("mnuNovy"))->isVisible());
}

TEST_F(DeviceList, TheMenuFollowsTheListAndTheOpenCard) {
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Admin','%1',1)").arg(login)), SQLITE_OK);
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  shelltest::Log log;
  shelltest::FakeCard card(log);
  Neighbours::setDeviceCard(&card);
  list->NastavMenu();
  for (const char* name : {"mnuUpravit", "mnuNovy", "mnuKopie", "mnuZrusit", "mnuTisk", "mnuRevize", "mnuZaloha",
                           "mnuServer", "mnuUsers", "mnuSet", "mnuOdemkni"})
    EXPECT_TRUE(w->ItemWanted(QString::fromLatin1(name))) << name;
  // An administrator outside remote access sees the check-in but not the check-out.
  EXPECT_TRUE(w->MenuItem(QStringLiteral("mnuOdemkni"))->isVisible());
  EXPECT_FALSE(w->MenuItem(QStringLiteral("mnuZamkni"))->isVisible());
  EXPECT_FALSE(w->ItemWanted(QStringLiteral("mnuZrusitVse")));

  card.loaded = true;
  list->NastavMenu();
  for (const char* name : {"mnuUpravit", "mnuNovy", "mnuKopie", "mnuProhlizet", "mnuZaloha", "mnuSet",
                           "mnuPrehledRevizi", "mnuCisServisu"})
    EXPECT_FALSE(w->ItemWanted(QString::fromLatin1(name))) << name;
  EXPECT_TRUE(w->ItemWanted(QStringLiteral("mnuZrusit")));
  Neighbours::setDeviceCard(nullptr);
}

TEST_F(DeviceList, StoresTheDefaultColumnsWhenTheSettingsHaveNone) {
  ASSERT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, PFieldsKey()));
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  ASSERT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, PFieldsKey()));
  EXPECT_EQ(get(QStringLiteral("Count"), PFieldsKey()), QStringLiteral("9"));
  EXPECT_EQ(get(QStringLiteral("Col1"), PFieldsKey()), QStringLiteral("Alarm"));
  EXPECT_EQ(get(QStringLiteral("Title9"), PFieldsKey()), QStringLiteral("Zamčeno"));
  EXPECT_EQ(get(QStringLiteral("Width8"), PFieldsKey()), QStringLiteral("5130"));
  // So the section switch remembers its section without a message.
  SwitchSection(*w, itemOf(7));
  EXPECT_EQ(get(QStringLiteral("Sekce"), PFieldsKey()), QStringLiteral("7"));
  EXPECT_TRUE(boxes.boxes().isEmpty());

  // A stored set is left as it is (the remembered section stays).
  ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(QStringLiteral("Count")),
                                  vb::Variant(QStringLiteral("2"))));
  list->ClearColumns();
  list->Run(nullptr, false);
  EXPECT_EQ(get(QStringLiteral("Count"), PFieldsKey()), QStringLiteral("2"));
  EXPECT_EQ(get(QStringLiteral("Sekce"), PFieldsKey()), QStringLiteral("7"));
}

TEST_F(DeviceList, ItsFirstActivationRemovesTheSplashAndWritesTheCount) {
  w->show();
  w->ShowSplash();
  QPointer<frmConnect> splash = w->Splash();
  ASSERT_TRUE(splash);
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  // The list is the active child window of the main window, filling its area.
  ASSERT_TRUE(list->isVisible());
  QMdiSubWindow* sub = w->mdiArea()->activeSubWindow();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->widget(), list);
  EXPECT_EQ(sub->geometry().width(), w->mdiArea()->viewport()->width());
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Počet záznamů: 3"));
  EXPECT_TRUE(w->findChild<QTimer*>(QStringLiteral("tmrSplash"))->isActive());
  EXPECT_TRUE(shelltest::waitFor([&] { return splash.isNull(); }));
  // A later activation keeps the count current.
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Zarizeni WHERE Id = 3")), SQLITE_OK);
  list->Run(nullptr, false);
  list->Form_Activate();
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Počet záznamů: 2"));
}

TEST_F(DeviceList, DeletingIsRefusedUntilItsWindowsExistAndUnloadingReleasesTheRows) {
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  list->Delete();
  list->DeleteAll();
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Funkce je v tomto kontextu nepoužitelná."));
  EXPECT_EQ(q(QStringLiteral("SELECT count(*) FROM Zarizeni")), QStringList{QStringLiteral("3")});

  list->close();
  EXPECT_EQ(list->Recordset(), nullptr);
  EXPECT_EQ(list->Rows(), 0);
  EXPECT_TRUE(list->Field(QStringLiteral("Id")).isEmpty());
}

}  // namespace
