/*
 * Counts the live RealDialogsAllowed objects in one static counter and lets a real dialog go ahead
 * on a headless platform only while that count is above zero. It also picks the window a dialog
 * belongs to.
 */
#include "platform/ui/DialogGuard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

namespace ui {

static int s_realAllowed = 0;

RealDialogsAllowed::RealDialogsAllowed() { ++s_realAllowed; }
RealDialogsAllowed::~RealDialogsAllowed() { --s_realAllowed; }

namespace detail {

void ensureRealDialogPossible(const QString& what) {
  if (s_realAllowed > 0) return;
  const QString platform = QGuiApplication::platformName();
  // qFatal ends the process, naming the dialog, instead of letting exec wait for an answer that
  // never comes.
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    qFatal("Unscripted dialog in a headless run (nobody can answer it): %s", qUtf8Printable(what));
}

QWidget* dialogParent() {
  // The modal window comes first, so a dialog opened from another dialog stacks above it rather
  // than above the main window.
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  return QApplication::activeWindow();
}

}  // namespace detail
}  // namespace ui
