#pragma once
// frmPrehledRevizi: the overview of inspection reports, all of them or those of one device,
// highest number first. From its pop-up menu a report is viewed, edited, cancelled, printed,
// and in remote access checked out from the server and back in.

#include <QDialog>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPushButton;

namespace tamb {
class FlgEdit;
}

namespace izorv::inspections {

class frmRevize;

class frmPrehledRevizi : public QDialog {
  Q_OBJECT
 public:
  explicit frmPrehledRevizi(QWidget* parent = nullptr);
  ~frmPrehledRevizi() override;

  static const QString kCaption;

  // The device whose reports are listed; below 1 every report.
  void setZarizeni(long id) { m_zarizeni = id; }
  // False until the first activation has filled the grid.
  bool Loaded() const { return m_loaded; }

  // The loading on activation (the first one fills the grid).
  void Form_Activate();
  // The enabled and visible states of the pop-up menu for the current row.
  void NastavMenu();

  // The commands of the pop-up menu.
  void mnuProhl_Click();
  void mnuUprav_Click();
  void mnuZamkni_Click();
  void mnuOdemkni_Click();
  void mnuZrusit_Click();
  void mnuTisk_Click();

  tamb::FlgEdit* grid() const { return m_flg; }
  QMenu* menu() const { return m_mnuFunkce; }
  QAction* action(const QString& name) const { return m_actions.value(name); }

  // How a report is opened in the editor (tests replace it): the editor, set up by the
  // overview, and the view-only flag; returns Run's result.
  std::function<bool(frmRevize& editor, bool readOnly)> runEditor;

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void done(int r) override;  // every way of closing: stores the layout

 private:
  bool openEditor(bool readOnly);
  void requery();
  bool currentRow() const;
  std::optional<long> rowNumber() const;
  bool run(const QString& sql, long id);

  tamb::FlgEdit* m_flg = nullptr;
  QPushButton* m_cmdOk = nullptr;
  QMenu* m_mnuFunkce = nullptr;
  QMap<QString, QAction*> m_actions;
  long m_zarizeni = 0;
  bool m_loaded = false;
};

}  // namespace izorv::inspections
