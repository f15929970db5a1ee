// The program iZorv: the main window is its start-up object.
#include "app/GridSettingsGate.h"
#include "app/admin/Administration.h"
#include "app/codelists/CodeLists.h"
#include "app/datafiles/DataFiles.h"
#include "app/devices/card/frmEditE.h"
#include "app/devices/list/DeviceRegister.h"
#include "app/devices/list/frmPrehled.h"
#include "app/orders/Orders.h"
#include "app/reports/Reports.h"
#include "app/serverlink/frmKomunikace.h"
#include "app/servicing/maintenance/frmServisy.h"
#include "app/servicing/revize/RevizeWindows.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/ui/Application.h"
#include "platform/vbrt/Regional.h"

int main(int argc, char** argv) {
  // An error that no handler caught is shown to the user and the program goes on.
  ui::Application app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tamb"));
  QApplication::setApplicationName(QStringLiteral("iZorv"));
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());
  // Standard buttons and file dialogs in Czech.
  ui::Application::installQtTranslations();

  izorv::admin::InstallAdministration();
  izorv::datafiles::InstallDataFiles();
  izorv::InstallGridSettingsGate();
  frmMdiRiruda mainWindow;
  // The device list is the start window: the login opens it.
  izorv::devices::frmPrehled* deviceList = izorv::devices::InstallDeviceRegister(mainWindow);
  izorv::reports::InstallReports(mainWindow, [deviceList] { return deviceList->flgE(); });
  izorv::codelists::CodeLists codeLists(&mainWindow);
  izorv::card::InstallDeviceCard(mainWindow);
  izorv::servicing::InstallMaintenance(mainWindow);
  izorv::inspections::Inspections inspections(&mainWindow);
  izorv::orders::Orders orders(mainWindow);
  izorv::serverlink::InstallServerLink(mainWindow);
  mainWindow.MDIForm_Load();
  return app.exec();
}
