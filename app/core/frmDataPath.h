#pragma once
// frmDataPath, "Nastavení dat aplikace": where the data file iZorv.mdb lies, and whether the
// workstation works on the shared data ("intranet") or in remote access on its own copy, with
// the central server's address and port and the optional switch to the company network folder.
//
// OK switches the open data file at once: the session on the former file ends, the chosen file
// is opened as the gateway's main connection, its data version must have the program's major
// and minor numbers and the user must be allowed to log in to it; only then are the choices
// stored, the mode and the data folder (cDataPath) changed. Whenever the new file cannot be
// used the former file is opened again, the user logged in there again and nothing is stored;
// when even that fails the program ends at once.
//
// What the dialog needs of the main window and the session lives behind IDataPathHost, so
// that the data layer does not depend on the shell (and tests give a fake).

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tamb {
class FTextBox;
}

namespace izorv {

class IDataPathHost {
 public:
  virtual ~IDataPathHost() = default;
  // Ends the user's session on the open data file: the session table let go and dropped,
  // the user's lock and login rows deleted.
  virtual void logOutOfCurrentData() = 0;
  // Logs the user in to the open data file with the login's checks (registered user, no
  // living earlier session). False when the user may not work on it; *refusal then says why
  // in one Czech sentence (without a line break).
  virtual bool logInToCurrentData(QString* refusal) = 0;
  // The device list built anew (its columns too) and the menu states set again.
  virtual void reloadDeviceList() = 0;
  // The second panel of the main window's status bar: "Internet" or "Intranet".
  virtual void setStatusPanel2(const QString& text) = 0;
  // Ends the program at once, without the orderly exit (no data file is open).
  virtual void quitNow() = 0;
};

class frmDataPath : public QDialog {
  Q_OBJECT

 public:
  // programFolder: the folder of the program and of its own data file, the fallback when
  // the chosen file is empty or missing. The dialog reads the settings at once.
  frmDataPath(IDataPathHost& host, const QString& programFolder, QWidget* parent = nullptr);
  ~frmDataPath() override;

  // The handlers of the controls (the buttons and options call them).
  void optIntranet_Click();
  void optInternet_Click();
  void chkAuto_Click();
  void cmdHledat_Click(int Index);
  void cmdOk_Click();
  void cmdStorno_Click();

  // The folder of a path: the text before its last "/" (the whole text without one).
  static QString FolderOf(const QString& path);

 private:
  void Form_Load();
  void storeSetting(const QString& name, const QString& value);
  // Opens file as the main connection; false with the database's reason when it cannot.
  bool openDataFile(const QString& file, QString* reason = nullptr);
  bool returnToFormerData(const QString& formerFile);
  void fatalEnd(const QString& reason);
  void finish();
  static void setEditable(tamb::FTextBox* box, bool editable);
  static QString boxText(tamb::FTextBox* box);

  IDataPathHost& m_host;
  QString m_programFolder;

  QRadioButton* optIntranet;
  QRadioButton* optInternet;
  QGroupBox* fraIntranet;
  QLabel* lblIntranet;
  tamb::FTextBox* ftbData;
  QGroupBox* fraInternet;
  QCheckBox* chkAuto;
  tamb::FTextBox* ftbLokalData;
  tamb::FTextBox* ftbNetData;
  tamb::FTextBox* ftbIP;
  tamb::FTextBox* ftbPort;
  QLabel* lblInternet[4];
  QPushButton* cmdHledat[3];
  QPushButton* cmdOk;
  QPushButton* cmdStorno;
};

}  // namespace izorv
