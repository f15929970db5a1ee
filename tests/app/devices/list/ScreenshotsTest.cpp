// Pictures of the register's windows for looking at them as a user would: written only
// when IZORV_SHOTS names a folder (run under a real display server).
#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "app/core/Settings.h"
#include "app/devices/list/frmHZmeny.h"
#include "app/devices/list/frmPrehled.h"
#include "app/devices/list/frmPrehledPolozky.h"
#include "app/devices/list/frmVybrat.h"
#include "controls/inputbox/FTextBox.h"
#include "tests/app/devices/list/ListWindowsFixture.h"

using namespace izorv::devices;
using listtest::ListWindows;

// Skipped unless IZORV_SHOTS names a folder. Three hundred devices are added so the grid has to
// scroll. Pictures of the list, the selection before and after it runs, the bulk change and the
// column window go into that folder.
TEST_F(ListWindows, Screenshots) {
  const QString folder = qEnvironmentVariable("IZORV_SHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS not set";
  QDir().mkpath(folder);
  cRegSuffix = QStringLiteral("\\/opt/izorv");
  const char* names[] = {"Defibrilátor", "EKG přístroj",      "Infuzní pumpa", "Monitor vitálních funkcí",
                         "Odsávačka",    "Plicní ventilátor", "Sterilizátor",  "Ultrazvuk"};
  QStringList values;
  // Ids 10 to 309. Each field comes from i: for i = 21, the name is names[5] with " 21", type "Typ
  // 8", section 2 and service organisation 5 (21 is a multiple of 3). DUdrzby is 2026-01-22 (21
  // days on) and JeObjednavka is 1 (21 is a multiple of 7).
  for (int i = 10; i < 310; ++i)
    values << QStringLiteral("(%1,'%2 %1','Typ %3','INV-%1',%4,%5,'%6',%7,'Poznámka k zařízení %1')")
                  .arg(i)
                  .arg(QString::fromUtf8(names[i % 8]))
                  .arg(i % 13)
                  .arg(1 + i % 2)
                  .arg(i % 3 == 0 ? 5 : 0)
                  .arg(QDate(2026, 1, 1).addDays(i % 60).toString(Qt::ISODate))
                  .arg(i % 7 == 0 ? 1 : 0);
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Typ,InvCis,Sekce,ServisOrg,DUdrzby,JeObjednavka,"
                                "Poznamka) VALUES ") +
                 values.join(QLatin1Char(','))),
            SQLITE_OK);
  Neighbours::setDeviceList(nullptr);
  frmPrehled* frm = InstallDeviceList(*w);
  w->resize(1200, 800);
  frm->Run(nullptr, false);
  settle();
  w->grab().save(QDir(folder).filePath(QStringLiteral("list-prehled.png")));

  RecordSelection selection(*w);
  selection.ShowNonModal();
  settle();
  selection.window()->box(QStringLiteral("ftbNazev"))->setValue(QStringLiteral("%EKG%|Monitor*"));
  settle();
  w->grab().save(QDir(folder).filePath(QStringLiteral("list-vybrat.png")));
  {
    // The scoped script answers any message box that running the selection shows.
    ui::MsgBoxScript boxes{ui::vbOK};
    selection.window()->cmdVybrat_Click();
  }
  settle();
  w->grab().save(QDir(folder).filePath(QStringLiteral("list-vybrano.png")));

  frmHZmeny bulk(*frm, w);
  bulk.adjustSize();
  bulk.show();
  settle();
  // A default QElapsedTimer is invalid, so the first pass starts it. Events are then processed for
  // at least 200 ms before the grab.
  for (QElapsedTimer t; !t.isValid() || t.elapsed() < 200;) {
    if (!t.isValid()) t.start();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  bulk.grab().save(QDir(folder).filePath(QStringLiteral("list-hzmeny.png")));
  bulk.hide();

  frmPrehledPolozky columns(frm, w);
  columns.show();
  settle();
  for (QElapsedTimer t; !t.isValid() || t.elapsed() < 200;) {
    if (!t.isValid()) t.start();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  columns.grab().save(QDir(folder).filePath(QStringLiteral("list-polozky.png")));
  columns.hide();
}
