// The program iZorv: the main window is its start-up object.
#include <QApplication>

#include "app/admin/Administration.h"
#include "app/codelists/CodeLists.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/vbrt/Regional.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tamb"));
  QApplication::setApplicationName(QStringLiteral("iZorv"));
  vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech());

  izorv::admin::InstallAdministration();
  frmMdiRiruda mainWindow;
  izorv::codelists::CodeLists codeLists(&mainWindow);
  mainWindow.MDIForm_Load();
  return app.exec();
}
