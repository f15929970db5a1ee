// The fixed area: fixed columns stay at the left edge while the others scroll sideways,
// and the mouse, the cursor keys and the cell editor find the right cells in both parts.

#include "tests/controls/grid/GridFixture.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

namespace gridtest {
namespace {

class FixedAreaTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // Rows enough to scroll down as well.
    for (int i = 5; i <= 30; ++i)
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO T_Pol (Kod, Nazev, Pocet) VALUES ('R%1', 'Přístroj %1', %1)")
                         .arg(i, 2, 10, QLatin1Char('0'))),
                SQLITE_OK);
    // Narrow enough that the columns do not fit side by side.
    grid->setGeometry(10, 10, 330, 220);
  }
  void bindWithFixedKod() {
    bind({"Kod", "Nazev", "Cena", "Datum", "Aktivni", "Pocet"});
    grid->FlgColumns()(QStringLiteral("Kod"))->setFixed(true);
    show();
  }
  FlexGrid* flg() const { return grid->flg(); }
  QTableView* area() const { return flg()->fixedArea(); }
  // The centre of a data cell on the grid's surface, in whichever part shows it.
  QPoint centre(QTableView* view, int row, int col) const {
    const QRect r = view->visualRect(view->model()->index(row - 1, col));
    return view->viewport()->mapTo(flg(), r.center());
  }
  QPoint titleCentre(QTableView* view, int col) const {
    QHeaderView* h = view->horizontalHeader();
    return h->viewport()->mapTo(flg(), QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, 5));
  }
  // A left button pressed and released where a user would see point p of the grid.
  void click(QPoint p, bool twice = false) {
    QWidget* w = flg()->childAt(p);
    ASSERT_NE(w, nullptr);
    const QPoint local = w->mapFrom(flg(), p);
    const QPoint global = flg()->mapToGlobal(p);
    auto send = [&](QEvent::Type t, Qt::MouseButtons held) {
      QMouseEvent e(t, local, global, Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
      send(QEvent::MouseButtonDblClick, Qt::LeftButton);
      send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // The text a user sees at point p: the cell of whichever view lies there.
  QString textAt(QPoint p) const {
    auto* view = qobject_cast<QTableView*>(flg()->childAt(p)->parentWidget());
    if (!view) return QStringLiteral("<no table>");
    return view->indexAt(view->viewport()->mapFrom(flg(), p)).data().toString();
  }
};

TEST_F(FixedAreaTest, FixedColumnStaysAtTheLeftWhileTheOthersScroll) {
  bindWithFixedKod();
  ASSERT_EQ(flg()->fixedCols(), 2);
  ASSERT_NE(area(), nullptr);
  const int frame = flg()->frameWidth();
  EXPECT_EQ(flg()->leftCol(), 2);

  grid->MoveRowCol(20, 6);  // far right and down
  ASSERT_GT(flg()->horizontalScrollBar()->value(), 0);
  ASSERT_GT(flg()->verticalScrollBar()->value(), 0);
  EXPECT_GT(flg()->leftCol(), 2);
  EXPECT_TRUE(flg()->colIsVisible(6));
  EXPECT_TRUE(flg()->colIsVisible(1));
  EXPECT_FALSE(flg()->colIsVisible(2));

  // The fixed column is at the left edge, row beside row with the table, with its title.
  EXPECT_EQ(area()->geometry().left(), frame);
  EXPECT_EQ(area()->viewport()->mapTo(flg(), QPoint(0, 0)).y(), flg()->viewport()->y());
  EXPECT_EQ(area()->horizontalHeader()->height(), flg()->horizontalHeader()->height());
  EXPECT_EQ(area()->rowHeight(0), flg()->rowHeight(1) / 15);
  EXPECT_EQ(area()->geometry().right() + 1, flg()->viewport()->x());
  const QPoint kod = centre(area(), 20, 1);
  EXPECT_LT(kod.x(), flg()->viewport()->x());
  EXPECT_EQ(textAt(kod), QStringLiteral("R20"));
  EXPECT_EQ(textAt(centre(flg(), 20, 6)), QStringLiteral("20"));
  // Fixed cells in the fixed area's colours, the others in the table's.
  const QModelIndex fixedCell = area()->model()->index(18, 1), otherCell = flg()->model()->index(18, 3);
  EXPECT_EQ(fixedCell.data(Qt::BackgroundRole).value<QColor>(), flg()->BackColorFixed);
  EXPECT_EQ(fixedCell.data(Qt::ForegroundRole).value<QColor>(), flg()->ForeColorFixed);
  EXPECT_EQ(otherCell.data(Qt::BackgroundRole).value<QColor>(), flg()->BackColor);
  EXPECT_EQ(kod.y(), centre(flg(), 20, 6).y());
  EXPECT_EQ(area()->horizontalHeader()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Kod"));
  EXPECT_EQ(qobject_cast<QHeaderView*>(flg()->childAt(titleCentre(area(), 1))->parentWidget()),
            area()->horizontalHeader());

  // Sideways back by code; the rows shown stay.
  const int top = flg()->topRow();
  flg()->setLeftCol(2);
  EXPECT_EQ(flg()->leftCol(), 2);
  EXPECT_EQ(flg()->topRow(), top);

  // A fixed column's new width moves the table's left edge along.
  const int before = flg()->viewport()->x();
  flg()->setColWidth(1, flg()->colWidth(1) + 300);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(flg()->viewport()->x(), before + 20);
  EXPECT_EQ(area()->geometry().right() + 1, flg()->viewport()->x());
  // Widened by the user at its title: the grid keeps the width and the table moves along.
  area()->horizontalHeader()->resizeSection(1, area()->columnWidth(1) + 10);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(flg()->colWidth(1), (area()->columnWidth(1)) * 15);
  EXPECT_EQ(flg()->viewport()->x(), before + 30);
  // Hidden: no room is left for it.
  flg()->setColWidth(1, 0);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_FALSE(area()->isVisible());
  EXPECT_EQ(flg()->viewport()->x(), frame);
  EXPECT_FALSE(flg()->colIsVisible(1));
}

TEST_F(FixedAreaTest, WheelOverTheFixedAreaScrollsTheRows) {
  bindWithFixedKod();
  ASSERT_EQ(flg()->topRow(), 1);
  const QPoint p = area()->viewport()->mapFrom(flg(), centre(area(), 2, 1));
  QWheelEvent wheel(p, area()->viewport()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(area()->viewport(), &wheel);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_GT(flg()->topRow(), 1);
  EXPECT_EQ(area()->rowAt(0) + 1, flg()->topRow());
}

TEST_F(FixedAreaTest, MouseFindsTheCellInBothParts) {
  bindWithFixedKod();
  grid->MoveRowCol(2, 6);
  ASSERT_GT(flg()->leftCol(), 2);
  const int left = flg()->horizontalScrollBar()->value();

  // A scrolled cell: that very row and column.
  click(centre(flg(), 3, flg()->leftCol()));
  EXPECT_EQ(flg()->mouseRow(), 3);
  EXPECT_EQ(flg()->mouseCol(), flg()->leftCol());
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(flg()->col(), flg()->leftCol());
  EXPECT_EQ(currentKod(), QStringLiteral("C3"));

  // A fixed cell: its row; the cursor takes the first column it may enter.
  click(centre(area(), 4, 1));
  EXPECT_EQ(flg()->mouseRow(), 4);
  EXPECT_EQ(flg()->mouseCol(), 1);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(flg()->col(), 2);
  EXPECT_EQ(currentKod(), QStringLiteral("D4"));
  EXPECT_TRUE(flg()->hasFocus());
  EXPECT_LT(flg()->horizontalScrollBar()->value(), left);

  // A double click on a fixed cell edits the cell the cursor took in that row, in its place.
  click(centre(area(), 2, 1), true);
  EXPECT_EQ(grid->Row(), 2);
  ASSERT_TRUE(grid->Editing());
  EXPECT_EQ(flg()->col(), 2);
  EXPECT_TRUE(grid->ftb()->geometry().translated(-flg()->pos()).contains(centre(flg(), 2, 2)));
  key(grid->ftb()->txtInput(), Qt::Key_Escape);

  // The fixed column's title sorts as any other.
  grid->Sort(QStringLiteral("Kod"), true);
  events.clear();
  click(titleCentre(area(), 1));
  EXPECT_TRUE(events.contains(QStringLiteral("Sorted Kod 0"))) << events.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(cell(1, 1), QStringLiteral("A1"));
}

TEST_F(FixedAreaTest, CursorKeysScrollTheCellIntoViewAndTheEditorOpensOverIt) {
  bindWithFixedKod();
  grid->MoveRowCol(5, 6);
  const int scrolledLeft = flg()->leftCol();
  ASSERT_GT(scrolledLeft, 2);
  // Left until the column beside the fixed area, which lay out of view.
  for (int c = 6; c > 2; --c) key(flg(), Qt::Key_Left);
  EXPECT_EQ(flg()->col(), 2);
  EXPECT_EQ(flg()->leftCol(), 2);
  EXPECT_TRUE(flg()->colIsVisible(2));
  // And no further: the fixed column is not entered.
  key(flg(), Qt::Key_Left);
  EXPECT_EQ(flg()->col(), 2);

  // Scrolled by hand a little further, the cell lies partly behind the fixed area; typing
  // brings it whole into view before the editor opens over it.
  flg()->horizontalScrollBar()->setValue(flg()->horizontalScrollBar()->value() + 15);
  ASSERT_FALSE(flg()->colIsVisible(2));
  typeCell(QStringLiteral("Xy"));
  ASSERT_TRUE(grid->Editing());
  EXPECT_TRUE(flg()->colIsVisible(2));
  const QRect cellRect(centre(flg(), 5, 2) - QPoint(1, 1), QSize(2, 2));
  const QRect editor = grid->ftb()->geometry().translated(-flg()->pos());
  EXPECT_TRUE(editor.contains(cellRect)) << editor.x() << "," << editor.y();
  EXPECT_GE(editor.left(), area()->geometry().right());
  key(grid->ftb()->txtInput(), Qt::Key_Escape);

  // Right again to the far column: it is scrolled into full view.
  for (int c = 2; c < 6; ++c) key(flg(), Qt::Key_Right);
  EXPECT_EQ(flg()->col(), 6);
  EXPECT_TRUE(flg()->colIsVisible(6));
  EXPECT_GT(flg()->leftCol(), 2);
}

TEST_F(FixedAreaTest, FixedVirtualColumnFixesTheColumnsBeforeIt) {
  rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM T_Pol ORDER BY Kod"), db::CursorType::Static,
                           db::LockType::BatchOptimistic, db::CursorLocation::Client);
  grid->setRecordset(rs);
  grid->AddColumn(QStringLiteral("Kod"));
  grid->AddVirtualColumn(QStringLiteral("Znacka"), dtAlfanum, 4, cmFixed);
  for (const char* name : {"Nazev", "Cena", "Datum", "Aktivni", "Pocet"}) grid->AddColumn(QString::fromLatin1(name));
  grid->Refresh();
  show();
  EXPECT_EQ(flg()->fixedCols(), 3);
  flg()->setTextMatrix(7, 2, QStringLiteral("★"));
  grid->MoveRowCol(7, 7);
  ASSERT_GT(flg()->leftCol(), 3);
  EXPECT_EQ(textAt(centre(area(), 7, 1)), QStringLiteral("R07"));
  EXPECT_EQ(textAt(centre(area(), 7, 2)), QStringLiteral("★"));
  EXPECT_LT(centre(area(), 7, 2).x(), flg()->viewport()->x());
}

TEST_F(FixedAreaTest, OneFixedColumnAgainRemovesTheFixedArea) {
  bindWithFixedKod();
  grid->MoveRowCol(1, 6);
  QPointer<QTableView> view = area();
  grid->FlgColumns()(QStringLiteral("Kod"))->setFixed(false);
  EXPECT_EQ(flg()->fixedCols(), 1);
  EXPECT_EQ(area(), nullptr);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
  EXPECT_FALSE(flg()->isColumnHidden(1));
  EXPECT_EQ(flg()->viewport()->x(), flg()->frameWidth());
  // Kod scrolls with the others now, and the cursor may enter it.
  flg()->setLeftCol(1);
  EXPECT_EQ(flg()->leftCol(), 1);
  EXPECT_EQ(textAt(centre(flg(), 1, 1)), QStringLiteral("A1"));
  key(flg(), Qt::Key_Home);
  EXPECT_EQ(flg()->col(), 1);
}

}  // namespace
}  // namespace gridtest
