// The grid's optional looks and manners: picture columns, a width that follows the columns
// (AutoWidth) and a grid that steps aside when it is left (AutoInvisible).

#include "tests/controls/grid/GridFixture.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QtTest/QTest>

namespace gridtest {
namespace {

// Pictures told apart by their colour; kDefault and kNone stand for the grid's default
// picture and for a cell without one.
constexpr int kDefault = -1;
constexpr int kNone = 0;

std::vector<QIcon> pictures(int n) {
  std::vector<QIcon> icons;
  for (int i = 0; i < n; ++i) {
    QPixmap p(16, 16);
    p.fill(QColor::fromHsv(i * 360 / n, 255, 220));
    icons.emplace_back(p);
  }
  return icons;
}

// Lets the event loop run (timers included, no user input) for a while.
void settle(int ms = 80) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(5);
  }
}

// A click as the window system delivers it (the focus follows the press as for a user's).
void press(QWidget* w, Qt::MouseButton button, QPoint at = QPoint(3, 3)) {
  QTest::mouseClick(w, button, Qt::NoModifier, at);
  settle(20);
}

// ---- picture columns -----------------------------------------------------------------------
class PictureTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    bind({"Kod", "Nazev", "Datum", "Aktivni", "Pocet"});
    for (const char* name : {"Nazev", "Datum", "Aktivni", "Pocet"}) {
      FlgEColumn* c = column(name);
      c->setFtyp(etPicture);
      c->setImgList(icons, {QStringLiteral("Čerpadlo"), QStringLiteral("Hadice")});
    }
    grid->Refresh();
  }
  FlgEColumn* column(const char* name) const { return grid->FlgColumns()(QString::fromLatin1(name)); }
  // The picture a cell shows: its number in the image list, kDefault or kNone.
  int pictureAt(int row, const char* name) const {
    const int col = column(name)->ColumnIndex();
    const QVariant deco = grid->flg()->model()->index(row - 1, col).data(Qt::DecorationRole);
    if (!deco.isValid()) return kNone;
    const qint64 key = deco.value<QIcon>().cacheKey();
    for (size_t i = 0; i < icons.size(); ++i)
      if (icons[i].cacheKey() == key) return static_cast<int>(i) + 1;
    const QSize side(16, 16);
    if (deco.value<QIcon>().pixmap(side).toImage() == grid->GetDefaultPicture().pixmap(side).toImage()) return kDefault;
    return -99;
  }
  QColor foreAt(int row, const char* name) const {
    return grid->flg()->cellForeColor(row, column(name)->ColumnIndex());
  }

  std::vector<QIcon> icons = pictures(5);
};

TEST_F(PictureTest, EachCellShowsThePictureOfItsValue) {
  // Rows A1 … D4: Nazev Čerpadlo/Ampérmetr/chladnička/Hadice, Datum set/NULL/set/set,
  // Aktivni 1/0/1/0, Pocet 3/0/12/5.
  struct Case {
    const char* column;
    std::array<int, 4> plain, dispEmpty;
  } cases[] = {
      // A text names its image by key; an unknown key shows nothing.
      {"Nazev", {1, kNone, kNone, 2}, {1, kNone, kNone, 2}},
      // A date: image 1 when empty, 2 when set; DispEmpty shows the default for an empty one.
      {"Datum", {2, 1, 2, 2}, {2, kDefault, 2, 2}},
      // Yes/no: image 1 for yes, 2 for no; DispEmpty shows the default for yes.
      {"Aktivni", {1, 2, 1, 2}, {kDefault, 2, kDefault, 2}},
      // A number is the image's index; 0 or past the list shows nothing, DispEmpty the default for 0.
      {"Pocet", {3, kNone, kNone, 5}, {3, kDefault, kNone, 5}},
  };
  for (bool dispEmpty : {false, true}) {
    for (const Case& c : cases) column(c.column)->setDispEmpty(dispEmpty);
    grid->Refresh();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.column) + (dispEmpty ? " DispEmpty" : ""));
      for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(pictureAt(row, c.column), (dispEmpty ? c.dispEmpty : c.plain)[row - 1]) << "row " << row;
        // Without PictureText the text is there but not drawn.
        EXPECT_EQ(foreAt(row, c.column).alpha(), 0) << "row " << row;
      }
      EXPECT_EQ(column(c.column)->PictureAlignment(), 4);
      EXPECT_EQ(grid->flg()->colAlignment(column(c.column)->ColumnIndex()), 4);
    }
  }
}

TEST_F(PictureTest, PictureTextShowsTheTextBesideThePicture) {
  column("Pocet")->setPictureText(true);
  column("Pocet")->setAlignment(caDefault);
  grid->Refresh();
  EXPECT_EQ(column("Pocet")->PictureAlignment(), 1);
  EXPECT_EQ(grid->flg()->colAlignment(column("Pocet")->ColumnIndex()), 7);
  EXPECT_EQ(pictureAt(1, "Pocet"), 3);
  EXPECT_EQ(cell(1, column("Pocet")->ColumnIndex()), QStringLiteral(" 3"));
  EXPECT_EQ(foreAt(1, "Pocet"), grid->flg()->ForeColor);
  // The other picture columns still hide theirs.
  EXPECT_EQ(foreAt(1, "Aktivni").alpha(), 0);
  // Drawn: the picture at the cell's left, the text beside it at the right.
  show();
  const QImage shot = grid->flg()->viewport()->grab().toImage();
  const QColor third = icons[2].pixmap(16, 16).toImage().pixelColor(8, 8);
  auto pictureColumnOf = [&](const char* name) {
    const int col = column(name)->ColumnIndex();
    const int x0 = grid->flg()->columnViewportPosition(col), w = grid->flg()->columnWidth(col);
    const int y = grid->flg()->rowViewportPosition(0) + grid->flg()->verticalHeader()->sectionSize(0) / 2;
    int from = -1, to = -1;
    for (int x = x0; x < x0 + w; ++x)
      if (shot.pixelColor(x, y) == third) (from < 0 ? from : to) = x;
    return std::pair<int, int>(from - x0, x0 + w - 1 - std::max(from, to));  // room left and right of it
  };
  const auto [pocetLeft, pocetRight] = pictureColumnOf("Pocet");
  EXPECT_LE(pocetLeft, 3);
  EXPECT_GT(pocetRight, pocetLeft);
}

// A virtual picture column shows what the host reads into it: nothing while its data are
// of any kind, the image named by the text once they are text.
TEST_F(PictureTest, VirtualPictureColumnTakesTheHostsValue) {
  grid->AddVirtualColumn(QStringLiteral("Stav"), 1, 5, cmEditable);
  FlgEColumn* stav = grid->FlgColumns()(QStringLiteral("Stav"));
  EXPECT_EQ(stav->Ftyp(), etPicture);
  EXPECT_EQ(stav->Dtyp(), dtVariant);
  stav->setImgList(icons, {QStringLiteral("v pořádku"), QStringLiteral("vadný")});
  QObject::connect(grid, &FlgEdit::ReadVirtualData, [](vb::Variant* v, FlgEColumn*, int row) {
    *v = vb::Variant(row % 2 ? QStringLiteral("vadný") : QStringLiteral("v pořádku"));
  });
  grid->Refresh();
  EXPECT_EQ(pictureAt(1, "Stav"), kNone);
  stav->setDtyp(dtAlfanum);
  grid->Refresh();
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(pictureAt(row, "Stav"), row % 2 ? 2 : 1) << "row " << row;
}

class PictureEditTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    show();
    QObject::connect(grid, &FlgEdit::EditPictureColumn, [this](vb::Variant* v, FlgEColumn* c) {
      events << QStringLiteral("EditPictureColumn %1 %2").arg(c->Name(), v->toString());
      if (answer) answer(v);
    });
    events.clear();
  }
  void openOn(int row, const char* name) {
    grid->MoveRowCol(row, column(name)->ColumnIndex());
    events.clear();
    key(grid->flg(), Qt::Key_Space, QStringLiteral(" "));
  }
  vb::Variant fieldValue(int row, const char* name) {
    grid->MoveRowCol(row, 1);
    return rs->field(QString::fromLatin1(name)).Value();
  }
  std::function<void(vb::Variant*)> answer;
};

TEST_F(PictureEditTest, TheHostSetsTheValueAndTheCellShowsItsPicture) {
  // A number: the host's value is stored and picks the image.
  answer = [](vb::Variant* v) { *v = vb::Variant(v->toDouble() + 1); };
  openOn(1, "Pocet");
  EXPECT_EQ(events, (QStringList{"EditPictureColumn Pocet 3", "EditChange 1"}));
  EXPECT_FALSE(grid->Editing());
  EXPECT_EQ(cell(1, column("Pocet")->ColumnIndex()), QStringLiteral(" 4"));
  EXPECT_EQ(pictureAt(1, "Pocet"), 4);
  EXPECT_EQ(grid->RowStatus(), usUpdate);
  EXPECT_EQ(rs->field(QStringLiteral("Pocet")).Value().toDouble(), 4.0);

  // Yes/no: the host turns the value over, and the picture and the field follow, both ways.
  column("Aktivni")->setDispEmpty(false);
  grid->Refresh();
  answer = [](vb::Variant* v) { *v = vb::Variant(!v->toBool()); };
  for (bool expected : {false, true}) {
    openOn(3, "Aktivni");
    EXPECT_EQ(pictureAt(3, "Aktivni"), expected ? 1 : 2);
    EXPECT_EQ(rs->field(QStringLiteral("Aktivni")).Value().toBool(), expected);
    EXPECT_EQ(events.size(), 2) << events.join(u',').toStdString();
  }
}

// The cursor on a picture cell does not bring its hidden text out, editable or not.
TEST_F(PictureEditTest, TheCurrentCellKeepsItsTextHidden) {
  column("Pocet")->setPictureText(true);
  struct Case {
    const char* column;
    bool editable;
    bool textShown;
  } cases[] = {{"Aktivni", true, false}, {"Aktivni", false, false}, {"Pocet", true, true}, {"Nazev", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + (c.editable ? " editable" : " read-only"));
    column(c.column)->setEditable(c.editable);
    grid->MoveRowCol(2, 1);
    grid->MoveRowCol(1, column(c.column)->ColumnIndex());
    const QColor fore =
        grid->flg()->model()->index(0, column(c.column)->ColumnIndex()).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_EQ(fore.alpha() == 0, !c.textShown);
  }
}

TEST_F(PictureEditTest, EveryWayOfOpeningAsksTheHost) {
  struct Case {
    const char* what;
    int key;
    QString text;
  } cases[] = {{"Space", Qt::Key_Space, " "}, {"Enter", Qt::Key_Return, "\r"}, {"a typed letter", Qt::Key_X, "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid->MoveRowCol(2, column("Pocet")->ColumnIndex());
    events.clear();
    key(grid->flg(), c.key, c.text);
    EXPECT_EQ(events, QStringList{"EditPictureColumn Pocet 0"});
    EXPECT_FALSE(grid->Editing());
  }
  // A value left as it was is no change.
  EXPECT_EQ(grid->RowStatus(), usNone);
  EXPECT_TRUE(grid->Saved());
}

TEST_F(PictureEditTest, AValueThatCannotBeStoredPutsTheOldTextBack) {
  answer = [](vb::Variant* v) { *v = vb::Variant(QStringLiteral("Čerpadlo s příliš dlouhým názvem")); };
  ui::MsgBoxScript boxes{ui::vbOK};
  openOn(1, "Nazev");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Hodnotu 'Nazev' nelze uložit."));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Edit"));
  EXPECT_EQ(cell(1, column("Nazev")->ColumnIndex()), QStringLiteral("Čerpadlo"));
  EXPECT_EQ(pictureAt(1, "Nazev"), 1);
  EXPECT_EQ(grid->Error(), 1);
  EXPECT_EQ(grid->RowStatus(), usNone);
  EXPECT_FALSE(events.contains(QStringLiteral("EditChange 1")));
  EXPECT_EQ(fieldValue(1, "Nazev").toString(), QStringLiteral("Čerpadlo"));
}

TEST_F(PictureEditTest, AHostThatMovesTheCursorStillHasTheValueStoredOnItsCell) {
  answer = [this](vb::Variant* v) {
    grid->MoveRowCol(4, 1);
    *v = vb::Variant(2.0);
  };
  openOn(1, "Pocet");
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(cell(1, column("Pocet")->ColumnIndex()), QStringLiteral(" 2"));
  EXPECT_EQ(pictureAt(1, "Pocet"), 2);
  EXPECT_EQ(pictureAt(4, "Pocet"), 5);
  EXPECT_EQ(currentKod(), QStringLiteral("A1"));
  EXPECT_EQ(rs->field(QStringLiteral("Pocet")).Value().toDouble(), 2.0);
}

// ---- automatic width -------------------------------------------------------------------------
class AutoWidthTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    bind({"Kod", "Nazev"});
    show();
    QObject::connect(grid, &FlgEdit::AutoResize, [this](int32_t* w, int32_t* h) {
      ++asked;
      EXPECT_EQ(*h, 0);
      if (widen) *w += widen;
    });
  }
  // The width the columns ask for, in pixels (the grid counts in twips, 15 to a pixel).
  int columnsWidth() const {
    int w = 2 * grid->BorderWidth();
    for (int i = 0; i < grid->flg()->cols(); ++i) w += grid->flg()->colWidth(i);
    return (w + 20) / 15;
  }
  // Runs the event loop until the grid has asked for its width (however loaded the machine
  // is), then a little longer for the width to be applied.
  void settleAsked(int atLeast = 1) {
    QElapsedTimer t;
    t.start();
    while (asked < atLeast && t.elapsed() < 3000) settle(10);
    settle();
  }
  int asked = 0;
  int widen = 0;
};

TEST_F(AutoWidthTest, TheGridTakesItsColumnsWidthAfterTheTimer) {
  const int before = grid->width();
  grid->setAutoWidth(true);
  EXPECT_EQ(grid->width(), before);  // not yet: the timer runs first
  settleAsked();
  EXPECT_GE(asked, 1);
  EXPECT_EQ(grid->width(), columnsWidth());
  EXPECT_LT(grid->width(), before);
  EXPECT_EQ(grid->flg()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The host widens it.
  widen = 1500;
  asked = 0;
  grid->RequestAutoResize();
  settleAsked();
  EXPECT_EQ(grid->width(), columnsWidth() + 100);
  // Past the window's edge: the grid ends at the edge and scrolls sideways.
  widen = 20000;
  asked = 0;
  grid->RequestAutoResize();
  settleAsked();
  EXPECT_EQ(grid->x() + grid->width(), window->width());
  EXPECT_EQ(grid->flg()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// A repaint asks again: a grid made too low for its rows takes the scroll bar's room.
TEST_F(AutoWidthTest, ARepaintAsksAgain) {
  grid->setAutoWidth(true);
  settleAsked();
  ASSERT_EQ(grid->width(), columnsWidth());
  asked = 0;
  grid->resize(grid->width(), 100);
  grid->repaint();
  settleAsked();
  EXPECT_EQ(grid->width(), columnsWidth() + (260 - 20) / 15);
  grid->setEnabled(false);
  settle(200);
  asked = 0;
  grid->repaint();
  settle(200);
  EXPECT_EQ(asked, 0);  // a disabled grid keeps its width
}

TEST_F(AutoWidthTest, RowsAndColumnWidthsAskAgainOnlyWhileItIsOn) {
  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"AddRow", [this] { ASSERT_TRUE(grid->AddRow()); }},
      {"DeleteRow", [this] { ASSERT_TRUE(grid->DeleteRow()); }},
      {"a column's width", [this] { grid->FlgColumns()(QStringLiteral("Nazev"))->setWidth(40); }},
  };
  for (bool on : {false, true}) {
    grid->setAutoWidth(on);
    on ? settleAsked() : settle(200);
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(s.what) + (on ? " on" : " off"));
      asked = 0;
      s.run();
      on ? settleAsked() : settle(200);
      EXPECT_EQ(asked > 0, on);
      if (on) {
        EXPECT_EQ(grid->width(), columnsWidth());
      }
    }
  }
}

// ---- AutoInvisible ---------------------------------------------------------------------------
class AutoInvisibleTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid->setGeometry(10, 10, 660, 330);
    other = new QLineEdit(window.get());
    other->setObjectName(QStringLiteral("other"));
    other->setGeometry(10, 350, 200, 22);
    bind({"Kod", "Nazev", "Pocet"});
    show();
    grid->MoveRowCol(1, 2);
    events.clear();
  }
  void focusGrid() {
    grid->show();
    grid->flg()->setFocus();
    settle(20);
    ASSERT_TRUE(grid->hasFocusFlag());
  }
  QLineEdit* other = nullptr;
};

TEST_F(AutoInvisibleTest, TheTitleBarButtonComesWithAutoInvisibleAndTheTitleBar) {
  for (bool invisible : {false, true})
    for (bool title : {false, true}) {
      grid->setAutoInvisible(invisible);
      grid->setTitleBar(title);
      EXPECT_EQ(grid->cmdX()->isVisible(), invisible && title) << invisible << title;
    }
  EXPECT_EQ(grid->cmdX()->text(), QStringLiteral("_"));
}

TEST_F(AutoInvisibleTest, LeavingHidesTheGridAndEveryWayOutPassesTheFocusOn) {
  struct Case {
    const char* what;
    std::function<void()> leave;
  } cases[] = {
      {"focus given to another control", [this] { other->setFocus(Qt::MouseFocusReason); }},
      {"Esc", [this] { key(grid->flg(), Qt::Key_Escape, QStringLiteral("\x1b")); }},
      {"right press on the table",
       [this] {
         press(grid->flg()->viewport(), Qt::RightButton,
               grid->flg()->visualRect(grid->flg()->model()->index(1, 2)).center());
       }},
      {"title-bar button", [this] { press(grid->cmdX(), Qt::LeftButton); }},
      {"right press on the caption", [this] { press(grid->lbl(), Qt::RightButton); }},
      {"right press on Přidat", [this] { press(grid->cmdAdd(), Qt::RightButton); }},
      {"right press on Zrušit", [this] { press(grid->cmdDel(), Qt::RightButton); }},
      {"right press on the frame", [this] { press(grid, Qt::RightButton, QPoint(2, grid->height() - 3)); }},
  };
  grid->setAutoInvisible(true);
  ui::MsgBoxScript noBoxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    focusGrid();
    c.leave();
    settle(30);
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_TRUE(grid->isHidden());
    EXPECT_FALSE(grid->hasFocusFlag());
    // Nothing was added, deleted or moved on the way out.
    EXPECT_EQ(grid->DataRows(), 4);
    EXPECT_EQ(grid->Row(), 1);
  }
  EXPECT_TRUE(noBoxes.boxes().isEmpty());
}

TEST_F(AutoInvisibleTest, TheTitleBarButtonStoresAnOpenEditFirst) {
  grid->setAutoInvisible(true);
  focusGrid();
  typeCell(QStringLiteral("Kleště"));
  ASSERT_TRUE(grid->Editing());
  press(grid->cmdX(), Qt::LeftButton);
  EXPECT_FALSE(grid->Editing());
  EXPECT_EQ(cell(1, 2), QStringLiteral("Kleště"));
  EXPECT_EQ(QApplication::focusWidget(), other);
  EXPECT_TRUE(grid->isHidden());
  // The row was saved on the way out.
  EXPECT_EQ(grid->RowStatus(), usNone);
  EXPECT_EQ(rs->field(QStringLiteral("Nazev")).Value().toString(), QStringLiteral("Kleště"));
}

TEST_F(AutoInvisibleTest, WithoutItTheGridStaysAndARightPressActsOnNoButton) {
  ui::MsgBoxScript noBoxes;
  focusGrid();
  other->setFocus(Qt::MouseFocusReason);
  settle(20);
  EXPECT_TRUE(grid->isVisible());
  // A right press on a row button is no command: no row added or deleted.
  for (QPushButton* b : {grid->cmdAdd(), grid->cmdDel()}) {
    SCOPED_TRACE(b->objectName().toStdString());
    focusGrid();
    press(b, Qt::RightButton);
    settle(30);
    EXPECT_EQ(grid->DataRows(), 4);
    EXPECT_TRUE(grid->Saved());
  }
  // Esc is left to the window.
  focusGrid();
  key(grid->flg(), Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_TRUE(grid->hasFocusFlag());
  // A left click is still the command.
  press(grid->cmdAdd(), Qt::LeftButton);
  settle(30);
  EXPECT_EQ(grid->DataRows(), 5);
  EXPECT_TRUE(noBoxes.boxes().isEmpty());
}

}  // namespace
}  // namespace gridtest
