#pragma once
// frmImport, "Probíhá import dat": an administrator picks another installation's data file
// iZorv.mdb and its code lists, organisations, sections and device cards are merged into the
// open data file (ImportWork.h). The window shows the step and the progress; the user cannot
// close it while it works, and it closes itself at the end.
//
// The chosen file is copied into the user's private temporary folder and the copy is read
// through the gateway's second connection, which may not write; both go at the end in every
// case, and an import removes the copies that interrupted imports left.

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QProgressBar;

namespace izorv::datafiles {

class RunFile;

class frmImport : public QDialog {
  Q_OBJECT
 public:
  // The menu command's window: the preparation, and when it accepts the file the window
  // shown modal with the run on its first activation.
  static void ShowModal();

  explicit frmImport(QWidget* parent = nullptr);
  ~frmImport() override;

  // The preparation: the file dialog, the refusals, the copy, the second connection and the
  // version check. False when the window is not to be shown (everything is released).
  bool Form_Load();
  // The run, the clean-up and the result.
  void Form_Activate();

  QLabel* lbl = nullptr;
  QProgressBar* bar = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void cleanUp();

  QString cImportFile;
  std::unique_ptr<RunFile> m_copy;
  bool m_secondConnection = false;
  bool m_activated = false;
  bool m_closingByProgram = false;
};

}  // namespace izorv::datafiles
