#pragma once
// The hourglass pointer of long work.
//
// Each Hourglass shows the wait pointer for its lifetime; nested ones keep it until the
// outermost ends. resetAll() is "set the pointer back to the default" of a handler that
// gives up: it ends every hourglass at once, and the ones still alive then do nothing
// when they end. While a modal dialog is open the pointer is the normal arrow.

namespace ui {

class Hourglass {
 public:
  Hourglass();
  ~Hourglass();
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;

  // Ends this hourglass before the end of its scope.
  void release();

  static bool isShown();
  static void resetAll();

 private:
  unsigned m_generation;
  bool m_active = true;
};

namespace detail {

// For the life of the object the pointer is the normal arrow even under the hourglass, so
// that the user sees that a dialog waits for an answer.
class ArrowWhileDialog {
 public:
  ArrowWhileDialog();
  ~ArrowWhileDialog();
  ArrowWhileDialog(const ArrowWhileDialog&) = delete;
  ArrowWhileDialog& operator=(const ArrowWhileDialog&) = delete;
};

}  // namespace detail
}  // namespace ui
