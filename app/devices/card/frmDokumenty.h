#pragma once
// frmDokumenty, the documents of a device: rows of Dokumenty edited in a grid and saved in
// one transaction, with the preview picture or assigned file of each row.
#include <QDialog>
#include <memory>

#include "app/devices/card/GatedDialog.h"
#include "app/shell/Neighbours.h"

class QAction;
class QMenu;
class QPushButton;
class frmMdiRiruda;

namespace tamb {
class FlgEdit;
}

namespace izorv::card {

class DeviceCard;

// The name of a document of type P or N: the type's caption and a blank before it, cut to
// 50 characters; a name that has the prefix already keeps it once.
QString DocumentName(const QString& typ, const QString& name);

class frmDokumenty : public QDialog {
  Q_OBJECT
 public:
  frmDokumenty(DeviceCard& card, frmMdiRiruda& main);
  ~frmDokumenty() override;

  void Form_Load();
  bool Loaded() const { return m_loaded; }
  // The right, read-only state and lock, then the grid; false when refused (nothing held).
  bool Prepare();
  bool Run();

  bool SaveList();
  void cmdZapis_Click();
  void cmdOk_Click();
  void cmdStorno_Click();

  // The "Náhled" commands for the grid's current row.
  void mnuZobraz_Click();
  void mnuPrirad_Click();
  void mnuPriradS_Click();
  void mnuDelNahled_Click();
  // Tests replace the file choice and the preview window.
  std::function<QString()> chooseFile;
  std::function<void(long id)> previewWindow;

  tamb::FlgEdit* flg() const { return m_flg; }
  QMenu* mnuNahled() const { return m_mnuNahled; }
  long IdZ() const { return m_idZ; }
  bool ReadOnly() const { return m_readOnly; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void release();
  void menuState();
  QString rowSoubor() const;
  long rowId() const;
  QString pictureFolder() const;

  DeviceCard& m_card;
  frmMdiRiruda& m_main;
  tamb::FlgEdit* m_flg = nullptr;
  QMenu* m_mnuNahled = nullptr;
  QAction* m_mnuZobraz = nullptr;
  QAction* m_mnuPrirad = nullptr;
  QAction* m_mnuPriradS = nullptr;
  QAction* m_mnuDelNahled = nullptr;
  QPushButton* m_cmdZapis = nullptr;
  QPushButton* m_cmdOk = nullptr;
  bool m_loaded = false;
  long m_idZ = 0;
  bool m_readOnly = false;
  bool m_storno = false;
  bool m_closingFromCode = false;
  bool m_locked = false;
};

using Documents = GatedDialog<frmDokumenty>;

}  // namespace izorv::card
