#pragma once
// The organisation windows frmCisOrg (manufacturers and suppliers) and frmCisSOrg (location
// and service organisations), and their contact windows frmCisKont and frmCisSKont.
//
// Under the organisation grid: the name (shown), three address lines (edited here and written
// into the current row when a box is left), a preview of the organisation's contacts that
// follows the current row 100 ms after it stops, "Upravit &kontakty", and "&Uložit", which
// saves and keeps the window open. A contact window edits the contacts of one organisation
// and commits its saves at once.

#include "app/codelists/frmCodeList.h"

#include <QTimer>

class QLabel;

namespace db {
class Recordset;
}

namespace izorv::codelists {

class frmCisKontakty;

class frmCisOrganizace : public frmCodeList {
  Q_OBJECT
 public:
  // ListId::Org or ListId::SOrg.
  explicit frmCisOrganizace(ListId id, QWidget* parent = nullptr);
  ~frmCisOrganizace() override;

  bool NovyZaznam = false;

  tamb::FlgEdit* flgK() const { return m_flgK; }
  tamb::FTextBox* ftbNazev() const { return m_ftbNazev; }
  tamb::FTextBox* ftbAdr(int i) const { return m_ftbAdr[i - 1]; }
  QPushButton* cmdKontakty() const { return m_cmdKontakty; }
  QPushButton* cmdZapis() const { return m_cmdZapis; }

  // The detail boxes and the preview for the current row (the timer's work).
  void tmr_Timer();
  // Opens the contacts of the current organisation (with a contact window of the test's own
  // when one is given).
  void cmdKontakty_Click();
  // The contacts window reports a save.
  void contactsSaved();

 protected:
  void Form_Activate() override;
  void addColumns() override;
  bool SaveList() override;
  void cmdOk_Click() override;
  void afterGiveUp() override;

 private:
  void preview(long id);
  void writeBack(int line);

  const OrganisationSpec& m_org;
  tamb::FTextBox* m_ftbNazev = nullptr;
  tamb::FTextBox* m_ftbAdr[3] = {};
  tamb::FlgEdit* m_flgK = nullptr;
  QPushButton* m_cmdKontakty = nullptr;
  QPushButton* m_cmdZapis = nullptr;
  QTimer m_tmr;
};

class frmCisKontakty : public frmCodeList {
  Q_OBJECT
 public:
  // ListId::Kont or ListId::SKont.
  explicit frmCisKontakty(ListId id, QWidget* parent = nullptr);
  ~frmCisKontakty() override;

  // The organisation whose contacts are edited; set before Run.
  std::shared_ptr<db::Recordset> rsOrg;
  // The organisation window that opened it (it is told about saves), or nullptr.
  frmCisOrganizace* orgWindow = nullptr;

  bool Run() override;
  void Unload() override;

  tamb::FTextBox* ftbJmeno() const { return m_ftbJmeno; }
  tamb::FTextBox* ftbKontakt() const { return m_ftbKontakt; }
  tamb::FTextBox* ftbPoznamka() const { return m_ftbPoznamka; }
  QPushButton* cmdZapis() const { return m_cmdZapis; }

 protected:
  void Form_Activate() override;
  bool SaveList() override;
  void cmdOk_Click() override;
  QString questionTitle() const override { return QStringLiteral("Kontakty organizace..."); }

 private:
  void rowChange();
  void writeBack(tamb::FTextBox* box, const char* field);

  tamb::FTextBox* m_ftbJmeno = nullptr;
  tamb::FTextBox* m_ftbKontakt = nullptr;
  tamb::FTextBox* m_ftbPoznamka = nullptr;
  QPushButton* m_cmdZapis = nullptr;
};

}  // namespace izorv::codelists
