#pragma once
// frmDefSkupin, "Definice sekcí evidence": the register sections. Saving rewrites them in one
// transaction together with the rights of sections that are gone, then brings the rights,
// the section menu and, when the current section vanished, the device list up to date.
// Only one administrator at a time edits them (lock "DefSkupin").

#include "app/admin/AdminWindow.h"

class QPushButton;

namespace tamb {
class FlgEdit;
}

namespace db {
class Recordset;
}

namespace izorv::admin {

class frmDefSkupin : public AdminDialog {
  Q_OBJECT
 public:
  // Opens the window modal for a user with the right "Admin" (else its refusal); false when
  // refused or another administrator has it open.
  static bool Run();

  explicit frmDefSkupin(QWidget* parent = nullptr);
  ~frmDefSkupin() override;

  void flg_RowAdd();
  void flg_ForceUpdate(bool* enableUpdate, int* typUpdate);
  void cmdOk_Click();

  tamb::FlgEdit* Grid() const { return m_flg; }

 protected:
  bool queryUnload() override;
  tamb::FlgEdit* widthsGrid() const override { return m_flg; }
  void firstShowing() override;

 private:
  tamb::FlgEdit* m_flg = nullptr;
  QPushButton* m_cmdOk = nullptr;
  QPushButton* m_cmdStorno = nullptr;
  std::shared_ptr<db::Recordset> m_rs;
};

}  // namespace izorv::admin
