/*
 * Records each key press and release the widget receives as a KeySeen, in arrival order, so a test
 * can compare the whole sequence with an expected list. The constructor shows, activates and
 * focuses the widget and then handles pending non-input events, so focus is settled before a test
 * posts keys. press and release build the expected entries, and PrintTo lets gtest print a
 * mismatch readably.
 */
#pragma once
// A focusable offscreen widget that records the key events it receives.

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <QWidget>
#include <ostream>

namespace testkeys {

// Two entries are equal only when type, key, modifiers and text all match. The text matters:
// Ctrl+Shift+A is expected to carry "\x01".
struct KeySeen {
  QEvent::Type type;
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  bool operator==(const KeySeen& o) const {
    return type == o.type && key == o.key && modifiers == o.modifiers && text == o.text;
  }
  friend void PrintTo(const KeySeen& k, std::ostream* os) {
    *os << (k.type == QEvent::KeyPress ? "press " : "release ") << "key 0x" << std::hex << k.key << " mods 0x"
        << k.modifiers.toInt() << std::dec << " text \"" << k.text.toStdString() << '"';
  }
};

inline KeySeen press(int key, Qt::KeyboardModifiers m = {}, const QString& text = {}) {
  return {QEvent::KeyPress, key, m, text};
}
inline KeySeen release(int key, Qt::KeyboardModifiers m = {}, const QString& text = {}) {
  return {QEvent::KeyRelease, key, m, text};
}

class KeyRecorder : public QWidget {
 public:
  // StrongFocus together with setFocus lets the widget take keyboard focus, so keys posted to the
  // focus widget reach it.
  KeyRecorder() {
    setFocusPolicy(Qt::StrongFocus);
    resize(100, 30);
    show();
    activateWindow();
    setFocus();
    // Lets the show, activation and focus changes be handled before the constructor returns,
    // without taking user input.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  QList<KeySeen> seen;

 protected:
  void keyPressEvent(QKeyEvent* e) override { seen.append({e->type(), e->key(), e->modifiers(), e->text()}); }
  void keyReleaseEvent(QKeyEvent* e) override { seen.append({e->type(), e->key(), e->modifiers(), e->text()}); }
};

}  // namespace testkeys
