#pragma once
// What every modal dialog of the program shares: the refusal to block a headless run.

#include <QString>

class QWidget;

namespace ui {

// While one of these lives, real dialogs may be shown even on a headless platform (the
// "offscreen" or "minimal" one that tests run on). Without it, a dialog that nobody has
// scripted in a headless run ends the process with a message naming the dialog, instead
// of waiting for an answer that never comes.
class RealDialogsAllowed {
 public:
  RealDialogsAllowed();
  ~RealDialogsAllowed();
  RealDialogsAllowed(const RealDialogsAllowed&) = delete;
  RealDialogsAllowed& operator=(const RealDialogsAllowed&) = delete;
};

namespace detail {

// Ends the process loudly when a real dialog would block a headless run.
void ensureRealDialogPossible(const QString& what);

// The window a dialog belongs to: the active modal window, else the active window.
QWidget* dialogParent();

}  // namespace detail
}  // namespace ui
