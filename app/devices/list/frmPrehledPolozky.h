#pragma once
// frmPrehledPolozky, "Nastavení položek přehledu zařízení": the user's columns of the
// device list as rows of a grid (field from the catalogue, header, alignment), added,
// deleted, moved or reset to the default set; OK stores them and rebuilds the list.

#include <QDialog>

class QPushButton;
class QToolButton;

namespace tamb {
class FlgEdit;
}

namespace izorv::devices {

class frmPrehled;

class frmPrehledPolozky : public QDialog {
  Q_OBJECT

 public:
  static const QString kCaption;

  // list: the device list to rebuild on OK (none in tests of the dialog alone).
  explicit frmPrehledPolozky(frmPrehled* list, QWidget* parent = nullptr);
  ~frmPrehledPolozky() override;

  // Checks right 25 and the lock "NastPrehl", shows the dialog modal; false when refused.
  static bool Run(frmPrehled* list, QWidget* parent);

  tamb::FlgEdit* flg() const { return m_flg; }
  // The rows as they stand: field, header, alignment text, width.
  QStringList rowTexts() const;

  // Fills the rows from the stored set (done when the dialog is first shown).
  void fillRows();
  void cmdUp_Click();
  void cmdDn_Click();
  void cmdReset_Click();
  void cmdOk_Click();
  void cmdStorno_Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void addRow(const QString& field, const QString& title, const QString& align, const QString& width);
  void setCell(int row, const char* column, const QString& text);
  QString cell(int row, const char* column) const;
  void swapRows(int a, int b);
  void storeWidths();

  frmPrehled* m_list;
  tamb::FlgEdit* m_flg = nullptr;
  bool m_filled = false;
  bool m_lDotaz = false;
  bool m_fromProgram = false;
};

}  // namespace izorv::devices
