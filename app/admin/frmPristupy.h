#pragma once
// frmPristupy, "Přístupová oprávnění uživatele k funkcím programu": the level of every right
// of one chosen user at a time, the function rights and one per register section. Only the
// administrator opens it, and only one administrator at a time (lock "Pristupy"). From it the
// users' list frmUzivatele opens.

#include <QHash>
#include <QList>

#include "app/admin/AdminData.h"
#include "app/admin/AdminWindow.h"
#include "platform/vbrt/Variant.h"

class QLabel;
class QPushButton;

namespace tamb {
class FlgEdit;
class FlgEColumn;
class FTextBox;
}  // namespace tamb

namespace db {
class Recordset;
}

namespace izorv::admin {

class frmPristupy : public AdminDialog {
  Q_OBJECT
 public:
  // Opens the window modal for the administrator; false without a message for anybody else,
  // false when another administrator has it open (the lock's own message).
  static bool Run();

  explicit frmPristupy(QWidget* parent = nullptr);
  ~frmPristupy() override;

  // The handlers of the window's controls.
  void ftbUzivatel_ListChanged();
  void flg_ReadVirtualData(vb::Variant* vValue, tamb::FlgEColumn* col, int nRow);
  void flg_WriteVirtualData(vb::Variant* vValue, tamb::FlgEColumn* col, int nRow);
  void flg_RowChange();
  void flg_SaveCell(bool* enableSave, vb::Variant* cellValue, tamb::FlgEColumn* col, tamb::FTextBox* box);
  void cmdOk_Click();
  void cmdZapis_Click();
  void cmdUzivatele_Click();

  // State, for the users' list and tests.
  QString ShownUser() const { return m_shownUser; }
  bool Pending() const { return m_pending; }
  const QList<RightRow>& Rights() const { return m_rows; }
  tamb::FlgEdit* Grid() const { return m_flg; }
  tamb::FTextBox* UserBox() const { return m_ftbUzivatel; }

  // The users' list is shown through this (tests replace it).
  static void setUsersWindow(std::function<void(QWidget* parent)> show);

 protected:
  bool queryUnload() override;
  tamb::FlgEdit* widthsGrid() const override { return m_flg; }
  void firstShowing() override;

 private:
  // The row of the rights list that the grid's current record shows; -1 when none.
  int currentRight() const;
  void LoadUserRights();
  bool SaveUserRights();
  // Asks whether the shown user's changes are to be saved; true when they were saved or
  // dropped by the answer, false when a save failed.
  bool askSaveShown(bool reloadOnNo);
  void fillUsers(const QString& select);

  tamb::FTextBox* m_ftbUzivatel = nullptr;
  tamb::FlgEdit* m_flg = nullptr;
  QLabel* m_lbl = nullptr;
  QPushButton* m_cmdOk = nullptr;
  QPushButton* m_cmdZapis = nullptr;
  QPushButton* m_cmdUzivatele = nullptr;
  QPushButton* m_cmdStorno = nullptr;

  std::shared_ptr<db::Recordset> m_rs;  // one record per right, for the grid
  QList<RightRow> m_rows;               // the levels being edited
  QHash<QString, int> m_byKey;          // trimmed key -> row
  QString m_shownUser;
  bool m_pending = false;
  bool m_quietList = false;  // the user box is set back by the window itself
};

}  // namespace izorv::admin
