#pragma once
// The service orders installed in the main window: the new order ("Nová objednávka",
// "Přidat do objednávky") with its animation, the order overview and the ordered tasks.
// The order texts (frmDefObj) open only through their Run.

#include <memory>

class frmMdiRiruda;

namespace izorv::orders {

class NewOrderHost;
class frmAnimace;
class OverviewHost;
class TasksHost;

class Orders {
 public:
  explicit Orders(frmMdiRiruda& main);
  ~Orders();
  Orders(const Orders&) = delete;
  Orders& operator=(const Orders&) = delete;

  NewOrderHost& newOrder() { return *m_newOrder; }
  frmAnimace& animation() { return *m_animation; }

 private:
  std::unique_ptr<NewOrderHost> m_newOrder;
  frmAnimace* m_animation = nullptr;  // a child of the main window
  std::unique_ptr<OverviewHost> m_overview;
  std::unique_ptr<TasksHost> m_tasks;
};

}  // namespace izorv::orders
