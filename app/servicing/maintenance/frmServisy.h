#pragma once
// The maintenance records window of the current device: the records grid, the device's
// plans under it, the record detail for each row and the save with the order states.
#include "app/servicing/maintenance/MaintenanceSave.h"
#include "app/shell/Neighbours.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QPushButton;
class frmMdiRiruda;

namespace tamb {
class FlgEdit;
class FlgEColumn;
}  // namespace tamb

namespace izorv::servicing {

class frmServisy : public QDialog {
  Q_OBJECT
 public:
  explicit frmServisy(frmMdiRiruda& main, QWidget* parent = nullptr);
  ~frmServisy() override;

  // Finds the device (the active card, else the device list's current row); Loaded tells.
  void Form_Load();
  bool Loaded() const { return m_loaded; }
  // Rights, locks, then the modal display; false when the window did not open.
  bool Run();
  void Unload();

  // Builds the row sets and grids (the first activation).
  void FirstActivate();
  // Writes everything pending; false after telling the user that nothing was written.
  bool SaveServisy();
  // Recomputes the plans' last and planned dates from the records grid.
  void UpdatePlanLastDates();
  // The "Protokol" commands on the current row: its protocol file (Soubor, a file of the
  // data folder's Dokumenty) or its preview picture (ImgServisy).
  void mnuZobraz_Click();
  void mnuPrirad_Click();
  void mnuPriradS_Click();
  void mnuDelNahled_Click();
  // How a file of Dokumenty and a preview picture are chosen (tests replace them).
  std::function<QString()> chooseFile;
  std::function<void(long id)> previewWindow;
  // Menu states of the records grid's current row.
  void flg_RowChange();

  // Whether anything is pending: either grid, or spare parts cached by the detail.
  bool HasPendingChanges() const;

  // Buttons.
  void cmdZapis_Click();
  void cmdOk_Click();
  void cmdStorno_Click();

  long IdZarizeni() const { return m_idZarizeni; }
  bool ReadOnly() const { return m_readOnly; }
  tamb::FlgEdit* flg() const { return m_flg; }
  tamb::FlgEdit* flgPlan() const { return m_flgPlan; }
  QGroupBox* fraPlan() const { return m_fraPlan; }
  QPushButton* cmdZapis() const { return m_cmdZapis; }
  QPushButton* cmdOk() const { return m_cmdOk; }
  QAction* mnuZobraz() const { return m_mnuZobraz; }
  PendingMaintenance& pending() { return m_pending; }
  // The device's name as the caption shows it.
  QString DeviceName() const { return m_deviceName; }
  // The service type name of a code (the code itself when the code list lacks it).
  QString TypeName(const QString& kod) const;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void buildControls();
  void layoutControls();
  void addRecordColumns();
  void addPlanColumns();
  bool queryUnload();
  void flg_RowAdd();
  void flg_ForceUpdate(bool* enable, int* typ);
  void flg_ReadVirtualData(vb::Variant* value, tamb::FlgEColumn* col, int row);
  void flgPlan_Edited(int* typ, QString* col);
  void flg_RowEdit(bool* cancel);
  void refreshAfterSave(const SavedDevice& saved);
  void fitContentColumns();
  void saveLayout();
  QString pictureFolder() const;
  long rowId() const;
  QString rowSoubor() const;
  bool previewAllowed() const;

  frmMdiRiruda& m_main;
  bool m_loaded = false;
  long m_idZarizeni = 0;
  bool m_readOnly = false;
  bool m_firstActivate = false;
  bool m_storno = false;
  bool m_closingByOk = false;
  bool m_locked = false;
  bool m_savedBeforeAdd = true;  // the records grid's state when its last new row was added
  QString m_deviceName;
  QHash<QString, QString> m_typeNames;  // C_Servisy: code (upper case) -> name
  PendingMaintenance m_pending;

  QMenuBar* m_menuBar = nullptr;
  QMenu* m_mnuNahled = nullptr;
  QAction* m_mnuZobraz = nullptr;
  QAction* m_mnuPrirad = nullptr;
  QAction* m_mnuPriradS = nullptr;
  QAction* m_mnuDelNahled = nullptr;
  tamb::FlgEdit* m_flg = nullptr;
  QGroupBox* m_fraPlan = nullptr;
  tamb::FlgEdit* m_flgPlan = nullptr;
  QWidget* m_fra = nullptr;
  QPushButton* m_cmdZapis = nullptr;
  QPushButton* m_cmdOk = nullptr;
  QPushButton* m_cmdStorno = nullptr;
};

// The records window as the main window opens it: loaded, run and unloaded per command.
class MaintenanceWindow : public ILoadedGatedWindow {
 public:
  explicit MaintenanceWindow(frmMdiRiruda& main) : m_main(main) {}
  void Load() override;
  bool Loaded() const override { return m_form && m_form->Loaded(); }
  bool Run() override;
  void Unload() override;
  frmServisy* form() const { return m_form; }

 private:
  frmMdiRiruda& m_main;
  QPointer<frmServisy> m_form;
};

// Installs the records window and the plans pop-up into the main window.
void InstallMaintenance(frmMdiRiruda& main);

}  // namespace izorv::servicing
