// The program iZorv: the main window is its start-up object.
#include <QApplication>

#include "app/codelists/CodeLists.h"
#include "app/devices/list/DeviceRegister.h"
#include "app/servicing/inspections/Inspections.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/vbrt/Regional.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tamb"));
  QApplication::setApplicationName(QStringLiteral("iZorv"));
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());

  frmMdiRiruda mainWindow;
  izorv::codelists::CodeLists codeLists(&mainWindow);
  izorv::inspections::Inspections inspections(&mainWindow);
  // The device list is the start window: the login opens it.
  izorv::devices::InstallDeviceRegister(mainWindow);
  mainWindow.MDIForm_Load();
  return app.exec();
}
