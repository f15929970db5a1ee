// "Synchronizace dat" on a remote workstation, chosen from the main window's menu: refused
// while a report waits here for its number, and naming each table in the status bar while
// it copies it.
#include "tests/server/RemoteDesk.h"

#include <QPainter>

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

}  // namespace
}  // namespace linktest
