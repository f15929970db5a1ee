/*
 * Plays a frame's flight from the device list's current row to the order window, over the main
 * window. Run measures the row and both window frames in twips relative to the main window, and
 * PlanAnimation turns them into a start place plus a change per move. A 5 ms timer calls tick,
 * which raises m_counter; PositionAfter gives the place after that many moves, and place converts
 * it to pixels. When m_counter passes the planned number of moves, tick stops the timer and hides
 * the frame.
 */
#include "app/orders/frmAnimace.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <cmath>

#include "app/devices/list/frmPrehled.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEdit.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/Twips.h"

namespace izorv::orders {

namespace {

int whole(double v) { return int(std::lround(v)); }

// A widget's rectangle in the main window's coordinates, in twips.
QRect twipsIn(const QWidget& main, const QWidget& w) {
  const QPoint topLeft = w.mapTo(&main, QPoint(0, 0));
  return QRect(ui::pixelsToTwips(topLeft.x()), ui::pixelsToTwips(topLeft.y()), ui::pixelsToTwips(w.width()),
               ui::pixelsToTwips(w.height()));
}

}  // namespace

AnimationPlan PlanAnimation(double rowTop, double rowBottom, double mainTop, double listLeft, double listWidth,
                            double orderTop, double orderLeft, double orderWidth) {
  AnimationPlan p;
  // Vertical distance from the row's top to 300 twips below the order window's top. For example,
  // rowTop 1000, mainTop 0 and orderTop 4000 give (4000 + 300) − 1000 = 3300.
  const int distance = whole((orderTop + 300) - (rowTop - mainTop));
  // Integer division, with at least 3 moves. 3300 / 900 = 3 gives 3 moves; a distance under 2700
  // or a negative one (order window above the row) also gives 3.
  p.steps = std::max(3, distance / 900);
  p.startTop = whole(rowTop - mainTop);
  p.startLeft = whole(listLeft + 100);
  p.startWidth = whole(listWidth - 200);
  // With 3300 twips and 3 moves, each move goes down 1100 twips.
  p.topStep = distance / p.steps;
  p.leftStep = whole(orderLeft - (listLeft + 80)) / p.steps;
  // The frame narrows by a fixed amount per move. For example, listWidth 5000 and orderWidth 3200
  // give (5000 − 200 − 3200) / 3 = 533 twips per move.
  p.widthStep = whole(listWidth - 200 - orderWidth) / p.steps;
  p.height = whole(rowBottom - rowTop);
  return p;
}

// The position is linear in counter, so after `steps` moves it lies within the dropped fractions
// of the planned end.
AnimationPosition PositionAfter(const AnimationPlan& plan, int counter) {
  return {plan.startTop + counter * plan.topStep, plan.startLeft + counter * plan.leftStep,
          plan.startWidth - counter * plan.widthStep};
}

frmAnimace::frmAnimace(frmMdiRiruda& main, IOrderWindow& order) : QFrame(&main), m_main(main), m_order(order) {
  setObjectName(QStringLiteral("frmAnimace"));
  // The frame never takes clicks meant for the windows under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_fra = new QFrame(this);
  m_fra->setObjectName(QStringLiteral("fra"));
  m_fra->setFrameShape(QFrame::Box);
  m_fra->setLineWidth(2);
  m_fra->setStyleSheet(QStringLiteral("QFrame#fra { border: 2px solid #404040; background: transparent; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_fra);
  hide();
  m_timer.setInterval(5);
  connect(&m_timer, &QTimer::timeout, this, &frmAnimace::tick);
}

void frmAnimace::Run() {
  // The device row: the list's grid cursor; without the list's grid the list's top row.
  QWidget* listWindow = nullptr;
  QRect row;
  if (auto* list = dynamic_cast<devices::frmPrehled*>(Neighbours::deviceList())) {
    listWindow = list;
    const tamb::CellRect cell = list->flgE()->CursorScreenPos();
    const QPoint mainGlobal = m_main.mapToGlobal(QPoint(0, 0));
    // The cursor cell's position is global, so the main window's global origin (converted to
    // twips) is subtracted to make it relative to the main window.
    row = QRect(cell.Left - ui::pixelsToTwips(mainGlobal.x()), cell.Top - ui::pixelsToTwips(mainGlobal.y()),
                cell.Right - cell.Left, cell.Bottom - cell.Top);
  } else if (IDeviceList* other = Neighbours::deviceList(); other && other->Window()) {
    listWindow = other->Window();
    const QRect r = twipsIn(m_main, *listWindow);
    // Without a grid cursor, a 255-twip row at the top of the list window is used.
    row = QRect(r.left(), r.top(), r.width(), 255);
  }
  QWidget* orderWindow = m_order.Window();
  // With either window missing nothing is shown and no timer starts.
  if (!listWindow || !orderWindow) return;
  // Inside an MDI sub window the sub window is measured, so the flight covers the visible frame
  // with its title bar.
  QWidget* listFrame = listWindow->parentWidget() && qobject_cast<QMdiSubWindow*>(listWindow->parentWidget())
                           ? listWindow->parentWidget()
                           : listWindow;
  QWidget* orderFrame = orderWindow->parentWidget() && qobject_cast<QMdiSubWindow*>(orderWindow->parentWidget())
                            ? orderWindow->parentWidget()
                            : orderWindow;
  const QRect l = twipsIn(m_main, *listFrame);
  const QRect o = twipsIn(m_main, *orderFrame);
  // Everything is already in the main window's coordinates: its top is 0.
  m_plan = PlanAnimation(row.top(), row.bottom() + 1, 0, l.left(), l.width(), o.top(), o.left(), o.width());
  m_counter = 0;
  // The frame is placed at its start before it is shown, so it never appears at an old geometry.
  place(PositionAfter(m_plan, 0));
  raise();
  show();
  m_timer.start();
}

void frmAnimace::tick() {
  ++m_counter;
  // Moves run for counter 1 to steps. With 3 steps, ticks 1 to 3 move the frame and tick 4 stops
  // and hides it.
  if (m_counter <= m_plan.steps) {
    place(PositionAfter(m_plan, m_counter));
    ui::LongWork::pump();
  } else {
    m_timer.stop();
    hide();
  }
}

void frmAnimace::place(const AnimationPosition& p) {
  // Width and height are kept at least 1 pixel, so a width that shrank to zero or below still
  // gives a valid geometry.
  setGeometry(ui::twipsToPixels(p.left), ui::twipsToPixels(p.top), std::max(1, ui::twipsToPixels(p.width)),
              std::max(1, ui::twipsToPixels(m_plan.height)));
}

}  // namespace izorv::orders
