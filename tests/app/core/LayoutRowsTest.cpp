// Layout rows of grids and windows in S_Sirky.
#include <gtest/gtest.h>

#include "app/core/LayoutRows.h"
#include "platform/db/DbConnection.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace izorv;

namespace {

// A grid's columns as the layout rows see them.
class FakeGrid : public GridColumnWidths {
 public:
  // Keeps the id and the widths as given; widths is public so a test can change it between saves
  // and read back what a load wrote into it.
  FakeGrid(QString id, QList<long> widths) : m_id(std::move(id)), widths(std::move(widths)) {}
  QString EditId() const override { return m_id; }
  int ColumnCount() const override { return int(widths.size()); }
  long ColumnPixelWidth(int i) const override { return widths.at(i); }
  // The load writes through here, so a test checks the loaded widths by reading widths directly; i
  // must lie below ColumnCount().
  void SetColumnPixelWidth(int i, long w) override { widths[i] = w; }

  QString m_id;
  QList<long> widths;
};

// Each test works on its own copy of the data file, and conn is opened on that copy's path, so
// what the layout functions write through conn can be read back with the fixture's own queries.
class LayoutRowsTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    conn = db::DbConnection::open(m_path, 2000);
  }
  // Rows come back ordered by user and then column, so each expectation below can be a fixed list
  // of user|column|width, with <null> for a null width.
  QStringList layoutRows(const QString& gridId) {
    return rows(
        QStringLiteral("SELECT Uzivatel, Sloupec, Sirka FROM S_Sirky WHERE GridId = '%1' ORDER BY Uzivatel, Sloupec")
            .arg(gridId));
  }
  // Sirka goes into the SQL unquoted, so a case can store a number or the word NULL as a real
  // null, while the user and the grid are quoted as texts.
  void store(const QString& login, const QString& gridId, int sloupec, const QString& sirka) {
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Sirky (Uzivatel, GridId, Sloupec, Sirka) VALUES ('%1', '%2', %3, %4)")
                       .arg(login, gridId)
                       .arg(sloupec)
                       .arg(sirka)),
              SQLITE_OK);
  }
  // Windows are placed relative to the primary screen's free area, so the expected values hold on
  // any screen size.
  static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  std::shared_ptr<db::DbConnection> conn;
  const QString anna = QStringLiteral("anna");
};

// Two users saving the same grid keep separate rows; the second login holds an apostrophe, which
// must reach the table as part of the name.
TEST_F(LayoutRowsTest, ColumnWidthsComeBackPerUserAndGrid) {
  FakeGrid grid(QStringLiteral("CisSOrg"), {120, 80, 300});
  SaveColumnWidths(*conn, anna, grid);
  SaveColumnWidths(*conn, QStringLiteral("o'hara"), FakeGrid(QStringLiteral("CisSOrg"), {10, 20, 30}));
  EXPECT_EQ(layoutRows(QStringLiteral("CisSOrg")),
            (QStringList{"anna|0|120", "anna|1|80", "anna|2|300", "o'hara|0|10", "o'hara|1|20", "o'hara|2|30"}));

  // A second save updates in place.
  grid.widths = {121, 81, 301};
  // The second save replaces the three widths rather than adding rows: the fresh grid's load gets
  // 121, 81, 301, not the first values.
  SaveColumnWidths(*conn, anna, grid);
  FakeGrid fresh(QStringLiteral("CisSOrg"), {1, 1, 1});
  EXPECT_TRUE(LoadColumnWidths(*conn, anna, fresh));
  EXPECT_EQ(fresh.widths, (QList<long>{121, 81, 301}));

  // CisOrg differs from CisSOrg by one letter, so no stored row matches this grid.
  FakeGrid other(QStringLiteral("CisOrg"), {1, 1});
  EXPECT_FALSE(LoadColumnWidths(*conn, anna, other));  // nothing stored: the grid keeps its widths
  EXPECT_EQ(other.widths, (QList<long>{1, 1}));
}

TEST_F(LayoutRowsTest, SavingFewerColumnsDeletesTheRowsOfLostPositions) {
  // Four positions are stored, then two: positions 2 and 3 must be gone, and 0 and 1 hold the new
  // widths.
  SaveColumnWidths(*conn, anna, FakeGrid(QStringLiteral("Prehled"), {10, 20, 30, 40}));
  SaveColumnWidths(*conn, anna, FakeGrid(QStringLiteral("Prehled"), {11, 21}));
  EXPECT_EQ(layoutRows(QStringLiteral("Prehled")), (QStringList{"anna|0|11", "anna|1|21"}));
}

TEST_F(LayoutRowsTest, LoadedWidthsAreKeptWithinTheLimits) {
  // Loaded widths are clamped to 5..9000 pixels: 20000 and 9001 come back as 9000, 2 as 5, and a
  // null, zero or negative width as the minimum 5; 700 passes unchanged.
  const struct {
    const char* stored;
    long expected;
  } cases[] = {{"20000", 9000}, {"9000", 9000}, {"9001", 9000}, {"2", 5},    {"5", 5},
               {"NULL", 5},     {"0", 5},       {"-40", 5},     {"700", 700}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case empties the table first, so the single stored row is the only one the load can
    // find.
    exec(QStringLiteral("DELETE FROM S_Sirky"));
    store(anna, QStringLiteral("G"), 0, QString::fromLatin1(c.stored));
    FakeGrid grid(QStringLiteral("G"), {100});
    EXPECT_TRUE(LoadColumnWidths(*conn, anna, grid));
    EXPECT_EQ(grid.widths.at(0), c.expected);
  }
}

// The k-th row in Sloupec order goes to column k, as far as the grid has columns.
TEST_F(LayoutRowsTest, RowsAreDealtToColumnsInOrderAsFarAsTheyGo) {
  // Positions 0 and 4 are stored, with nothing between them.
  store(anna, QStringLiteral("G"), 0, QStringLiteral("50"));
  store(anna, QStringLiteral("G"), 4, QStringLiteral("60"));
  FakeGrid wider(QStringLiteral("G"), {1, 2, 3, 4});
  EXPECT_TRUE(LoadColumnWidths(*conn, anna, wider));
  // The gap does not matter: the second row, stored at position 4, fills column 1, and columns 2
  // and 3 keep their own widths 3 and 4.
  EXPECT_EQ(wider.widths, (QList<long>{50, 60, 3, 4}));

  FakeGrid narrower(QStringLiteral("G"), {1});
  EXPECT_TRUE(LoadColumnWidths(*conn, anna, narrower));
  // With one column only the first row is used, and the row at position 4 is skipped.
  EXPECT_EQ(narrower.widths, QList<long>{50});

  FakeGrid none(QStringLiteral("G"), {});
  // A grid without columns takes nothing and the load reports false, although rows exist.
  EXPECT_FALSE(LoadColumnWidths(*conn, anna, none));
}

// A width of 200 pixels is stored as 3000, at 15 twips to the pixel; rows 0 to 3 hold width,
// height, left and top, under the first 15 characters of the object name, frmPrehledObjSe.
TEST_F(LayoutRowsTest, WindowPlacementIsStoredInTwipsUnderTheShortenedName) {
  QWidget w;
  w.setObjectName(QStringLiteral("frmPrehledObjServisu"));
  w.setGeometry(area().left() + 40, area().top() + 30, 200, 100);
  // Read after setGeometry, as the widget reports it, so the expectation uses the same point the
  // save sees.
  const QPoint outer = w.pos();
  SaveFormPos(*conn, anna, w);
  EXPECT_EQ(layoutRows(QStringLiteral("frmPrehledObjSe")),
            (QStringList{"anna|0|3000", "anna|1|1500", QStringLiteral("anna|2|%1").arg(outer.x() * 15),
                         QStringLiteral("anna|3|%1").arg(outer.y() * 15)}));

  // A window whose name agrees in the first 15 characters shares the rows.
  QWidget twin;
  twin.setObjectName(QStringLiteral("frmPrehledObjSeznam"));
  twin.setGeometry(area().left() + 5, area().top() + 5, 50, 50);
  // frmPrehledObjSeznam shortens to the same key, so it gets the size and position saved from the
  // first window instead of its own 50 by 50.
  LoadFormPos(*conn, anna, twin);
  EXPECT_EQ(twin.size(), QSize(200, 100));
  EXPECT_EQ(twin.pos(), outer);
}

TEST_F(LayoutRowsTest, WindowClosedMinimisedOrMaximisedStoresItsNormalPlacement) {
  // 240 by 160 pixels become 3600 by 2400 twips, and the position is the one held before the state
  // changed, whether the window is minimised or maximised.
  for (const Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
    SCOPED_TRACE(int(state));
    exec(QStringLiteral("DELETE FROM S_Sirky"));
    QWidget w;
    w.setObjectName(QStringLiteral("frmServisy"));
    w.setGeometry(area().left() + 60, area().top() + 50, 240, 160);
    w.show();
    // Taken before the state change, while the window still has its normal placement.
    const QPoint outer = w.pos();
    w.setWindowState(state);
    ASSERT_TRUE(w.windowState() & state);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // the window system carries the new state out
    SaveFormPos(*conn, anna, w);
    EXPECT_EQ(layoutRows(QStringLiteral("frmServisy")),
              (QStringList{"anna|0|3600", "anna|1|2400", QStringLiteral("anna|2|%1").arg(outer.x() * 15),
                           QStringLiteral("anna|3|%1").arg(outer.y() * 15)}));
  }
}

// Each case stores its pixels times 15 and loads them into a 100 by 100 window; a window too wide
// or too tall is cut to the free area at its edge, and one off the screen is moved until all of it
// lies inside, as the right-and-below case shows with left at a.left() + a.width() - 300.
TEST_F(LayoutRowsTest, RestoredWindowLiesOnTheScreenTitleBarIncluded) {
  const QRect a = area();
  const struct {
    const char* what;
    int width, height, left, top;  // stored, in pixels
    QRect expected;
  } cases[] = {
      {"fits", 300, 200, a.left() + 10, a.top() + 20, QRect(a.left() + 10, a.top() + 20, 300, 200)},
      // 1200 twips wider than the screen: as wide as the screen, at its left edge.
      {"too wide", a.width() + 80, 200, a.left() + 30, a.top() + 20, QRect(a.left(), a.top() + 20, a.width(), 200)},
      {"too tall", 300, a.height() + 50, a.left() + 10, a.top() + 40, QRect(a.left() + 10, a.top(), 300, a.height())},
      {"off to the left and above", 300, 200, a.left() - 5000, a.top() - 3000, QRect(a.left(), a.top(), 300, 200)},
      {"off to the right and below", 300, 200, a.right() + 4000, a.bottom() + 4000,
       QRect(a.left() + a.width() - 300, a.top() + a.height() - 200, 300, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec(QStringLiteral("DELETE FROM S_Sirky"));
    const int values[4] = {c.width, c.height, c.left, c.top};
    // Rows 0 to 3 are width, height, left and top, each in twips.
    for (int i = 0; i < 4; ++i) store(anna, QStringLiteral("frmPoznBlok"), i, QString::number(values[i] * 15));
    QWidget w;
    w.setObjectName(QStringLiteral("frmPoznBlok"));
    w.setGeometry(a.left() + 1, a.top() + 1, 100, 100);
    LoadFormPos(*conn, anna, w);
    EXPECT_EQ(QRect(w.pos(), w.size()), c.expected);
    // Once shown with its frame, the title bar's corner is on the screen.
    w.show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The frame puts a title bar above the client area; its corner must lie in the free area too.
    EXPECT_TRUE(a.contains(w.frameGeometry().topLeft()));
  }
}

TEST_F(LayoutRowsTest, MissingRowsKeepTheDesignedPlacementAndStrayRowsGo) {
  QWidget w;
  w.setObjectName(QStringLiteral("frmRevizePrehled"));
  // With no rows stored, the load must leave the window where it is placed here.
  w.setGeometry(area().left() + 10, area().top() + 10, 120, 90);
  const QRect designed(w.pos(), w.size());
  LoadFormPos(*conn, anna, w);
  EXPECT_EQ(QRect(w.pos(), w.size()), designed);

  // Only a width stored, an empty height, and a row of an unknown position.
  store(anna, QStringLiteral("frmRevizePrehle"), 0, QStringLiteral("2250"));
  // The key is frmRevizePrehled cut to 15 characters, and this row holds a real null.
  store(anna, QStringLiteral("frmRevizePrehle"), 1, QStringLiteral("NULL"));
  store(anna, QStringLiteral("frmRevizePrehle"), 7, QStringLiteral("1"));
  LoadFormPos(*conn, anna, w);
  // 2250 twips give a width of 150 pixels; the null height leaves 90, and the missing positions
  // leave the designed point.
  EXPECT_EQ(QRect(w.pos(), w.size()), QRect(designed.topLeft(), QSize(150, 90)));
  // The row at position 7 is deleted by the load, while the null row stays.
  EXPECT_EQ(layoutRows(QStringLiteral("frmRevizePrehle")), (QStringList{"anna|0|2250", "anna|1|<null>"}));
}

TEST_F(LayoutRowsTest, MaximisedWindowIgnoresItsStoredPlacement) {
  for (int i = 0; i < 4; ++i) store(anna, QStringLiteral("frmObjednavky"), i, QStringLiteral("1500"));
  store(anna, QStringLiteral("frmObjednavky"), 9, QStringLiteral("1"));
  QWidget w;
  w.setObjectName(QStringLiteral("frmObjednavky"));
  // Maximised before the load, so the four stored 1500-twip values and the stray row at position 9
  // are all left alone.
  w.setWindowState(Qt::WindowMaximized);
  const QRect before = w.geometry();
  LoadFormPos(*conn, anna, w);
  EXPECT_EQ(w.geometry(), before);
  EXPECT_EQ(layoutRows(QStringLiteral("frmObjednavky")).size(), 5);  // nothing read, nothing deleted
}

}  // namespace
