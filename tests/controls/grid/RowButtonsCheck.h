#pragma once
// The row buttons of a window's grid as the user meets them: while the grid has not the focus
// "Přidat", "Zrušit" and "Upravit" are all disabled; while it has, each is enabled as the
// window allows it; a click on a button that is disabled changes no row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <string>

#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "platform/ui/MsgBox.h"

namespace gridtest {

// What a window lets its grid's row buttons do while the grid has the focus.
struct RowButtons {
  bool add, del, edit;
};

// Every cell of the grid as it shows it, row by row.
inline QStringList shownRows(const tamb::FlgEdit& g) {
  QStringList rows;
  for (int r = 1; r < g.flg()->rows(); ++r) {
    QStringList cells;
    for (int c = 1; c < g.flg()->cols(); ++c) cells << g.flg()->textMatrix(r, c);
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

inline void settleGrid() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Clicks each shown row button that is disabled: no row changes, no question is asked.
inline void clickDisabledRowButtons(tamb::FlgEdit& g) {
  for (QPushButton* b : {g.cmdAdd(), g.cmdDel(), g.cmdEdit()}) {
    if (b->isEnabled() || !b->isVisibleTo(g.window())) continue;
    SCOPED_TRACE(b->text().toStdString());
    const QStringList before = shownRows(g);
    ui::MsgBoxScript none;
    QTest::mouseClick(b, Qt::LeftButton);
    settleGrid();
    EXPECT_TRUE(none.boxes().isEmpty()) << none.boxes().value(0).prompt.toStdString();
    EXPECT_EQ(shownRows(g), before);
  }
}

// A click into the first shown cell of the grid's first row, as the user enters the grid.
inline void clickIntoGrid(tamb::FlgEdit& g) {
  tamb::FlexGrid* view = g.flg();
  int col = 1;
  while (col < view->cols() && !view->visualRect(view->model()->index(0, col)).isValid()) ++col;
  ASSERT_LT(col, view->cols()) << "no column of the grid is shown";
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    view->visualRect(view->model()->index(0, col)).center());
  settleGrid();
}

// The grid as the user finds it, then after a click into its first row: each row button is
// enabled as the window allows it while the grid has the focus and disabled while it has not;
// clicks on those that are disabled change nothing.
inline void expectRowButtons(tamb::FlgEdit& g, RowButtons allowed) {
  ASSERT_GE(g.Rows(), 1);
  auto expectNow = [&g, allowed](const char* when) {
    const bool focus = g.isAncestorOf(QApplication::focusWidget());
    SCOPED_TRACE(std::string(when) + (focus ? ", the grid has the focus" : ", the grid has not the focus"));
    EXPECT_EQ(g.cmdAdd()->isEnabled(), focus && allowed.add);
    EXPECT_EQ(g.cmdDel()->isEnabled(), focus && allowed.del);
    EXPECT_EQ(g.cmdEdit()->isEnabled(), focus && allowed.edit);
    clickDisabledRowButtons(g);
    EXPECT_EQ(g.isAncestorOf(QApplication::focusWidget()), focus) << "a click on a disabled button moved the focus";
  };
  expectNow("before a click into the grid");
  if (QApplication::activeWindow() != g.window()) QApplication::setActiveWindow(g.window());
  ASSERT_NO_FATAL_FAILURE(clickIntoGrid(g));
  ASSERT_TRUE(g.isAncestorOf(QApplication::focusWidget())) << "a click into the grid left it without the focus";
  expectNow("after a click into the grid");
}

}  // namespace gridtest
