// "Synchronizace dat" on a remote workstation, chosen from the main window's menu: refused
// while a report waits here for its number, and naming each table in the status bar while
// it copies it; refused when the central register would not let the workstation's user in.
#include "tests/server/RemoteDesk.h"

#include <QPainter>

#include "app/core/LinkRows.h"
#include "app/core/Pristupy.h"
#include "app/devices/list/MenuState.h"
#include "app/shell/Login.h"
#include "platform/ui/MsgBox.h"

namespace linktest {
namespace {

using Reload = AlicesDesk;

TEST_F(Reload, IsRefusedWhileAReportWaitsHereForItsNumber) {
  RawFile wa(a), c(central);
  wa.exec(QStringLiteral("INSERT INTO Revize(Id,Id_Z,Zamek,Stav,Zavada) VALUES (0,7,'','','Nová zpráva')"));
  c.exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (13,'Nový',0,'')"));
  c.exec(QStringLiteral("DELETE FROM Revize WHERE Id = 6"));
  const QStringList devices = wa.rows(QStringLiteral("SELECT * FROM Zarizeni ORDER BY Id"));
  const QStringList reports = wa.rows(QStringLiteral("SELECT * FROM Revize ORDER BY Id"));
  ui::MsgBoxScript boxes{ui::vbYes, ui::vbOK, ui::vbOK};
  clickMenu(QStringLiteral("mnuSet"), QStringLiteral("mnuNactiData"));
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Načíst hramadně data ze serveru?"));
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Na pracovní stanici je nevystavená revizní zpráva. Hromadné načtení "
                                                "dat nelze provést, dokud zprávu nevystavíte nebo nezrušíte."));
  EXPECT_EQ(boxes.last().icon, ui::vbInformation);
  EXPECT_EQ(boxes.last().title, QStringLiteral("iZorv"));
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT * FROM Zarizeni ORDER BY Id")), devices);
  EXPECT_EQ(wa.rows(QStringLiteral("SELECT * FROM Revize ORDER BY Id")), reports);
}

// While the reload runs, the first panel of the status bar names the table being copied,
// every one in its turn; afterwards it names none. With IZORV_SHOTS set, a picture of the
// main window with the link window over it is taken while the devices are copied.
TEST_F(Reload, NamesEachTableInTheStatusBarWhileItCopiesIt) {
  const QStringList expected = {
      QStringLiteral("Synchronizace - číselník kategorií..."),
      QStringLiteral("Synchronizace - číselník servisních organizací..."),
      QStringLiteral("Synchronizace - číselník oddělení..."),
      QStringLiteral("Synchronizace - číselník servisních kontaktů..."),
      QStringLiteral("Synchronizace - číselník organizací..."),
      QStringLiteral("Synchronizace - číselník kontaktů..."),
      QStringLiteral("Synchronizace - číselník přemístění..."),
      QStringLiteral("Synchronizace - číselník zemí původu..."),
      QStringLiteral("Synchronizace - číselník zařízení..."),
      QStringLiteral("Synchronizace - dokumenty..."),
      QStringLiteral("Synchronizace - přijali..."),
      QStringLiteral("Synchronizace - příslušenství..."),
      QStringLiteral("Synchronizace - oprav..."),
      QStringLiteral("Synchronizace - zařízení..."),
      QStringLiteral("Synchronizace - číselné řady..."),
      QStringLiteral("Synchronizace - poznámky..."),
      QStringLiteral("Synchronizace - plán oprav..."),
      QStringLiteral("Synchronizace - číselník tříd..."),
      QStringLiteral("Synchronizace - číselník skupin..."),
      QStringLiteral("Synchronizace - přístupy..."),
      QStringLiteral("Synchronizace - uživatele..."),
      QStringLiteral("Synchronizace - sekce..."),
      QStringLiteral("Synchronizace - číselník servisů..."),
      QStringLiteral("Synchronizace - objednávky..."),
      QStringLiteral("Synchronizace - objednávky zařízení..."),
      QStringLiteral("Synchronizace - náhradní díly..."),
      QStringLiteral("Synchronizace - číselník techniků..."),
      QStringLiteral("Synchronizace - revizní zprávy..."),
  };
  const QString shots = qEnvironmentVariable("IZORV_SHOTS");
  QStringList seen;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QString text = main->StatusPanel(1);
    if (!text.startsWith(QLatin1String("Synchronizace")) || (!seen.isEmpty() && seen.last() == text)) return;
    seen << text;
    if (!shots.isEmpty() && text == QStringLiteral("Synchronizace - zařízení...") && link->isVisible()) {
      QPixmap picture = main->grab();
      QPainter p(&picture);
      p.drawPixmap(main->mapFromGlobal(link->mapToGlobal(QPoint(0, 0))), link->grab());
      p.end();
      QDir().mkpath(shots);
      EXPECT_TRUE(picture.save(shots + QStringLiteral("/link-reload.png")));
    }
  });
  watch.start();
  {
    ui::MsgBoxScript boxes{ui::vbYes, ui::vbOK};
    clickMenu(QStringLiteral("mnuSet"), QStringLiteral("mnuNactiData"));
    EXPECT_EQ(boxes.boxes().size(), 1) << boxes.last().prompt.toStdString();
  }
  watch.stop();
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(main->StatusPanel(1).startsWith(QLatin1String("Synchronizace"))) << main->StatusPanel(1).toStdString();
}

// The user's rights as the program asks them: the user's rows of the data file.
struct UsersRights : IRights {
  bool Administrator() const override { return oPristupy && oPristupy->Administrator(); }
  bool IsEnable(int index) const override { return oPristupy && oPristupy->IsEnable(index); }
};

// A device list that sets the main window's menus by the program's rules whenever it stands.
struct MenuSettingList : ListRow {
  frmMdiRiruda* main = nullptr;
  void NastavMenu() override {
    izorv::devices::ApplyMenuRules(*main, izorv::devices::CurrentMenuInputs(*main, true, false));
  }
};

// "Umístění souboru dat" stands in the menu; the test does not open it.
struct DataPathDialog : IModalWindow {
  void ShowModal() override {}
};

// Alice started the program at her workstation first, so its register made her its
// administrator; she is a user of the server's users file. The central register has a card
// her workstation does not have yet.
class ReloadOfUsers : public AlicesDesk {
 protected:
  void SetUp() override {
    AlicesDesk::SetUp();
    if (HasFatalFailure()) return;
    RawFile wa(a);
    wa.exec(QStringLiteral("INSERT INTO Uzivatele(Uzivatel,Jmeno,PocLog,LastLog) VALUES ('alice','',1,NULL)"));
    wa.exec(QStringLiteral("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES ('Admin','alice',1)"));
    RawFile(central).exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (13,'Nový',0,'')"));
    menus.main = main;
    Neighbours::setDeviceList(&menus);
    Neighbours::setRights(&usersRights);
    Neighbours::setDataPathDialog(&dataPathDialog);
  }
  void TearDown() override {
    Neighbours::setDataPathDialog(nullptr);
    rsLog.reset();
    AlicesDesk::TearDown();
  }

  // The central register's users and rights become these rows (the rights may be none).
  void centralRegister(const QString& users, const QString& rights) {
    RawFile c(central);
    c.exec(QStringLiteral("DELETE FROM Uzivatele"));
    c.exec(QStringLiteral("DELETE FROM Pristupy"));
    c.exec(QStringLiteral("INSERT INTO Uzivatele(Uzivatel,Jmeno,PocLog,LastLog) VALUES ") + users);
    if (!rights.isEmpty()) c.exec(QStringLiteral("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES ") + rights);
  }

  // Every row of every table a reload replaces.
  QStringList reloadedTables(const QString& file) {
    RawFile raw(file);
    QStringList out;
    for (const QString& table : izorv::linkrows::SyncTables())
      for (const QString& row : raw.rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)))
        out << table + QLatin1Char(':') + row;
    return out;
  }

  // The program starts again here, and lets the user in.
  void startsAgain() {
    EXPECT_EQ(izorv::shell::ClaimSession(*db::DbGateway::MainConnection(), user).result,
              izorv::shell::SessionClaim::Claimed);
    rsLog.reset();
  }

  bool dataPathOffered() { return main->MenuItem(QStringLiteral("mnuServer"))->isEnabled(); }

  UsersRights usersRights;
  MenuSettingList menus;
  DataPathDialog dataPathDialog;
};

// A central register whose administrator is another user and that does not hold Alice would
// leave her unable to start the program: the reload is refused and she is told why; every
// table here stays as it was, and she is still the administrator here.
TEST_F(ReloadOfUsers, IsRefusedWhenTheCentralRegisterDoesNotHoldTheUser) {
  centralRegister(QStringLiteral("('boss','Vedoucí',3,NULL)"), QStringLiteral("('Admin','boss',1)"));
  menus.NastavMenu();
  ASSERT_TRUE(dataPathOffered());
  const QStringList before = reloadedTables(a);
  ASSERT_FALSE(before.isEmpty());
  ui::MsgBoxRecord told;
  {
    ui::MsgBoxScript boxes{ui::vbYes, ui::vbOK};
    clickMenu(QStringLiteral("mnuSet"), QStringLiteral("mnuNactiData"));
    EXPECT_EQ(boxes.boxes().size(), 2) << boxes.last().prompt.toStdString();
    told = boxes.last();
  }
  EXPECT_EQ(told.prompt, QStringLiteral("Uživatel 'alice' není uživatelem centrální databáze. Hromadné načtení dat "
                                        "nelze provést, dokud jej správce nepřidá mezi uživatele programu."));
  EXPECT_EQ(told.icon, ui::vbExclamation);
  EXPECT_EQ(told.title, QStringLiteral("iZorv"));
  shootBox(told, QStringLiteral("reload-not-a-user"));
  EXPECT_EQ(reloadedTables(a), before);
  EXPECT_FALSE(main->StatusPanel(1).startsWith(QLatin1String("Synchronizace"))) << main->StatusPanel(1).toStdString();
  // The menus as the device list sets them the next time it stands.
  menus.NastavMenu();
  EXPECT_TRUE(dataPathOffered());
  startsAgain();
}

// A central register that holds Alice, or has no registered administrator yet (at her next
// start she becomes it), loads, and she starts the program again on it.
TEST_F(ReloadOfUsers, LoadsWhenTheCentralRegisterLetsTheUserIn) {
  const struct {
    const char* name;
    const char* users;
    const char* rights;
  } cases[] = {
      {"holds her", "('boss','Vedoucí',3,NULL),('alice','Alice',0,NULL)", "('Admin','boss',1)"},
      {"has no administrator yet", "('boss','Vedoucí',3,NULL)", ""},
      {"gives the administrator right to no user of it", "('boss','Vedoucí',3,NULL)", "('Admin','ghost',1)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    centralRegister(QString::fromUtf8(k.users), QString::fromUtf8(k.rights));
    {
      ui::MsgBoxScript boxes{ui::vbYes, ui::vbOK};
      clickMenu(QStringLiteral("mnuSet"), QStringLiteral("mnuNactiData"));
      EXPECT_EQ(boxes.boxes().size(), 1) << boxes.last().prompt.toStdString();
    }
    const QString users = QStringLiteral("SELECT * FROM Uzivatele ORDER BY Uzivatel");
    const QString rights = QStringLiteral("SELECT * FROM Pristupy ORDER BY Uzivatel, Klic");
    EXPECT_EQ(RawFile(a).rows(users), RawFile(central).rows(users));
    EXPECT_EQ(RawFile(a).rows(rights), RawFile(central).rows(rights));
    EXPECT_EQ(RawFile(a).value(QStringLiteral("SELECT Nazev FROM Zarizeni WHERE Id = 13")), QStringLiteral("Nový"));
    startsAgain();
  }
}

}  // namespace
}  // namespace linktest
