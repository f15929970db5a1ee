/*
 * Keeps at most one application override cursor for all Hourglass objects. Counts of live
 * hourglasses and of open dialogs decide whether that cursor exists and whether it is the wait
 * pointer or the arrow, and applyPointer brings it up to date after every change. A generation
 * number lets resetAll clear the depth while hourglasses that are still alive skip their decrement
 * later.
 */
#include "platform/ui/Hourglass.h"

#include <QApplication>

namespace ui {

// One override pointer of our own at most; its shape follows the two counts.
static int s_depth = 0;
static int s_dialogs = 0;
static unsigned s_generation = 0;
// While true, exactly one entry of ours is on Qt's override stack, so restoring pops only that
// one.
static bool s_owned = false;

static void applyPointer() {
  const bool wanted = s_depth > 0;
  const Qt::CursorShape shape = s_dialogs > 0 ? Qt::ArrowCursor : Qt::WaitCursor;
  // The entry is pushed once and afterwards only changed in place, so nested hourglasses and
  // dialogs never stack extra entries.
  if (wanted && !s_owned) {
    QApplication::setOverrideCursor(shape);
    s_owned = true;
  } else if (wanted) {
    QApplication::changeOverrideCursor(shape);
  } else if (s_owned) {
    QApplication::restoreOverrideCursor();
    s_owned = false;
  }
}

Hourglass::Hourglass() : m_generation(s_generation) {
  ++s_depth;
  applyPointer();
}

Hourglass::~Hourglass() { release(); }

void Hourglass::release() {
  if (!m_active) return;
  m_active = false;
  // With two hourglasses alive, resetAll moves the generation from 0 to 1 and the depth to 0; both
  // later see 0 ≠ 1 and return, so the depth never goes negative. An hourglass created after the
  // reset counts normally.
  if (m_generation != s_generation) return;  // ended by resetAll()
  --s_depth;
  applyPointer();
}

bool Hourglass::isShown() { return s_depth > 0; }

void Hourglass::resetAll() {
  ++s_generation;
  s_depth = 0;
  applyPointer();
}

namespace detail {

ArrowWhileDialog::ArrowWhileDialog() {
  // With no hourglass alive, the count changes but no pointer is set, because applyPointer acts
  // only while the depth is above zero or our entry is still on the stack.
  ++s_dialogs;
  applyPointer();
}

ArrowWhileDialog::~ArrowWhileDialog() {
  --s_dialogs;
  applyPointer();
}

}  // namespace detail
}  // namespace ui
