#pragma once
// The main window's side of the data location dialog frmDataPath: the session moved from the
// former data file to the new one (logout, then the login with its checks, the rights, the
// section, the caption and the section menu of the new file), the device list built again,
// the mode in the status bar, and the immediate end when no data file can be opened.

#include <QObject>
#include <QString>

#include "app/core/frmDataPath.h"
#include "app/shell/Neighbours.h"

class frmMdiRiruda;

namespace izorv::shell {

class DataPathHost : public QObject, public IDataPathHost, public IModalWindow {
  Q_OBJECT

 public:
  // A child of the main window; programFolder holds the program and its own data file.
  DataPathHost(frmMdiRiruda& w, const QString& programFolder);
  ~DataPathHost() override;

  // Opens frmDataPath modal over the main window.
  void ShowModal() override;

  void logOutOfCurrentData() override;
  bool logInToCurrentData(QString* refusal) override;
  void reloadDeviceList() override;
  void setStatusPanel2(const QString& text) override;
  void quitNow() override;

 private:
  frmMdiRiruda& m_w;
  QString m_programFolder;
};

// Installs the dialog as the main window's "Umístění souboru dat" for the rest of the run.
void InstallDataPathDialog(frmMdiRiruda& w, const QString& programFolder);

}  // namespace izorv::shell
