// The program iZorv: the main window is its start-up object.
#include <QApplication>

#include "app/GridSettingsGate.h"
#include "app/admin/Administration.h"
#include "app/codelists/CodeLists.h"
#include "app/devices/card/frmEditE.h"
#include "app/devices/list/DeviceRegister.h"
#include "app/orders/Orders.h"
#include "app/servicing/maintenance/frmServisy.h"
#include "app/servicing/revize/RevizeWindows.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/vbrt/Regional.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tamb"));
  QApplication::setApplicationName(QStringLiteral("iZorv"));
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());

  izorv::admin::InstallAdministration();
  izorv::InstallGridSettingsGate();
  frmMdiRiruda mainWindow;
  // The device list is the start window: the login opens it.
  izorv::devices::InstallDeviceRegister(mainWindow);
  izorv::codelists::CodeLists codeLists(&mainWindow);
  izorv::card::InstallDeviceCard(mainWindow);
  izorv::servicing::InstallMaintenance(mainWindow);
  izorv::inspections::Inspections inspections(&mainWindow);
  izorv::orders::Orders orders(mainWindow);
  mainWindow.MDIForm_Load();
  return app.exec();
}
