#pragma once
// A remote workstation as its user meets it: the main window with the server link under
// it, a device list standing on one device, the report overview, and the user's clicks into
// their menus. The server is a real process on loopback (LinkFixture).

#include "tests/server/LinkFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTableView>

#include "app/servicing/revize/frmPrehledRevizi.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "platform/ui/MsgBox.h"

namespace linktest {

// The central data every desk test starts from: two cards (one free, one with a Null mark),
// a maintenance record and a note of the first, and two reports.
inline const char* const kDeskSeed[] = {
    "INSERT INTO Zarizeni(Id,Nazev,Sekce,Zamek) VALUES (7,'Defibrilátor',0,''),(9,'Monitor',0,NULL)",
    "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) VALUES (50,7,'O','2026-01-05',1250.5)",
    "INSERT INTO Poznamky(Id,Poznamka) VALUES (7,'Centrální poznámka')",
    "INSERT INTO Revize(Id,Id_Z,DRevize,Zamek,Stav,Zavada) VALUES (5,7,'2026-01-10','','','Žádná'),"
    "(6,9,'2026-01-11',NULL,'','Žádná')",
};

// Every right granted, no administrator.
struct DeskRights : IRights {
  bool Administrator() const override { return false; }
  bool IsEnable(int) const override { return true; }
};

class RemoteDesk : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    if (HasFatalFailure()) return;
    RawFile c(central);
    for (const char* sql : kDeskSeed) c.exec(QString::fromUtf8(sql));
    main = new frmMdiRiruda();
    Neighbours::setRights(&rights);
    main->show();
    // Whenever the link asks for the server password, the user at the desk types it into
    // its box and clicks OK.
    passwordTyper = std::make_unique<QTimer>();
    passwordTyper->setInterval(20);
    QObject::connect(passwordTyper.get(), &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->objectName() != QLatin1String("frmHesloServer") || modal == answered) return;
      answered = modal;
      auto* box = modal->findChild<QLineEdit*>(QStringLiteral("txtHeslo"));
      QTest::mouseClick(box, Qt::LeftButton);
      QTest::keyClicks(box, QStringLiteral("heslo-") + user);
      QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    passwordTyper->start();
  }

  void TearDown() override {
    passwordTyper.reset();
    overview.reset();
    Neighbours::setServerLink(nullptr);
    Neighbours::setRights(nullptr);
    LinkFixture::TearDown();
    delete main;
  }

  // The user sits at the workstation: its data file open, the link window under the main
  // window, the password typed when the link asks for it. The menus stand as the device
  // list leaves them in remote access with a current device.
  void sitAt(const QString& file, const QString& login) {
    overview.reset();
    useWorkstation(file, login);
    user = login;
    link = std::make_unique<izorv::serverlink::frmKomunikace>(main);
    Neighbours::setServerLink(link.get());
    for (const char* item : {"mnuZamkni", "mnuOdemkni"}) {
      main->MenuItem(QString::fromLatin1(item))->setVisible(true);
      main->SetItemEnabled(QString::fromLatin1(item), true);
    }
  }

  // Signs in on a new workstation and reloads all data from the server through the menu.
  QString newWorkstation(const QString& name, const QString& login) {
    const QString file = makeWorkstation(name);
    sitAt(file, login);
    ui::MsgBoxScript boxes{ui::vbYes};
    clickMenu(QStringLiteral("mnuSet"), QStringLiteral("mnuNactiData"));
    EXPECT_EQ(boxes.boxes().size(), 1) << "a reload that failed or said more than its question";
    return file;
  }

  // Opens a menu of the main window's menu bar with the mouse and clicks its item.
  void clickMenu(const QString& menuName, const QString& itemName) {
    QMenu* menu = main->Menu(menuName);
    QAction* item = main->MenuItem(itemName);
    ASSERT_TRUE(menu && item) << itemName.toStdString();
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << itemName.toStdString() << " cannot be chosen";
    QMenuBar* bar = main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000)) << menuName.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
  }

  // The user checks a card (table Zarizeni: the device list stands on it, and the user
  // chooses from the main window's menu) or a report (Revize: from the report overview)
  // out or in.
  void checkOut(const QString& table, const QString& file, long id) {
    if (table == QLatin1String("Revize")) return clickReportItem(id, QStringLiteral("mnuZamkni"));
    showCard(file, id);
    clickMenu(QStringLiteral("mnuEvidence"), QStringLiteral("mnuZamkni"));
  }
  void checkIn(const QString& table, const QString& file, long id) {
    if (table == QLatin1String("Revize")) return clickReportItem(id, QStringLiteral("mnuOdemkni"));
    showCard(file, id);
    clickMenu(QStringLiteral("mnuEvidence"), QStringLiteral("mnuOdemkni"));
  }
  // The record's mark in a data file; "<null>" for Null.
  QString markOf(const QString& file, const QString& table, long id) {
    return RawFile(file).value(QStringLiteral("SELECT ifnull(Zamek,'<null>') FROM %1 WHERE Id=%2").arg(table).arg(id));
  }
  void showCard(const QString& file, long id) {
    showInList(file, id);
    if (RawFile(file).value(QStringLiteral("SELECT Zamek IS NULL FROM Zarizeni WHERE Id=%1").arg(id)) ==
        QLatin1String("1"))
      list.fields[QStringLiteral("zamek")] = vb::Variant::Null();
  }

  // The report overview of every report; the user clicks the report's row, opens the
  // pop-up menu with the right button and clicks the item.
  void clickReportItem(long id, const QString& itemName) {
    if (!overview) {
      overview = std::make_unique<izorv::inspections::frmPrehledRevizi>(main);
      overview->show();
      ASSERT_TRUE(QTest::qWaitFor([this] { return overview->Loaded(); }, 10000));
    }
    tamb::FlgEdit* grid = overview->grid();
    int row = 0;
    for (int r = 1; r <= grid->Rows() && row == 0; ++r)
      if (grid->TextMatrix(r, "Id") == QString::number(id)) row = r;
    ASSERT_NE(row, 0) << "no row of report " << id;
    QTableView* view = grid->flg();
    const QRect cell = view->visualRect(view->model()->index(row - 1, 1));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    QMenu* menu = overview->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000)) << "no pop-up menu";
    QAction* item = overview->action(itemName);
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << itemName.toStdString() << " cannot be chosen";
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
  }

  // With IZORV_SHOTS naming a folder, a box the user was shown is shown once more, unscripted,
  // over the main window as the user sees it, saved as name.png there and closed with Enter.
  void shootBox(const ui::MsgBoxRecord& box, const QString& name) {
    const QString folder = qEnvironmentVariable("IZORV_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QTimer shooter;
    shooter.setInterval(100);
    QObject::connect(&shooter, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible() || modal->objectName() == QLatin1String("frmHesloServer")) return;
      shooter.stop();
      QPixmap picture = main->grab();
      QPainter p(&picture);
      p.drawPixmap(main->mapFromGlobal(modal->mapToGlobal(QPoint(0, 0))), modal->grab());
      p.end();
      EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
      QTest::keyClick(modal, Qt::Key_Return);
    });
    shooter.start();
    ui::MsgBox(box.prompt, box.style, box.title);
  }

  frmMdiRiruda* main = nullptr;
  DeskRights rights;
  QString user;
  std::unique_ptr<QTimer> passwordTyper;
  QPointer<QWidget> answered;
  std::unique_ptr<izorv::inspections::frmPrehledRevizi> overview;
};

// Alice at her workstation, reloaded from a running server.
class AlicesDesk : public RemoteDesk {
 protected:
  void SetUp() override {
    RemoteDesk::SetUp();
    if (HasFatalFailure()) return;
    startServer();
    a = newWorkstation(QStringLiteral("a"), QStringLiteral("alice"));
  }

  QString a;
};

}  // namespace linktest
