#pragma once
// frmPrehledObjServisu: the ordered service tasks across all orders, read-only; the pending
// ones of unfinished orders, or every task of every order not cancelled.

#include <QMap>

#include "app/orders/OrderWindows.h"

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;

namespace izorv::orders {

class frmPrehledObjServisu : public OrderListDialog {
  Q_OBJECT
 public:
  explicit frmPrehledObjServisu(QWidget* parent = nullptr);

  void Form_Activate();
  void UpdateDocumentMenu();
  void mnuJenNevyrizene_Click();
  void mnuObjDokument_Click();
  QMenu* menu() const { return m_mnuFunkce; }
  QAction* action(const QString& name) const { return m_actions.value(name); }

 protected:
  QString currentDocument() const override;
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  void load();

  QMenuBar* m_menuBar = nullptr;
  QMenu* m_mnuFunkce = nullptr;
  QMap<QString, QAction*> m_actions;
  QPushButton* m_cmdStorno = nullptr;
  bool m_loaded = false;
};

}  // namespace izorv::orders
