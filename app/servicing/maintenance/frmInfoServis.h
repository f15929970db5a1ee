#pragma once
// The plans-and-orders pop-up over the device list: every service type planned or ordered
// and not yet done for one device, with its plan date and intervals and its first open order.
#include "app/shell/Neighbours.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QTimer;
class frmMdiRiruda;

namespace db {
class DbConnection;
class Recordset;
}  // namespace db
namespace tamb {
class FlgEdit;
}

namespace izorv::servicing {

// The pop-up's rows (Servis, DPlan, Interval, DObjednavky, Objednavka, Soubor) for a device:
// the types of its items not done on orders neither finished nor cancelled, and the types of
// its dated plans; per type the plan's date and intervals ("12 měs / 1000 h") and the first
// open order of the type. A read-only static row set.
std::shared_ptr<db::Recordset> OpenServiceInfo(db::DbConnection& conn, long idZarizeni);

class frmInfoServis : public QWidget {
  Q_OBJECT
 public:
  explicit frmInfoServis(QWidget* parent = nullptr);
  ~frmInfoServis() override;

  long IdZarizeni = 0;
  // Fills the grid (every activation).
  void Form_Activate();
  // Opens the current row's order document, or tells that it is missing.
  void tmr_Timer();

  tamb::FlgEdit* flg() const { return m_flg; }

 protected:
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  tamb::FlgEdit* m_flg = nullptr;
  QTimer* m_tmr = nullptr;
  bool m_inMessage = false;
};

// The main window's side: one pop-up at a time.
class ServiceInfoPopup : public IServiceInfo {
 public:
  explicit ServiceInfoPopup(frmMdiRiruda& main) : m_main(main) {}
  ~ServiceInfoPopup() override;
  void Show(const QString& caption, long IdZarizeni) override;
  frmInfoServis* form() const { return m_form; }

 private:
  frmMdiRiruda& m_main;
  QPointer<frmInfoServis> m_form;
};

}  // namespace izorv::servicing
