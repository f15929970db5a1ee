/*
 * Installs the order windows in the main window. The constructor creates the new-order host, its
 * animation window as a child of the main window, and two hosts that each open a modal list, then
 * registers all four with Neighbours. The destructor clears each registration only while it still
 * points at this instance's object, so an entry set later by someone else is left alone.
 */
#include "app/orders/Orders.h"

#include "app/orders/frmAnimace.h"
#include "app/orders/frmObjednavka.h"
#include "app/orders/frmPrehledObj.h"
#include "app/orders/frmPrehledObjServisu.h"
#include "app/shell/Neighbours.h"
#include "app/shell/frmMdiRiruda.h"

namespace izorv::orders {

// ShowModal builds the window anew on the stack as a child of the main window and blocks in exec;
// the window is destroyed when exec returns.
class OverviewHost : public IModalWindow {
 public:
  explicit OverviewHost(frmMdiRiruda& main) : m_main(main) {}
  void ShowModal() override {
    frmPrehledObj w(&m_main);
    w.exec();
  }

 private:
  frmMdiRiruda& m_main;
};

class TasksHost : public IModalWindow {
 public:
  explicit TasksHost(frmMdiRiruda& main) : m_main(main) {}
  void ShowModal() override {
    frmPrehledObjServisu w(&m_main);
    w.exec();
  }

 private:
  frmMdiRiruda& m_main;
};

Orders::Orders(frmMdiRiruda& main)
    : m_newOrder(std::make_unique<NewOrderHost>(main)),
      m_overview(std::make_unique<OverviewHost>(main)),
      m_tasks(std::make_unique<TasksHost>(main)) {
  m_animation = new frmAnimace(main, *m_newOrder);
  Neighbours::setNewOrder(m_newOrder.get());
  Neighbours::setOrderAnimation(m_animation);
  Neighbours::setOrderOverview(m_overview.get());
  Neighbours::setOrderedTasks(m_tasks.get());
}

Orders::~Orders() {
  // Compare before clearing so that only this instance's registration is removed.
  if (Neighbours::newOrder() == m_newOrder.get()) Neighbours::setNewOrder(nullptr);
  if (Neighbours::orderAnimation() == m_animation) Neighbours::setOrderAnimation(nullptr);
  if (Neighbours::orderOverview() == m_overview.get()) Neighbours::setOrderOverview(nullptr);
  if (Neighbours::orderedTasks() == m_tasks.get()) Neighbours::setOrderedTasks(nullptr);
}

}  // namespace izorv::orders
