#pragma once
// frmPrehledObj: the overview of the service orders, where an order is marked done,
// reopened, cancelled or deleted. The commands change the rows in memory; Ok (or Yes when
// the filter is switched) writes every change in one transaction, recomputes the open-order
// flag of each device concerned once, then deletes the documents of deleted orders that
// lie inside the data folder.

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>

#include "app/orders/OrderWindows.h"

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;

namespace db {
class DbConnection;
}
namespace tamb {
class FlgEColumn;
}

namespace izorv::orders {

class frmPrehledObj : public OrderListDialog {
  Q_OBJECT
 public:
  explicit frmPrehledObj(QWidget* parent = nullptr);
  ~frmPrehledObj() override;

  void Form_Activate();
  void NastavMenu();
  // The save: true when written (and the pending changes are gone).
  bool Zapis();

  void mnuObj_Click();
  void mnuObjDokument_Click();
  void mnuVyrizena_Click();
  void mnuZpracovani_Click();
  void mnuStorno_Click();
  void mnuZrusit_Click();
  void mnuJenNevyrizene_Click();
  void cmdOk_Click();
  void cmdStorno_Click();

  QMenu* menu() const { return m_mnuFunkce; }
  QMenuBar* menuBar() const { return m_menuBar; }
  QAction* action(const QString& name) const { return m_actions.value(name); }
  bool changed() const;
  const QList<long>& rememberedDevices() const { return m_devices; }
  const QStringList& rememberedDocuments() const { return m_documents; }

  // What the save runs inside its transaction after the batch update (tests make it fail).
  std::function<void(db::DbConnection&, const QList<long>&)> recompute;
  // How the documents of deleted orders are deleted after the commit (tests make it fail):
  // the paths not deleted.
  std::function<QStringList(const QStringList&, const QString&)> deleteDocuments;
  // How the detail opens (tests replace it): the order's Id and number.
  std::function<void(long, const QString&)> openDetail;

 protected:
  QString currentDocument() const override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void load();
  bool currentRow() const;
  QString field(const QString& name) const;
  void setState(const QString& stav, bool dated);
  void rememberDevices(long idObj);
  void flg_ForceUpdate(bool* enable, int* type);

  QMenuBar* m_menuBar = nullptr;
  QMenu* m_mnuFunkce = nullptr;
  QMap<QString, QAction*> m_actions;
  QPushButton* m_cmdOk = nullptr;
  QPushButton* m_cmdStorno = nullptr;
  bool m_loaded = false;
  bool m_changed = false;
  bool m_storno = false;
  bool m_closingByOk = false;
  QList<long> m_devices;
  QSet<long> m_deviceKeys;
  QStringList m_documents;
  int m_stavField = -1, m_souborField = -1;
  tamb::FlgEColumn* m_stavColumn = nullptr;
  tamb::FlgEColumn* m_documentColumn = nullptr;
};

}  // namespace izorv::orders
