// Pictures of the grid and its settings dialog as a user sees them, written when
// IZORV_SHOTS_DIR names a folder (run under a real X server, e.g. xvfb-run).

#include "controls/grid/FlgSettings.h"
#include "tests/controls/grid/GridFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>

namespace gridtest {
namespace {

// Fixture for the screenshot tests. Each test writes PNG files into the folder named by
// IZORV_SHOTS_DIR and is skipped when that variable is unset.
class ShotTest : public GridTest {
 protected:
  // Every column of the table, with the titles a user reads.
  void bindWithTitles() {
    // bind adds the six columns in this order, so Kod is cell column 1 and Pocet is column 6, the
    // column the later moves go to.
    bind({"Kod", "Nazev", "Cena", "Datum", "Aktivni", "Pocet"});
    grid->FlgColumns()(QStringLiteral("Kod"))->setTitle(QStringLiteral("Kód"));
    grid->FlgColumns()(QStringLiteral("Nazev"))->setTitle(QStringLiteral("Název přístroje"));
    grid->FlgColumns()(QStringLiteral("Datum"))->setTitle(QStringLiteral("Datum revize"));
    grid->FlgColumns()(QStringLiteral("Aktivni"))->setTitle(QStringLiteral("Aktivní"));
    grid->FlgColumns()(QStringLiteral("Pocet"))->setTitle(QStringLiteral("Počet"));
  }
};

TEST_F(ShotTest, GridAndDialog) {
  const QString dir = qEnvironmentVariable("IZORV_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS_DIR not set";
  // mkpath also makes missing parent folders and succeeds when the folder already exists.
  QDir().mkpath(dir);
  grid->setCaption(QStringLiteral(" Seznam položek"));
  grid->setEditId(QStringLiteral("X"));
  bindWithTitles();
  window->setWindowTitle(QStringLiteral("Test mřížky"));
  show();
  grid->MoveRowCol(2, 2);
  // Pending paint and layout events run before the grab. User input is left out, so nothing from
  // the real display changes the state being pictured.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // grab renders the widget into a pixmap. save returns false when the file can't be written, and
  // the assert then stops the test.
  ASSERT_TRUE(grid->grab().save(dir + QStringLiteral("/grid-focused.png")));
  typeCell(QStringLiteral("Ampérmetr digitální"));
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/grid-editing.png")));
  // Escape leaves the cell editor, so the next shots show the grid out of edit mode.
  key(grid->ftb()->txtInput(), Qt::Key_Escape);
  grid->MoveRowCol(1, 1);
  // A line edit owned by the window takes the focus, so the grid can be pictured without it. The
  // window deletes the line edit along with itself.
  auto* other = new QLineEdit(window.get());
  other->setGeometry(10, 375, 200, 22);
  other->show();
  other->setFocus();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/grid-unfocused.png")));
  grid->setEnabled_(false);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/grid-disabled.png")));
  // The dialog is built for the same grid after the grid was disabled.
  frmFlgCtl dlg(grid);
  dlg.show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(dlg.grab().save(dir + QStringLiteral("/grid-settings.png")));
}

TEST_F(ShotTest, ScrolledGridWithAFixedColumn) {
  const QString dir = qEnvironmentVariable("IZORV_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS_DIR not set";
  QDir().mkpath(dir);
  // A window this narrow can't show all six columns, so the grid scrolls sideways.
  window->resize(440, 290);
  grid->setGeometry(10, 10, 420, 240);
  grid->setCaption(QStringLiteral(" Seznam položek"));
  bindWithTitles();
  // Kod stays in place while the other columns scroll past it.
  grid->FlgColumns()(QStringLiteral("Kod"))->setFixed(true);
  window->setWindowTitle(QStringLiteral("Test mřížky"));
  show();
  // Moving to column 6, the last one, scrolls the view to its right end.
  grid->MoveRowCol(3, 6);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/grid-fixed-scrolled.png")));
  // The name column partly behind the fixed area, then typed into.
  grid->MoveRowCol(2, 2);
  // Forty more pixels of horizontal scroll; the scroll bar clamps the value to its range.
  grid->flg()->horizontalScrollBar()->setValue(grid->flg()->horizontalScrollBar()->value() + 40);
  typeCell(QStringLiteral("Ampérmetr digitální"));
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/grid-fixed-editing.png")));
  key(grid->ftb()->txtInput(), Qt::Key_Escape);
  grid->MoveRowCol(3, 6);
  // MarkRow(true, false) marks the current row on this background. The later MarkRow(false, false)
  // takes the mark off before the disabled shot.
  grid->setMarkBack(0xC0FFFF);
  grid->MarkRow(true, false);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/grid-fixed-marked.png")));
  grid->MarkRow(false, false);
  auto* other = new QLineEdit(window.get());
  other->setGeometry(10, 260, 100, 22);
  other->show();
  other->setFocus();
  grid->setEnabled_(false);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/grid-fixed-disabled.png")));
}

}  // namespace
}  // namespace gridtest

#include <QPainter>

namespace gridtest {
namespace {

// A grid with picture columns: a yes/no column shown by its picture alone, a number shown
// by its picture with the text beside it.
TEST_F(ShotTest, PictureColumns) {
  const QString dir = qEnvironmentVariable("IZORV_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS_DIR not set";
  QDir().mkpath(dir);
  // Makes a 16 by 16 icon: a transparent pixmap with an antialiased filled circle, inset by 2
  // pixels and outlined in a darker shade of the same colour.
  auto disc = [](const QColor& c) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(c);
    painter.setPen(c.darker());
    painter.drawEllipse(2, 2, 12, 12);
    return QIcon(p);
  };
  grid->setCaption(QStringLiteral(" Přístroje"));
  bind({"Kod", "Nazev", "Aktivni", "Pocet"});
  FlgEColumn* aktivni = grid->FlgColumns()(QStringLiteral("Aktivni"));
  aktivni->setTitle(QStringLiteral("V provozu"));
  aktivni->setFtyp(etPicture);
  aktivni->setDispEmpty(false);
  // The yes/no column gets two discs, green then red, and shows no empty cells because of
  // setDispEmpty(false).
  aktivni->setImgList({disc(QColor(40, 170, 60)), disc(QColor(210, 50, 40))});
  FlgEColumn* pocet = grid->FlgColumns()(QStringLiteral("Pocet"));
  pocet->setTitle(QStringLiteral("Počet kusů"));
  pocet->setFtyp(etPicture);
  pocet->setPictureText(true);
  pocet->setAlignment(caDefault);
  // Pocet gets five discs, and because of setPictureText(true) it shows its text beside the
  // picture.
  pocet->setImgList({disc(QColor(230, 190, 30)), disc(QColor(230, 190, 30)), disc(QColor(40, 120, 220)),
                     disc(QColor(40, 120, 220)), disc(QColor(40, 120, 220))});
  grid->FlgColumns()(QStringLiteral("Kod"))->setTitle(QStringLiteral("Kód"));
  grid->FlgColumns()(QStringLiteral("Nazev"))->setTitle(QStringLiteral("Název přístroje"));
  // Refresh redraws the cells after the columns' types and pictures changed.
  grid->Refresh();
  window->setWindowTitle(QStringLiteral("Test mřížky"));
  show();
  grid->MoveRowCol(2, 2);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/gridcov-pictures.png")));
  // ColumnIndex gives the grid column of Aktivni, so the second shot has a picture cell as the
  // current cell.
  grid->MoveRowCol(1, aktivni->ColumnIndex());
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/gridcov-pictures-current.png")));
}

}  // namespace
}  // namespace gridtest
