#pragma once
// frmZaloha, "Záloha dat evidence": an administrator backs the data file up into a folder,
// restores it from such a folder, or (with an empty folder box) resets the data. One such
// window at a time across all workstations (lock "Zaloha"). The work itself is in
// BackupWork.h; this window asks, checks, shows the progress and tells the outcome.
//
// The folder of an operation is the folder box's value when the command starts; an edit of
// the box while the work runs does not move the work elsewhere.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tamb {
class FTextBox;
}

namespace izorv::datafiles {

class frmZaloha : public QDialog {
  Q_OBJECT
 public:
  // Opens the window modal; false when refused (remote access with checked-out records, not
  // an administrator, or another administrator has the window open).
  static bool Run();

  explicit frmZaloha(QWidget* parent = nullptr);
  ~frmZaloha() override;

  // Fills the date box from the marker file of the folder in the folder box.
  void ShowBackupDate();

  void cmdBackup_Click();
  void cmdRestore_Click();
  void cmdRefresh_Click() { ShowBackupDate(); }

  bool busy() const { return lBusy; }

  tamb::FTextBox* ftbPath = nullptr;
  tamb::FTextBox* ftbDate = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* cmdBackup = nullptr;
  QPushButton* cmdRestore = nullptr;
  QPushButton* cmdRefresh = nullptr;
  QPushButton* cmdStorno = nullptr;
  QProgressBar* bar = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void Form_Load();
  void setRunning(bool running);
  void setBar(int position);
  // Writes the folder as BackupPath when the user edited the box; false when that failed
  // (the settings routine has told the user).
  bool storeFolder(const QString& folder);
  // The device list built again from the stored layout on the data as they now stand.
  static void rebuildDeviceList();

  bool lBusy = false;
};

}  // namespace izorv::datafiles
