#pragma once
// Keys as a user presses them: each one delivered where the window system delivers it, to the
// widget that holds the focus, and whatever it starts let run to its end.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QString>

namespace testenv {

// Lets what a click or key started run to its end (deferred steps included), as the time
// between a user's actions does.
inline void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// One key, pressed and released where the focus is.
inline void press(int key, const QString& text = QString()) {
  QWidget* w = QApplication::focusWidget();
  ASSERT_NE(w, nullptr) << "nothing holds the focus for key " << key;
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &up);
  settle();
}

}  // namespace testenv
