#pragma once
// Helpers shared by the grid's source files (not published).

#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcGrid)

namespace tamb {

// The text colour of a picture cell that shows no text: nothing is drawn, neither on the
// cell's background nor across its picture.
inline QColor hiddenCellText() { return QColor(Qt::transparent); }

class SysLib;
SysLib& gridLib();

// Runs an event handler of the grid; an error is logged and told instead of escaping.
template <class F>
void guarded(FlgEdit* g, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    g->reportFailure(e);
  }
}

// The texts of computed cells shared while rows load (the set lives as long as the load).
class LoadingTexts {
 public:
  explicit LoadingTexts(QSet<QString>*& slot) : m_slot(slot), m_saved(slot) { slot = &m_texts; }
  ~LoadingTexts() { m_slot = m_saved; }
  LoadingTexts(const LoadingTexts&) = delete;
  LoadingTexts& operator=(const LoadingTexts&) = delete;

 private:
  QSet<QString>*& m_slot;
  QSet<QString>* m_saved;
  QSet<QString> m_texts;
};

// Switches the grid's ready flag off for its lifetime and puts back what it found, also
// when an error leaves the scope.
class FlgReadyGuard {
 public:
  explicit FlgReadyGuard(FlgEdit* g) : m_g(g), m_saved(g->m_ready) { g->m_ready = false; }
  ~FlgReadyGuard() { m_g->m_ready = m_saved; }
  FlgReadyGuard(const FlgReadyGuard&) = delete;
  FlgReadyGuard& operator=(const FlgReadyGuard&) = delete;

 private:
  FlgEdit* m_g;
  bool m_saved;
};

// Stops the inner grid's drawing for its lifetime and puts back what it found.
class RedrawGuard {
 public:
  explicit RedrawGuard(FlexGrid* g) : m_g(g), m_saved(g->redraw()) { g->setRedraw(false); }
  ~RedrawGuard() { m_g->setRedraw(m_saved); }
  RedrawGuard(const RedrawGuard&) = delete;
  RedrawGuard& operator=(const RedrawGuard&) = delete;

 private:
  FlexGrid* m_g;
  bool m_saved;
};

}  // namespace tamb
