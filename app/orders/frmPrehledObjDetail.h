#pragma once
// frmPrehledObjDetail: the items of one order, read-only. Items whose device or service
// type has gone stay listed with empty names.

#include <QDialog>

class QPushButton;

namespace tamb {
class FlgEdit;
}

namespace izorv::orders {

class frmPrehledObjDetail : public QDialog {
  Q_OBJECT
 public:
  explicit frmPrehledObjDetail(QWidget* parent = nullptr);

  // Shows the items of order id modally; the caption ends in the order's number.
  void Run(long id, const QString& cislo);
  // The loading, also without showing (tests).
  void load();
  void setOrder(long id) { m_id = id; }
  tamb::FlgEdit* grid() const { return m_flg; }

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  tamb::FlgEdit* m_flg = nullptr;
  QPushButton* m_cmdOk = nullptr;
  long m_id = 0;
  bool m_loaded = false;
};

}  // namespace izorv::orders
