#pragma once
// The detail of one maintenance record: its order and type, date, invoice and price, note
// and the spare parts used, opened over the records window for the records grid's current row.
#include <QDialog>
#include <QHash>
#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace db {
class Recordset;
}
namespace tamb {
class FlgEdit;
class FTextBox;
}  // namespace tamb

namespace izorv::servicing {

class frmServisy;

class frmServisyDetail : public QDialog {
  Q_OBJECT
 public:
  explicit frmServisyDetail(frmServisy& owner);
  ~frmServisyDetail() override;

  // The dialog while one is loaded (nullptr otherwise).
  static frmServisyDetail* loaded();

  // Fills the dialog from the records grid's current row.
  void Fill();
  // The checks of OK; true when the dialog may close with the values taken.
  bool cmdUlozit_Click();
  // Writes the values back into the current record (after OK); true when something changed.
  bool TakeBack();

  void setViewEnabled(bool on);
  bool lCanceled = true;
  long nId_Obj = 0;
  QString cTypUdrzby;

  tamb::FTextBox* box(const QString& name) const { return m_boxes.value(name); }
  QPlainTextEdit* txtPoznamka() const { return m_txtPoznamka; }
  tamb::FlgEdit* flgNahrDily() const { return m_flgNahrDily; }
  QPushButton* cmdUlozit() const { return m_cmdUlozit; }
  QPushButton* cmdStorno() const { return m_cmdStorno; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void buildControls();
  void buildOrderList();
  void buildTypeList(long idObj);
  void orderChosen();
  long orderIdOfNumber(const QString& cislo) const;

  frmServisy& m_owner;
  QHash<QString, tamb::FTextBox*> m_boxes;
  QPlainTextEdit* m_txtPoznamka = nullptr;
  tamb::FlgEdit* m_flgNahrDily = nullptr;
  QPushButton* m_cmdPridatP = nullptr;
  QPushButton* m_cmdViewP = nullptr;
  QPushButton* m_cmdUlozit = nullptr;
  QPushButton* m_cmdStorno = nullptr;
  std::shared_ptr<db::Recordset> m_parts;
  bool m_partsCached = false;
  bool m_orderFrozen = false;
  bool m_noteChanged = false;
  QList<QPair<QString, long>> m_orderItems;  // order number and Id of the order list's rows
};

// The records grid's row edit: shows the detail of the current row and takes its values
// back after OK. False when the dialog was left without OK (a new row is then dropped).
bool EditRecordDetail(frmServisy& owner);

}  // namespace izorv::servicing
