#pragma once
// frmObjednavka: the new service order, a child window of the main window beside the
// device list. Devices come in through the main window's "Přidat do objednávky"; the
// orderer, its contact, the number, the date and the document are chosen here, and
// "&Uložit" writes the order with its items in one transaction and closes the window.

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/orders/OrderSave.h"
#include "app/shell/Neighbours.h"

class QGroupBox;

class QPlainTextEdit;
class QPushButton;
class frmMdiRiruda;

namespace db {
class Recordset;
}
namespace tamb {
class FTextBox;
class FlgEdit;
}  // namespace tamb

namespace izorv::orders {

class frmObjednavka : public QWidget {
  Q_OBJECT
 public:
  explicit frmObjednavka(frmMdiRiruda& main);
  ~frmObjednavka() override;

  // Set up by the first activation and not unloaded since.
  bool Loaded() const { return m_loaded; }
  QMdiSubWindow* subWindow() const { return m_sub; }

  // "Nová objednávka": normal state, shown and brought to the front (the first time set up).
  void ShowNormal();
  void Form_Activate();

  // The grid's rows, and a row appended by the main window's command.
  QList<OrderDeviceRow> Rows() const;
  void AppendRow(const OrderDeviceRow& row);
  void Refresh();

  // "&Uložit": true when the order was written (the window then unloads).
  bool cmdUlozit_Click();
  void cmdStorno_Click();
  void cmdPridat_Click();
  void cmdHledat_Click();

  tamb::FTextBox* box(const QString& name) const;
  tamb::FlgEdit* grid() const { return m_flg; }
  bool changed() const { return m_changed; }

  // The save's writing step (tests replace it to make it fail); returns the order's Id.
  std::function<long(db::DbConnection&, const OrderHead&, const QList<OrderItem>&, const QStringList&)> writer;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ftbServis_ListChanged();
  void ftbServis_ValidateEx();
  void ftbServis_ListNewItem(QString* item);
  void ftbKontakt_ListChanged();
  void ftbKontakt_ListNewItem(QString* item);
  void contactList(long orgId, bool offerNew);
  bool queryUnload();
  void unload();
  void refuse(const CheckResult& check);
  void minimise();

  frmMdiRiruda& m_main;
  QPointer<QMdiSubWindow> m_sub;
  tamb::FTextBox* m_ftbCislo = nullptr;
  tamb::FTextBox* m_ftbDatum = nullptr;
  tamb::FTextBox* m_ftbDoklad = nullptr;
  tamb::FTextBox* m_ftbServis = nullptr;
  tamb::FTextBox* m_ftbKontakt = nullptr;
  QPlainTextEdit* m_txtAdrSer = nullptr;
  QPlainTextEdit* m_txtKontakt = nullptr;
  QGroupBox* m_frame3 = nullptr;
  tamb::FlgEdit* m_flg = nullptr;
  QPushButton* m_cmdHledat = nullptr;
  QPushButton* m_cmdPridat = nullptr;
  QPushButton* m_cmdUlozit = nullptr;
  QPushButton* m_cmdStorno = nullptr;
  std::shared_ptr<db::Recordset> m_rs;
  int m_nextRow = 1;
  bool m_loaded = false;
  bool m_changed = false;
  bool m_storno = false;
  bool m_closingFromCode = false;
  bool m_unloaded = false;
  bool m_minimising = false;
};

// IOrderWindow for the main window: one order window at a time, made anew after the last
// one was unloaded.
class NewOrderHost : public IOrderWindow {
 public:
  explicit NewOrderHost(frmMdiRiruda& main) : m_main(main) {}
  bool Loaded() const override { return m_form && m_form->Loaded(); }
  QWidget* Window() const override;
  void ShowNormal() override;
  QList<OrderDeviceRow> Rows() const override { return m_form ? m_form->Rows() : QList<OrderDeviceRow>{}; }
  void AppendRow(const OrderDeviceRow& row) override {
    if (m_form) m_form->AppendRow(row);
  }
  void Refresh() override {
    if (m_form) m_form->Refresh();
  }
  frmObjednavka* form() const { return m_form; }

 private:
  frmMdiRiruda& m_main;
  QPointer<frmObjednavka> m_form;
};

// After a save: the device list's current device read, the list read again, the device
// sought from the row position forward and the user's sort order applied again. Without a
// current device nothing is refreshed.
void RefreshDeviceList();

}  // namespace izorv::orders
