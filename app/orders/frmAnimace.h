#pragma once
// frmAnimace: a small frame that flies from the device list's current row to the new order
// window after a device was added to the order. It is a frame over the main window (the
// desktop places no windows of ours), timed at 5 ms, and changes no data.

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include "app/shell/Neighbours.h"

class frmMdiRiruda;

namespace izorv::orders {

// The movement in twips: the start, the change per move and the number of moves (at least
// 3; one per 900 twips of vertical distance). Every division drops its fraction. Values
// are 32-bit: a large screen cannot overflow them.
struct AnimationPlan {
  int steps = 3;
  int startTop = 0, startLeft = 0, startWidth = 0, height = 0;
  int topStep = 0, leftStep = 0, widthStep = 0;
};

// All inputs in twips of one coordinate system: the row's top and bottom, the main
// window's top, the list window's left and width, the order window's top, left and width.
AnimationPlan PlanAnimation(double rowTop, double rowBottom, double mainTop, double listLeft, double listWidth,
                            double orderTop, double orderLeft, double orderWidth);

struct AnimationPosition {
  int top = 0, left = 0, width = 0;
};
// The frame's place after `counter` moves.
AnimationPosition PositionAfter(const AnimationPlan& plan, int counter);

class frmAnimace : public QFrame, public IOrderAnimation {
  Q_OBJECT
 public:
  // The order window is read when Run starts (it may have been replaced since).
  frmAnimace(frmMdiRiruda& main, IOrderWindow& order);

  void Run() override;
  // One tick of the timer (tests call it to step through).
  void tick();
  bool playing() const { return m_timer.isActive(); }
  const AnimationPlan& plan() const { return m_plan; }
  int counter() const { return m_counter; }
  QTimer& timer() { return m_timer; }

 private:
  void place(const AnimationPosition& p);

  frmMdiRiruda& m_main;
  IOrderWindow& m_order;
  QFrame* m_fra = nullptr;
  QTimer m_timer;
  AnimationPlan m_plan;
  int m_counter = 0;
};

}  // namespace izorv::orders
