#pragma once
// Long data work (a conversion, a reload, the logout, loading a large list).
//
// For the life of a LongWork the hourglass is shown and its status text is in the status
// sink (the main window's status bar). pump() lets windows repaint, timers and sockets run,
// but no user input: keyboard and mouse events wait in the queue until the work ends.
// Commands go through whenIdle(): a command that arrives while the work runs is carried
// out once the outermost LongWork has ended, never in the middle of it. Work may nest.

#include "platform/ui/Hourglass.h"

#include <QString>
#include <functional>

namespace ui {

class LongWork {
 public:
  explicit LongWork(const QString& status = QString());
  ~LongWork();
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

  // Changes the status text shown while this work runs.
  void setStatus(const QString& status);

  // Repaints and runs timers without running user input.
  static void pump();
  // True while any long work is under way.
  static bool isActive();
  // Runs fn at once when no long work is under way, otherwise after the outermost ends
  // (in the order the calls came).
  static void whenIdle(std::function<void()> fn);

  // Where status texts go; an empty text clears the status. Without a sink they are dropped.
  // shown, when given, reads what the status shows now: the work puts back what was shown
  // before it began, unless something else wrote the status meanwhile (then that stays).
  static void setStatusSink(std::function<void(const QString&)> sink, std::function<QString()> shown = {});

 private:
  Hourglass m_hourglass;
  QString m_previousStatus;
  QString m_ownStatus;  // what this work shows (the previous text when it shows none of its own)
};

}  // namespace ui
