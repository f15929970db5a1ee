#pragma once
// frmUzivatele, "Uživatelé programu": the program's users with their logins and names,
// whether each is logged in now, the last login and the number of logins. The administrator
// adds, renames and deletes users here; saving also drops the stored rights of every login
// that no longer exists. Opened modal from the rights editor, which holds the lock
// "Pristupy" meanwhile.

#include <QHash>

#include "app/admin/AdminWindow.h"
#include "platform/vbrt/Variant.h"

class QPushButton;
class QTimer;

namespace tamb {
class FlgEdit;
class FlgEColumn;
class FTextBox;
}  // namespace tamb

namespace db {
class Recordset;
}

namespace izorv::admin {

class frmUzivatele : public AdminDialog {
  Q_OBJECT
 public:
  explicit frmUzivatele(QWidget* parent = nullptr);
  ~frmUzivatele() override;

  // The handlers of the window's controls.
  void flg_ReadVirtualData(vb::Variant* vValue, tamb::FlgEColumn* col, int nRow);
  void flg_SaveCell(bool* enableSave, vb::Variant* cellValue, tamb::FlgEColumn* col, tamb::FTextBox* box);
  void flg_ForceUpdate(bool* enableUpdate, int* typUpdate);
  void flg_Edited(int* typUpdate, QString* colName);
  void tmrRefresh_Timer();
  void cmdOk_Click();

  bool Pending() const { return m_pending; }
  tamb::FlgEdit* Grid() const { return m_flg; }
  std::shared_ptr<db::Recordset> Users() const { return rsD; }
  QTimer* RefreshTimer() const { return m_tmrRefresh; }

 protected:
  bool queryUnload() override;
  tamb::FlgEdit* widthsGrid() const override { return m_flg; }
  void firstShowing() override;

 private:
  // What the virtual columns show for a login.
  struct Session {
    QString isLog;
    QString lastLog;
    vb::Variant pocLog;
  };
  Session sessionOf(const QString& login);

  tamb::FlgEdit* m_flg = nullptr;
  QPushButton* m_cmdOk = nullptr;
  QPushButton* m_cmdStorno = nullptr;
  QTimer* m_tmrRefresh = nullptr;
  std::shared_ptr<db::Recordset> rsD;
  QHash<QString, Session> m_sessions;  // read for a row's first virtual cell, used by the rest
  bool m_pending = false;
};

}  // namespace izorv::admin
