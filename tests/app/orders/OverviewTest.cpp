// The order overview: the state and menu tables, the save with the recomputed flags and the
// document policy, the filter's question, the failed save; the detail and the ordered tasks.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "app/orders/OrderSave.h"
#include "app/orders/frmPrehledObj.h"
#include "app/orders/frmPrehledObjDetail.h"
#include "app/orders/frmPrehledObjServisu.h"
#include "controls/grid/FlexGrid.h"
#include "platform/shell/Desktop.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/Clock.h"
#include "tests/app/orders/OrdersFixture.h"
#include "tests/controls/grid/RowButtonsCheck.h"

namespace ordertest {
namespace {

using izorv::orders::frmPrehledObj;

// Builds on OrdersTest. It adds five orders in the states ' ', 'Z', 'V', 'S' and ' ', their device
// items, and two empty document files, one inside the data folder and one outside it. Its helpers
// open the overview, pick menu items, move to an order's row and compare device flags with the
// rule.
class OverviewTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // The Dokumenty folder under m_dir makes inside a path within the data folder. outside lives
    // in its own temporary directory, which must be valid before its path is used.
    QDir(m_dir.path()).mkpath(QStringLiteral("Dokumenty"));
    inside = m_dir.filePath(QStringLiteral("Dokumenty/o1.pdf"));
    ASSERT_TRUE(outsideDir.isValid());
    outside = outsideDir.filePath(QStringLiteral("o4.pdf"));
    // Opening each file for writing creates it empty; the QFile closes when it leaves scope.
    for (const QString& f : {inside, outside}) {
      QFile file(f);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Order 1 points at inside, 2 has an empty path, 3 a NULL, 4 outside and 5 a single space.
    // Every device's JeObjednavka starts at 1, so a recompute has to clear the flags the rule does
    // not give.
    const QString sql[] = {
        "INSERT INTO Objednavky(Id,Cislo,DVystaveni,Stav,Id_Org,Nazev_org,Soubor,Poznamka) VALUES "
        "(1,'A1','2026-01-05',' ',5,'Nemocnice','" +
            inside +
            "',' '),(2,'A2','2026-01-06','Z',5,'Nemocnice','',' '),"
            "(3,'A3','2026-01-07','V',5,'Nemocnice',NULL,' '),(4,'A4','2026-01-08','S',6,'Servis Brno','" +
            outside + "',' '),(5,'A5','2026-01-09',' ',6,'Servis Brno',' ',' ')",
        "INSERT INTO ObjZarizeni(Id_obj,Typ,Id_z,Id_servisu,Stav) VALUES (1,'R',1,0,' '),(1,'O',2,0,' '),"
        "(2,'R',1,0,'V'),(2,'O',3,0,' '),(3,'R',2,0,'V'),(4,'R',3,0,' ')",
        "UPDATE Zarizeni SET JeObjednavka = 1",
    };
    // Each statement must succeed, and a failure reports the statement.
    for (const QString& s : sql) ASSERT_EQ(exec(s), SQLITE_OK) << s.toStdString();
  }
  void TearDown() override {
    // The overview is destroyed before the fixture it was built on is torn down.
    overview.reset();
    OrdersTest::TearDown();
  }

  // Each call builds a new overview and replaces any earlier one. Settling lets pending events run
  // so that the grid is filled before the caller reads it.
  frmPrehledObj& open() {
    overview = std::make_unique<frmPrehledObj>(w);
    overview->show();
    settle();
    return *overview;
  }
  // Every order listed (the filter off, nothing pending).
  frmPrehledObj& openAll() {
    // The overview opens filtered to unfinished orders (3 rows here). Triggering mnuJenNevyrizene
    // once turns the filter off, which gives all 5 rows.
    open();
    choose("mnuJenNevyrizene");
    return *overview;
  }
  // A disabled QAction ignores trigger(), so the assert makes such a step fail instead of passing
  // unnoticed.
  void choose(const char* item) {
    QAction* a = overview->action(QString::fromLatin1(item));
    ASSERT_TRUE(a->isEnabled()) << item;
    a->trigger();
    settle();
  }
  // The grid's row of the order with that number.
  void go(const char* cislo) {
    // Grid rows count from 1. The match is found through the Cislo column and the cursor lands on
    // column 1 of that row.
    tamb::FlgEdit* g = overview->grid();
    for (int r = 1; r <= g->Rows(); ++r)
      if (g->TextMatrix(r, vb::Variant(QStringLiteral("Cislo"))) == QLatin1String(cislo)) {
        g->MoveRowCol(r, 1);
        settle();
        return;
      }
    // FAIL also returns from this void helper.
    FAIL() << "no row " << cislo;
  }
  // The six items are checked in a fixed order. Each enabled one is listed without its "mnu"
  // prefix, giving for example "Obj,Vyrizena", or an empty string when none is enabled.
  QString enabledItems() {
    QStringList on;
    for (const char* n : {"mnuObj", "mnuObjDokument", "mnuVyrizena", "mnuZpracovani", "mnuStorno", "mnuZrusit"})
      if (overview->action(QString::fromLatin1(n))->isEnabled()) on << QString::fromLatin1(n).mid(3);
    return on.join(QLatin1Char(','));
  }
  // Unlike press(), which goes to the focused widget, this sends the press and release straight to
  // the given widget, with no modifiers.
  static void key(QWidget* w, int k, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    settle();
  }
  // JeObjednavka of every device beside what the rule gives.
  QStringList flagsAgainstRule() {
    // Each row reads "Id|flag|expected". expected is 1 when the device has an item not in state
    // 'V' in an order that is neither 'V' nor 'S'. A NULL flag counts as 0.
    return rows(
        "SELECT Id, coalesce(JeObjednavka,0), EXISTS (SELECT 1 FROM Objednavky o JOIN ObjZarizeni i ON o.Id = i.Id_obj "
        "WHERE i.Id_z = Zarizeni.Id AND i.Stav <> 'V' AND o.Stav NOT IN ('V','S')) FROM Zarizeni ORDER BY Id");
  }

  // A temporary directory apart from m_dir, so that outside is never inside the data folder.
  QTemporaryDir outsideDir;
  QString inside, outside;
  std::unique_ptr<frmPrehledObj> overview;
  // Records what the program asks the desktop to open, read later through desktop.opened.
  shell::ScriptedDesktop desktop;
};

// The filter first hides orders 3 ('V') and 4 ('S'), leaving 1, 2 and 5.
TEST_F(OverviewTest, StatesAndTheMenuFollowTheCurrentRow) {
  open();
  EXPECT_EQ(overview->windowTitle(), u("Přehled objednávek (nevyřízené)"));
  EXPECT_EQ(overview->grid()->Rows(), 3);
  openAll();
  EXPECT_EQ(overview->windowTitle(), u("Přehled objednávek"));
  ASSERT_EQ(overview->grid()->Rows(), 5);
  // Each case gives an order number, its shown state text, its document cell and the menu items
  // expected to be enabled.
  struct Case {
    const char* cislo;
    const char* state;
    const char* document;
    const char* items;
  } cases[] = {
      {"A1", "", "<Dokument>", "Obj,ObjDokument,Vyrizena,Storno,Zrusit"},
      {"A2", "Zpracovávaná", "", "Obj,Vyrizena"},
      {"A3", "Vyřízená", "", "Obj,Zpracovani"},
      {"A4", "Stornovaná", "<Dokument>", "Obj,ObjDokument,Zpracovani,Zrusit"},
      {"A5", "", "", "Obj,Vyrizena,Storno,Zrusit"},
  };
  // A1 and A4 have a file path and show <Dokument>. A2's empty path and A5's single space show
  // nothing, and ObjDokument stays disabled for them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cislo);
    go(c.cislo);
    const int r = overview->grid()->Row();
    EXPECT_EQ(overview->grid()->TextMatrix(r, vb::Variant(QStringLiteral("Stav"))), u(c.state));
    EXPECT_EQ(overview->grid()->TextMatrix(r, vb::Variant(QStringLiteral("Dokument"))), u(c.document));
    EXPECT_EQ(enabledItems(), QString::fromLatin1(c.items));
  }
  // The pure rules behind it: an unknown state shows nothing, case does not matter.
  EXPECT_EQ(izorv::orders::OrderStateText(QStringLiteral("x")), QString());
  // Surrounding spaces and lower case still map to the done state's text.
  EXPECT_EQ(izorv::orders::OrderStateText(QStringLiteral(" v ")), u("Vyřízená"));
  // A null state gives a single space, not an empty string.
  EXPECT_EQ(izorv::orders::OrderStateText(QString()), QStringLiteral(" "));
}

// An order marked done shows its date whole, although no listed order had one when the list
// was laid out.
TEST_F(OverviewTest, TheDateOfAnOrderMarkedDoneIsShownWhole) {
  // With the default filter on, A1 is marked done. Its row then carries today's date, and the date
  // and state columns must have grown to fit it.
  open();
  go("A1");
  choose("mnuVyrizena");
  tamb::FlgEdit* g = overview->grid();
  const int r = g->Row();
  const QString date = g->TextMatrix(r, vb::Variant(QStringLiteral("DVyrizeni")));
  // The date is expected in dd.MM.yyyy form, built from vb::Clock::today().
  ASSERT_EQ(date, vb::Clock::today().toString(QStringLiteral("dd.MM.yyyy")));
  for (const char* column : {"DVyrizeni", "Stav"}) {
    tamb::FlgEColumn* c = g->FlgColumns()(QString::fromLatin1(column));
    const QString text = g->TextMatrix(r, vb::Variant(QString::fromLatin1(column)));
    // Each of the two columns must be at least 100 pixels wider than its text as measured by the
    // grid.
    EXPECT_GE(c->PixelWidth(), g->MeasureTextWidth(text) + 100) << column << " " << text.toStdString();
  }
}

TEST_F(OverviewTest, AnEmptyListOffersOnlyTheFilter) {
  // Only done and cancelled orders remain, so the default filter lists no rows.
  ASSERT_EQ(exec("DELETE FROM Objednavky WHERE Stav NOT IN ('V','S')"), SQLITE_OK);
  open();
  EXPECT_EQ(overview->grid()->Rows(), 0);
  EXPECT_EQ(enabledItems(), QString());
  // With no row, all six row items are off, but the filter stays enabled so the hidden orders can
  // still be shown.
  EXPECT_TRUE(overview->action(QStringLiteral("mnuJenNevyrizene"))->isEnabled());
}

TEST_F(OverviewTest, TheSaveWritesTheStatesAndRecomputesEachDeviceOnce) {
  openAll();
  QList<long> recomputed;
  // The hook records the device list it receives and still runs the real recompute, so the flags
  // checked below come from the database.
  overview->recompute = [&](db::DbConnection& c, const QList<long>& devices) {
    recomputed = devices;
    izorv::orders::RecomputeOrderFlags(c, devices);
  };
  // A1 and A2 are marked done, and A3 and A4 are set to processing.
  go("A1");
  choose("mnuVyrizena");
  go("A2");
  choose("mnuVyrizena");
  go("A3");
  choose("mnuZpracovani");
  go("A4");
  choose("mnuZpracovani");
  // Nothing is written before the save.
  EXPECT_EQ(rows("SELECT Stav FROM Objednavky ORDER BY Id"), QStringList({" ", "Z", "V", "S", " "}));
  {
    ui::MsgBoxScript none;
    // The script has no answers, and the save must raise no message box.
    QTest::mouseClick(overview->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(none.boxes().isEmpty());
  }
  // Wrapping Stav in brackets tells a single space, shown as "[ ]", apart from an empty state,
  // shown as "[]".
  EXPECT_EQ(rows("SELECT Id, '['||Stav||']', coalesce(DVyrizeni,'NULL') FROM Objednavky ORDER BY Id"),
            QStringList({"1|[V]|2026-02-01", "2|[V]|2026-02-01", "3|[Z]|NULL", "4|[]|NULL", "5|[ ]|NULL"}));
  // Items untouched; device 1 of orders 1 and 2 recomputed once.
  EXPECT_EQ(rows("SELECT count(*) FROM ObjZarizeni WHERE Stav='V'"), QStringList({"2"}));
  // Device 1 sits in both orders 1 and 2 but appears once. The list holds devices 1, 2 and 3 in
  // that order.
  EXPECT_EQ(recomputed, QList<long>({1, 2, 3}));
  // After the save, every device's stored flag equals what the rule in flagsAgainstRule gives.
  for (const QString& r : flagsAgainstRule()) {
    const QStringList f = r.split(QLatin1Char('|'));
    EXPECT_EQ(f[1], f[2]) << "device " << f[0].toStdString();
  }
}

TEST_F(OverviewTest, DeletingAnOrderDeletesOnlyADocumentInsideTheDataFolder) {
  openAll();
  // Cancel keeps the row, though the change counts.
  {
    // Cancel at the question leaves A1 in the grid, yet the overview already counts itself
    // changed.
    ui::MsgBoxScript script({ui::vbCancel});
    go("A1");
    choose("mnuZrusit");
    EXPECT_EQ(script.last().prompt, u("Opravdu zrušit objednávku ?"));
    EXPECT_EQ(script.last().title, u("Zrušit záznam"));
  }
  EXPECT_EQ(overview->grid()->Rows(), 5);
  EXPECT_TRUE(overview->changed());
  {
    // Two OK answers delete A1 and A4 from the grid. Nothing is written and no file is removed
    // before the save.
    ui::MsgBoxScript script({ui::vbOK, ui::vbOK});
    go("A1");
    choose("mnuZrusit");
    go("A4");
    choose("mnuZrusit");
  }
  EXPECT_EQ(overview->grid()->Rows(), 3);
  EXPECT_TRUE(QFile::exists(inside));
  {
    ui::MsgBoxScript none;
    overview->cmdOk_Click();
  }
  EXPECT_EQ(rows("SELECT Id FROM Objednavky ORDER BY Id"), QStringList({"2", "3", "5"}));
  // The items table still holds its six rows; only the orders are removed.
  EXPECT_EQ(rows("SELECT count(*) FROM ObjZarizeni"), QStringList({"6"}));
  // On save, the document inside the data folder is deleted, while A4's document outside it stays.
  EXPECT_FALSE(QFile::exists(inside));
  EXPECT_TRUE(QFile::exists(outside));
  // Only orders 2 ('Z') and 5 remain unfinished. Device 3 still has a pending item in order 2, so
  // it keeps flag 1. Device 1's item there is done, and device 2's items were in the deleted order
  // 1 and the done order 3.
  EXPECT_EQ(rows("SELECT Id, JeObjednavka FROM Zarizeni ORDER BY Id"), QStringList({"1|0", "2|0", "3|1"}));
}

TEST_F(OverviewTest, ADocumentThatCannotBeDeletedIsToldOnceAndTheSaveStands) {
  open();
  // The file is held by another program: its deletion fails.
  overview->deleteDocuments = [](const QStringList& paths, const QString&) { return paths; };
  {
    ui::MsgBoxScript script({ui::vbOK, ui::vbOK});
    go("A1");
    choose("mnuZrusit");
    overview->cmdOk_Click();
    // Two boxes appear: the delete confirmation, then one exclamation warning naming the undeleted
    // file.
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_TRUE(script.last().prompt.contains(inside));
    EXPECT_EQ(script.last().icon, ui::vbExclamation);
  }
  // The save still stands: the window closes, the change flag and the remembered documents are
  // cleared, and order 1 is gone from the database.
  EXPECT_FALSE(overview->isVisible());
  EXPECT_FALSE(overview->changed());
  EXPECT_TRUE(overview->rememberedDocuments().isEmpty());
  EXPECT_EQ(rows("SELECT count(*) FROM Objednavky WHERE Id=1"), QStringList({"0"}));
}

TEST_F(OverviewTest, AFailedSaveRollsBackSaysSoAndKeepsTheChanges) {
  openAll();
  // The hook does its work and then raises error 3022, so the whole save has to roll back.
  overview->recompute = [](db::DbConnection& c, const QList<long>& devices) {
    izorv::orders::RecomputeOrderFlags(c, devices);
    vb::raise(3022, QStringLiteral("test"), QStringLiteral("conflict"));
  };
  go("A5");
  choose("mnuStorno");
  {
    ui::MsgBoxScript script({ui::vbOK});
    overview->cmdOk_Click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, u("Při ukládání změn došlo k chybě."));
  }
  // After the failure the window stays open with its change pending, and order 5 keeps its old
  // state.
  EXPECT_TRUE(overview->isVisible());
  EXPECT_TRUE(overview->changed());
  EXPECT_EQ(rows("SELECT Stav FROM Objednavky WHERE Id=5"), QStringList({" "}));
  // With a recompute that does not raise, the same pending change is written on the next Ok.
  overview->recompute = [](db::DbConnection& c, const QList<long>& d) { izorv::orders::RecomputeOrderFlags(c, d); };
  overview->cmdOk_Click();
  EXPECT_EQ(rows("SELECT Stav FROM Objednavky WHERE Id=5"), QStringList({"S"}));
}

TEST_F(OverviewTest, TheFilterAsksToWriteChangesFirst) {
  open();
  // A single script serves the whole test; each answer is queued just before the box that takes
  // it.
  ui::MsgBoxScript script;
  // Cancel: nothing switches.
  go("A1");
  script.answer(ui::vbOK);
  choose("mnuZrusit");
  script.answer(ui::vbCancel);
  // The question carries the overview's current title, which still names the filter.
  choose("mnuJenNevyrizene");
  EXPECT_EQ(script.last().prompt, u("Zapsat provedené změny ?"));
  EXPECT_EQ(script.last().title, u("Přehled objednávek (nevyřízené)"));
  EXPECT_TRUE(overview->action(QStringLiteral("mnuJenNevyrizene"))->isChecked());
  // Cancel keeps the filter on, and the grid keeps the three unfinished rows less the deleted A1.
  EXPECT_EQ(overview->grid()->Rows(), 2);
  // No: the deleted order comes back and its document stays.
  script.answer(ui::vbNo);
  // No drops the pending delete and switches. All five orders come back, nothing is remembered for
  // deletion, and the window is no longer changed.
  choose("mnuJenNevyrizene");
  EXPECT_FALSE(overview->action(QStringLiteral("mnuJenNevyrizene"))->isChecked());
  EXPECT_EQ(overview->grid()->Rows(), 5);
  EXPECT_TRUE(overview->rememberedDocuments().isEmpty());
  EXPECT_FALSE(overview->changed());
  // Yes: written, then switched.
  go("A5");
  choose("mnuVyrizena");
  // Yes writes order 5 as done before switching. The filter then shows orders 1 and 2, and inside
  // survives because A1's delete was dropped.
  script.answer(ui::vbYes);
  choose("mnuJenNevyrizene");
  EXPECT_EQ(rows("SELECT Stav FROM Objednavky WHERE Id=5"), QStringList({"V"}));
  EXPECT_EQ(overview->grid()->Rows(), 2);
  EXPECT_TRUE(QFile::exists(inside));
}

TEST_F(OverviewTest, ANoteEditedAloneIsSavedAndAskedAbout) {
  open();
  go("A5");
  tamb::FlgEdit* g = overview->grid();
  // The cursor moves to column 7 of A5's row and the grid takes the focus.
  g->MoveRowCol(g->Row(), 7);
  g->flg()->setFocus();
  // The first key typed into the grid opens its editor with "p". The remaining letters go to the
  // editor's text box, and Return ends the edit.
  key(g->flg(), 0, QStringLiteral("p"));
  for (QChar c : QStringLiteral("ozor")) key(g->ftb()->txtInput(), 0, QString(c));
  key(g->ftb()->txtInput(), Qt::Key_Return);
  EXPECT_TRUE(overview->changed());
  {
    // Storno on a changed window asks before discarding; No keeps the window open.
    ui::MsgBoxScript script({ui::vbNo});
    QTest::mouseClick(overview->findChild<QPushButton*>(QStringLiteral("cmdStorno")), Qt::LeftButton);
    settle();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.last().prompt, u("Opravdu ukončit bez provedení změn ?"));
  }
  EXPECT_TRUE(overview->isVisible());
  // Ok then writes the edited text, "pozor".
  overview->cmdOk_Click();
  EXPECT_EQ(rows("SELECT Poznamka FROM Objednavky WHERE Id=5"), QStringList({"pozor"}));
}

// The user moves and sizes the overview and widens a column: closing by Storno or by the close
// box stores the widths and the position, also when No keeps a changed window open; Ok stores
// nothing.
TEST_F(OverviewTest, StornoAndTheCloseBoxStoreTheWidthsAndThePosition) {
  // Each case gives a way to close the window and whether widths and position must be stored.
  struct Case {
    const char* what;
    std::function<void()> close;
    bool stored;
  } const cases[] = {
      {"Storno", [this] { clickWidget(overview->findChild<QPushButton*>(QStringLiteral("cmdStorno"))); }, true},
      {"the close box", [this] { overview->close(); }, true},
      {"Storno after a change, answered No",
       [this] {
         go("A1");
         choose("mnuVyrizena");
         ui::MsgBoxScript script({ui::vbNo});
         clickWidget(overview->findChild<QPushButton*>(QStringLiteral("cmdStorno")));
         EXPECT_EQ(script.boxes().size(), 1);
         EXPECT_TRUE(overview->isVisible());
       },
       true},
      {"Ok", [this] { clickWidget(overview->findChild<QPushButton*>(QStringLiteral("cmdOk"))); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // S_Sirky is emptied so that each case starts with nothing stored.
    ASSERT_EQ(exec("DELETE FROM S_Sirky"), SQLITE_OK);
    open();
    overview->move(120, 90);
    overview->resize(840, 450);
    settle();
    // The first column's right border dragged 40 pixels to the right.
    QHeaderView* header = overview->grid()->flg()->horizontalHeader();
    // The last pixel of header section 1 in viewport coordinates; pressing there grabs the
    // section's resize handle.
    const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int before = header->sectionSize(1);
    const QPoint from(border, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // The move event carries the held left button, so the header treats it as a drag of the
    // border.
    QMouseEvent drag(QEvent::MouseMove, QPointF(from + QPoint(40, 0)),
                     QPointF(header->viewport()->mapToGlobal(from + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &drag);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
    settle();
    ASSERT_EQ(header->sectionSize(1), before + 40);
    c.close();
    QStringList widths;
    for (int k = 0; k < overview->grid()->FlgColumns().Count(); ++k)
      widths << QStringLiteral("%1|%2").arg(k).arg(overview->grid()->FlgColumns()[k]->PixelWidth());
    // The widened column among them.
    EXPECT_EQ(widths.value(0), QStringLiteral("0|%1").arg((before + 40) * 15));
    const QRect inner = overview->geometry();
    // The position is stored as rows 0 to 3 under 'frmPrehledObj': inner width and height, then
    // the frame's left and top, each times 15.
    const QStringList position = {QStringLiteral("0|%1").arg(inner.width() * 15),
                                  QStringLiteral("1|%1").arg(inner.height() * 15),
                                  QStringLiteral("2|%1").arg(overview->frameGeometry().left() * 15),
                                  QStringLiteral("3|%1").arg(overview->frameGeometry().top() * 15)};
    EXPECT_EQ(rows("SELECT Sloupec, Sirka FROM S_Sirky WHERE GridId = 'PrehledObj' ORDER BY Sloupec"),
              c.stored ? widths : QStringList());
    EXPECT_EQ(rows("SELECT Sloupec, Sirka FROM S_Sirky WHERE GridId = 'frmPrehledObj' ORDER BY Sloupec"),
              c.stored ? position : QStringList());
    // The overview is dropped so that the next case opens a new one.
    overview.reset();
  }
}

TEST_F(OverviewTest, DocumentsOpenOnlyWhenThereAndTheCellOpensAfterItsDelay) {
  openAll();
  go("A1");
  choose("mnuObjDokument");
  // The desktop is asked to open the canonical path of A1's file.
  EXPECT_EQ(desktop.opened, QStringList({QFileInfo(inside).canonicalFilePath()}));
  QFile::remove(outside);
  go("A4");
  {
    ui::MsgBoxScript script({ui::vbOK});
    choose("mnuObjDokument");
    // A missing file raises a critical box that appends the path to the message.
    EXPECT_EQ(script.last().prompt, u("Chybí soubor objednávky. ") + outside);
    EXPECT_EQ(script.last().title, u("Objednávka"));
    EXPECT_EQ(script.last().icon, ui::vbCritical);
  }
  // The cell of an order without a document reports the empty path, after the timer.
  go("A2");
  tamb::FlgEdit* g = overview->grid();
  // Column 6 of A2's row; A2 has an empty document path.
  g->MoveRowCol(g->Row(), 6);
  g->flg()->setFocus();
  ui::MsgBoxScript script({ui::vbOK});
  // Return does not start an edit here. It starts the document timer, so no box appears until the
  // timer fires, which is awaited for up to 3000 ms.
  key(g->flg(), Qt::Key_Return);
  EXPECT_FALSE(g->Editing());
  EXPECT_TRUE(script.boxes().isEmpty());
  EXPECT_TRUE(overview->documentTimer().isActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !script.boxes().isEmpty(); }, 3000));
  ASSERT_EQ(script.boxes().size(), 1);
  // The empty path leaves the message with nothing after it.
  EXPECT_EQ(script.last().prompt, u("Chybí soubor objednávky. "));
}

TEST_F(OverviewTest, TheDetailKeepsItemsOfGoneDevicesAndTypes) {
  // Order 1 gains a done item of type 'X' for device 99, which does not exist, and a pending item
  // for device 3, whose Typ is then cleared.
  ASSERT_EQ(exec("INSERT INTO ObjZarizeni(Id_obj,Typ,Id_z,Id_servisu,Stav,DVyrizeni) VALUES "
                 "(1,'X',99,0,'V','2026-01-20'),(1,'R',3,0,' ',NULL)"),
            SQLITE_OK);
  ASSERT_EQ(exec("UPDATE Zarizeni SET Typ=NULL WHERE Id=3"), SQLITE_OK);
  izorv::orders::frmPrehledObjDetail detail(w);
  detail.setOrder(1);
  detail.load();
  tamb::FlgEdit* g = detail.grid();
  ASSERT_EQ(g->Rows(), 4);
  QStringList shown;
  for (int r = 1; r <= 4; ++r) {
    QStringList cells;
    for (const char* c : {"NazevServisu", "InvCis", "NazevZ", "Stav", "DVyrizeni"})
      cells << g->TextMatrix(r, vb::Variant(QString::fromLatin1(c)));
    shown << cells.join(QLatin1Char('|'));
  }
  // Sorting makes the check independent of the order the detail lists its rows in.
  shown.sort();
  EXPECT_EQ(shown,
            QStringList({"Oprava||Monitor M2||", "Revize|A-1|EKG MAC 1200||", "Revize||||", "|||Vyřízeno|20.01.2026"}));
}

// The grids of the order windows show their row buttons as each window allows them: the new
// order adds no row through its grid but takes rows out; the overview's detail only shows.
// Before and after a click into the grid, a click on a disabled button changes no row.
TEST_F(OverviewTest, TheRowButtonsOfTheOrderGridsFollowWhatEachWindowAllows) {
  // The detail is built outside the cases so that it outlives the lambda that captures it by
  // reference.
  izorv::orders::frmPrehledObjDetail detail(w);
  const struct {
    const char* window;
    std::function<tamb::FlgEdit*()> open;
    gridtest::RowButtons allowed;
  } cases[] = {
      {"the new order, the focus in its number",
       [this] {
         // Devices 1 and 2 are added to the new order. mnuNovaObj is triggered again before
         // clicking into the number box.
         orderWith({1, 2});
         trigger("mnuNovaObj");
         clickWidget(box("ftbCislo"));
         return form()->grid();
       },
       {false, true, false}},
      {"the overview's detail",
       [this, &detail] {
         detail.setOrder(1);
         detail.show();
         settle();
         return detail.grid();
       },
       {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    tamb::FlgEdit* g = c.open();
    ASSERT_NE(g, nullptr);
    // Each case's three flags are checked against the buttons the grid shows.
    gridtest::expectRowButtons(*g, c.allowed);
  }
}

TEST_F(OverviewTest, TheOrderedTasksFilterPendingItemsOfUnfinishedOrders) {
  izorv::orders::frmPrehledObjServisu tasks(w);
  tasks.show();
  settle();
  auto listed = [&] {
    QStringList out;
    for (int r = 1; r <= tasks.grid()->Rows(); ++r)
      out << tasks.grid()->TextMatrix(r, vb::Variant(QStringLiteral("Cislo"))) + QLatin1Char('/') +
                 tasks.grid()->TextMatrix(r, vb::Variant(QStringLiteral("Nazev")));
    // Sorting keeps the comparison free of the grid's row order.
    out.sort();
    return out;
  };
  EXPECT_EQ(tasks.windowTitle(), u("Přehled objednaných servisních úkonů (nevyřízené)"));
  // With the filter on, only pending items of unfinished orders are listed. Order 2's done item
  // and order 3's items are left out, and order 5 has no items.
  EXPECT_EQ(listed(), QStringList({"A1/Oprava", "A1/Revize", "A2/Oprava"}));
  EXPECT_FALSE(tasks.grid()->FlgColumns()(QStringLiteral("Stav"))->Visible());
  tasks.action(QStringLiteral("mnuJenNevyrizene"))->trigger();
  settle();
  EXPECT_EQ(tasks.windowTitle(), u("Přehled objednaných servisních úkonů"));
  // With the filter off, done items appear too (A2/Revize, A3/Revize), and the Stav column is
  // shown. A4's item is absent in both listings.
  EXPECT_EQ(listed(), QStringList({"A1/Oprava", "A1/Revize", "A2/Oprava", "A2/Revize", "A3/Revize"}));
  EXPECT_TRUE(tasks.grid()->FlgColumns()(QStringLiteral("Stav"))->Visible());
}

// As the user sizes the order lists, the grid and the frame of the buttons follow the rule
// in twips of the window's size: the grid as wide as the window less 200 and as high as it
// less 1600, the frame 3800 left of its right edge and 1400 above its bottom, counted below
// the menu bar. A window is never smaller than 5500 x 5000 twips.
TEST_F(OverviewTest, TheGridAndTheButtonsFollowTheWindowsSize) {
  izorv::orders::frmPrehledObj orders(w);
  izorv::orders::frmPrehledObjServisu tasks(w);
  // 200x150 lies below the minimum, so it checks that the window is held at least 5500 x 5000
  // twips.
  const QSize sizes[] = {{900, 480}, {1240, 760}, {200, 150}};
  for (QDialog* window : std::initializer_list<QDialog*>{&orders, &tasks}) {
    window->show();
    settle();
    for (const QSize asked : sizes) {
      SCOPED_TRACE(window->objectName().toStdString() + " " + std::to_string(asked.width()) + "x" +
                   std::to_string(asked.height()));
      window->resize(asked);
      settle();
      const QSize outer = window->frameGeometry().size();
      const int width = ui::pixelsToTwips(outer.width()), height = ui::pixelsToTwips(outer.height());
      // The 15-twip slack allows one pixel of rounding.
      EXPECT_GE(width, 5500 - 15);
      EXPECT_GE(height, 5000 - 15);
      // below is the first pixel row under the menu bar, where the frame's top offset is counted
      // from.
      const int below = window->findChild<QMenuBar*>()->geometry().bottom() + 1;
      const QRect grid = window->findChild<tamb::FlgEdit*>(QStringLiteral("flg"))->geometry();
      const QFrame* frame = window->findChild<QFrame*>(QStringLiteral("fra"));
      const QRect fra = frame->geometry();
      // For example, a window 9000 twips wide gives a grid 8800 twips wide and puts the frame's
      // left edge at 5200 twips.
      EXPECT_EQ(grid.width(), ui::twipsToPixels(width - 200));
      EXPECT_EQ(grid.height(), ui::twipsToPixels(height - 1600));
      EXPECT_EQ(fra.left(), ui::twipsToPixels(width - 3800));
      EXPECT_EQ(fra.top() - below, ui::twipsToPixels(height - 1400));
      // The buttons stand whole in the window, below the grid.
      EXPECT_GT(fra.top(), grid.bottom());
      for (const QPushButton* b : frame->findChildren<QPushButton*>()) {
        const QRect r(b->mapTo(window, QPoint()), b->size());
        EXPECT_TRUE(window->rect().contains(r)) << b->objectName().toStdString();
      }
    }
    // Each window is hidden before the next one is measured.
    window->hide();
  }
}

TEST(DocumentPolicy, OnlyFilesInsideTheDataFolderAreTheProgramsToDelete) {
  QTemporaryDir data, elsewhere;
  QDir(data.path()).mkpath(QStringLiteral("Dokumenty/a"));
  const QString in = data.filePath(QStringLiteral("Dokumenty/a/x.pdf"));
  const QString out = elsewhere.filePath(QStringLiteral("y.pdf"));
  // Each file is created by opening it for writing; the temporary QFile closes at the end of the
  // statement.
  for (const QString& f : {in, out}) QFile(f).open(QIODevice::WriteOnly);
  // A link inside the folder to a file outside: the link is ours, its target is not.
  const QString link = data.filePath(QStringLiteral("link.pdf"));
  // The link lies inside the data folder but points at out.
  QFile::link(out, link);
  struct Case {
    QString path;
    bool owned;
  } cases[] = {
      {in, true},
      {out, false},
      {data.filePath(QStringLiteral("Dokumenty/../../") + QFileInfo(elsewhere.path()).fileName() + "/y.pdf"), false},
      {data.path() + QStringLiteral("x/z.pdf"), false},
      {link, true},
      {QString(), false},
  };
  // A path climbing out through "..", a sibling path sharing the folder's text as a prefix without
  // a separator, and an empty path all count as not owned.
  for (const Case& c : cases)
    EXPECT_EQ(izorv::orders::DocumentOwned(c.path, data.path()), c.owned) << c.path.toStdString();
  // The result lists documents whose deletion failed. It is empty here: owned files are removed,
  // while the outside file and the missing gone.pdf are not reported.
  EXPECT_TRUE(izorv::orders::DeleteOwnedDocuments({in, out, link, data.filePath("gone.pdf")}, data.path()).isEmpty());
  EXPECT_FALSE(QFile::exists(in));
  EXPECT_TRUE(QFile::exists(out));
  // The link itself is gone, while its target out still exists.
  EXPECT_FALSE(QFileInfo(link).isSymLink());
}

}  // namespace
}  // namespace ordertest
