#pragma once
// frmRevize: the editor of one inspection report. A new report of a device, an existing one
// for change or for viewing; the device block and the class limits read-only beside the
// report block; numbering, the record lock "Revize" and printing.

#include <QDialog>
#include <QMap>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace db {
class Recordset;
}
namespace tamb {
class FTextBox;
}

namespace izorv::inspections {

class frmRevize : public QDialog {
  Q_OBJECT
 public:
  explicit frmRevize(QWidget* parent = nullptr);
  ~frmRevize() override;

  // Set by the opener before Run: the overview's recordset standing on the report (an
  // existing report), the new-report flag and the device of a new report.
  std::shared_ptr<db::Recordset> rsRev;
  bool lNovyZaznam = false;
  long IdZ = 0;
  // The number of the report shown (0 for a new or an unissued one).
  long IdR = 0;

  // Decides whether the report may be opened and in which mode, takes the record lock and
  // shows the window modally. False when refused (the user has been told).
  bool Run(bool ReadOnly);
  // Run without showing: the checks, the mode and the lock. Tests show the window themselves.
  bool Prepare(bool ReadOnly);
  // The loading when the window becomes active; it fills the window on the first activation
  // only, so a later one never brings back what the opener read before a save.
  void Form_Activate();

  bool ReadOnly() const { return m_readOnly; }
  // The number whose record lock the window holds (none: -1).
  long LockedId() const { return m_lockedId; }

  // The commands of the buttons.
  bool Zapis();
  void cmdOk_Click();
  void cmdZapis_Click();
  void cmdStorno_Click();
  void cmdTisk_Click();

  // The box of that name (ftbID, ftbNoov, ...), nullptr when there is none.
  tamb::FTextBox* box(const QString& name) const;
  QPlainTextEdit* txtZavada() const { return m_txtZavada; }
  QPlainTextEdit* txtAdresa() const { return m_txtAdresa; }
  QTabWidget* tabs() const { return m_tabs; }
  bool FormChanged() const;

  // The issue question of a report saved in remote access: Yes, No or Cancel.
  static int AskIssue();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void done(int r) override;

 private:
  tamb::FTextBox* addBox(const char* name, int maxLength = 0);
  void buildLayout();
  void loadDeviceBlock();
  void loadReportBlock();
  void setNewDefaults();
  void makeReadOnly();
  void ftbDPRevize_ValidateEx();
  void ftbRevizak_ListChanged();
  void unloadWindow();  // closes by code: no question
  void releaseLock();

  QMap<QString, tamb::FTextBox*> m_boxes;
  QPlainTextEdit* m_txtAdresa = nullptr;
  QPlainTextEdit* m_txtZavada = nullptr;
  QTabWidget* m_tabs = nullptr;
  QPushButton* m_cmdTisk = nullptr;
  QPushButton* m_cmdZapis = nullptr;
  QPushButton* m_cmdOk = nullptr;
  QPushButton* m_cmdStorno = nullptr;

  bool m_readOnly = false;
  bool m_loaded = false;
  bool m_byStorno = false;
  bool m_byCode = false;
  bool m_closing = false;
  bool m_zavadaChanged = false;
  bool m_filling = false;
  long m_lockedId = -1;
};

}  // namespace izorv::inspections
