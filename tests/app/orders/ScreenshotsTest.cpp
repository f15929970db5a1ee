// Pictures of the order windows, for looking at them as a user does. Run on a display:
//   IZORV_SHOTS=<folder> xvfb-run -a env QT_QPA_PLATFORM=xcb test_izorders --gtest_filter='*Screenshots*'
// The animation's step arithmetic is tested here too.

#include <QDir>
#include <QMdiSubWindow>
#include <QMenu>

#include "app/orders/RtfText.h"
#include "app/orders/frmAnimace.h"
#include "app/orders/frmDefObj.h"
#include "app/orders/frmPrehledObj.h"
#include "app/orders/frmPrehledObjDetail.h"
#include "app/orders/frmPrehledObjServisu.h"
#include "app/orders/frmRTFeditor.h"
#include "tests/app/orders/OrdersFixture.h"

namespace ordertest {
namespace {

using namespace izorv::orders;

// The distance is orderTop + 300 - rowTop. One step is taken per full 900 twips of it: 3300 gives
// 3, 8800 gives 9 and 31300 gives 34. A distance of -600 still gives 3.
TEST(Animation, StepsAndPositions) {
  struct Case {
    double rowTop, orderTop;
    int steps;
  } cases[] = {
      {1000, 4000, 3},  // 3300 twips: fewer than 4 moves of 900
      {1000, 400, 3},   // a negative distance
      {500, 9000, 9},   // 8800 twips: one move per 900
      {0, 31000, 34},   // a large screen stays within the range of the values
  };
  for (const Case& c : cases) {
    // The height is the row's 255 twips. The start is fixed at left 200 and width 8800 for these
    // arguments, and the target is left 170 and width 3000.
    const AnimationPlan p = PlanAnimation(c.rowTop, c.rowTop + 255, 0, 100, 9000, c.orderTop, 150, 3000);
    EXPECT_EQ(p.steps, c.steps) << c.orderTop;
    EXPECT_EQ(p.height, 255);
    EXPECT_EQ(p.startLeft, 200);
    EXPECT_EQ(p.startWidth, 8800);
    const int distance = int(c.orderTop + 300 - c.rowTop);
    // topStep is the truncated quotient: 3300 / 3 = 1100, and 8800 / 9 = 977 with 7 dropped.
    EXPECT_EQ(p.topStep, distance / p.steps);
    // The last place is the order window's, less what the dropped fractions leave.
    const AnimationPosition last = PositionAfter(p, p.steps);
    EXPECT_LE(std::abs(last.top - int(c.orderTop + 300)), p.steps);
    EXPECT_LE(std::abs(last.left - 170), p.steps);
    EXPECT_LE(std::abs(last.width - 3000), p.steps);
  }
}

// The fixture adds nothing to OrdersTest. Its own name lets the '*Screenshots*' filter pick these
// pictures out.
class Screenshots : public OrdersTest {};

TEST_F(Screenshots, OfTheOrderWindows) {
  const QString dir = qEnvironmentVariable("IZORV_SHOTS");
  // Without the variable the test is skipped, so ordinary runs write no pictures.
  if (dir.isEmpty()) GTEST_SKIP() << "IZORV_SHOTS names no folder";
  QDir().mkpath(dir);
  // An extra contact row for orderer 5 that the order window's lists can show.
  ASSERT_EQ(exec("INSERT INTO C_SKontakty(Id,Id_SOrgan,Jmeno,Kontakt,Poznamka) VALUES "
                 "(9,5,'Technické oddělení','tel. 568 809 111','pracovní dny 7–15')"),
            SQLITE_OK);
  // A fixed main-window size keeps pictures from different runs the same size.
  w->resize(1280, 860);
  trigger("mnuNovaObj");
  chooseOrderer(5);
  box("ftbKontakt")->setVarValue(vb::Variant(int32_t(8)));
  emit box("ftbKontakt")->ListChanged();
  box("ftbCislo")->setValue(QStringLiteral("OBJ-2026/0012"));
  orderWith({1, 2, 3});
  trigger("mnuNovaObj");
  // The order's number being typed: the grid offers none of its row buttons.
  QApplication::setActiveWindow(w);
  settle();
  clickWidget(box("ftbCislo"));
  form()->subWindow()->grab().save(dir + QStringLiteral("/orders-frmObjednavka-number.png"));
  // A device row chosen: the grid's "Zrušit" is offered, its "Přidat" is not.
  clickCell(form()->grid(), 2, "Nazev");
  form()->subWindow()->grab().save(dir + QStringLiteral("/orders-frmObjednavka.png"));

  // Minimised, with the frame flying from the list to it.
  QPushButton* pridat = button("cmdPridat");
  QTest::mouseClick(pridat, Qt::LeftButton);
  settle();
  w->grab().save(dir + QStringLiteral("/orders-minimised.png"));
  // The script answers OK to any message box that cmdStorno raises, so the test never waits on a
  // dialog.
  ui::MsgBoxScript close({ui::vbOK});
  click("cmdStorno");

  // Four orders in the states ' ', 'Z', 'V' and 'S', with device rows of several types and states,
  // for the overview windows to list.
  const char* const sql[] = {
      "INSERT INTO Objednavky(Id,Cislo,DVystaveni,Stav,DVyrizeni,Id_Org,Nazev_org,Soubor,Poznamka) VALUES "
      "(1,'OBJ-2026/0001','2026-01-05',' ',NULL,5,'Nemocnice','/tmp/o1.pdf','Urgentní – přístroj mimo provoz'),"
      "(2,'OBJ-2026/0002','2026-01-06','Z',NULL,5,'Nemocnice','',' '),"
      "(3,'OBJ-2026/0003','2026-01-07','V','2026-01-20',6,'Servis Brno',NULL,' '),"
      "(4,'OBJ-2026/0004','2026-01-08','S','2026-01-09',6,'Servis Brno','',' ')",
      "INSERT INTO ObjZarizeni(Id_obj,Typ,Id_z,Id_servisu,Stav,DVyrizeni) VALUES (1,'R',1,0,' ',NULL),"
      "(1,'O',2,0,' ',NULL),(2,'R',1,0,'V','2026-01-15'),(2,'K',3,0,' ',NULL),(3,'T',2,0,'V','2026-01-20')",
  };
  // A failing statement is printed, so the broken row can be found.
  for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
  {
    // Each window lives in its own block and is destroyed before the next is built.
    frmPrehledObj o(w);
    o.show();
    settle();
    o.action(QStringLiteral("mnuJenNevyrizene"))->trigger();
    settle();
    o.grab().save(dir + QStringLiteral("/orders-frmPrehledObj.png"));
    // Made smaller by the user: the grid and the buttons follow.
    o.resize(620, 380);
    settle();
    o.grab().save(dir + QStringLiteral("/orders-frmPrehledObj-resized.png"));
    o.menu()->popup(o.mapToGlobal(QPoint(40, 40)));
    settle();
    o.menu()->grab().save(dir + QStringLiteral("/orders-frmPrehledObj-menu.png"));
    o.menu()->hide();
    // An empty script, so that cmdOk_Click raises no interactive box.
    ui::MsgBoxScript none;
    o.cmdOk_Click();
  }
  {
    frmPrehledObjDetail d(w);
    d.setOrder(1);
    d.setWindowTitle(d.windowTitle() + QStringLiteral("OBJ-2026/0001"));
    d.show();
    settle();
    d.grab().save(dir + QStringLiteral("/orders-frmPrehledObjDetail.png"));
    d.accept();
  }
  {
    frmPrehledObjServisu t(w);
    t.show();
    settle();
    t.action(QStringLiteral("mnuJenNevyrizene"))->trigger();
    settle();
    t.grab().save(dir + QStringLiteral("/orders-frmPrehledObjServisu.png"));
    t.resize(1100, 600);
    settle();
    t.grab().save(dir + QStringLiteral("/orders-frmPrehledObjServisu-resized.png"));
    t.reject();
  }
  // A two-paragraph centred header: a bold line at 28 half-points and an italic line. It is
  // written to markup for both the stored definition and the editor.
  RtfText head;
  RtfParagraph p1, p2;
  RtfRun r1, r2;
  r1.text = QString::fromUtf8("Nemocnice Třebíč, příspěvková organizace");
  r1.bold = true;
  r1.halfPoints = 28;
  p1.align = RtfAlign::Center;
  p1.runs = {r1};
  r2.text = QString::fromUtf8("Purkyňovo náměstí 133/2, 674 01 Třebíč – IČO 00839345");
  r2.italic = true;
  p2.align = RtfAlign::Center;
  p2.runs = {r2};
  head.paragraphs = {p1, p2};
  // Single quotes inside the generated markup are doubled to keep the SQL literal intact. The
  // footer is plain inline markup, and both widths are 8700 twips.
  ASSERT_EQ(exec("INSERT INTO ObjDefinice(Uzivatel,Ico,Nazev,Adr1,Adr2,Adr3,PrefixObj,CisloObj,PostfixObj,Vyrizuje,"
                 "Tel,Fax,Email,ObjHlava,WidHlava,ObjPata,WidPata,IntEditor,DefFont) VALUES ('anna','00839345',"
                 "'Nemocnice Třebíč','Purkyňovo náměstí 133/2','674 01 Třebíč','','OBJ-',12,'/2026','Ing. Dvořák',"
                 "'568 809 111','568 809 112','technika@nemtr.cz','" +
                 QString::fromLatin1(WriteRtf(head)).replace(QLatin1Char('\''), QStringLiteral("''")) +
                 "',8700,'{\\rtf1 S pozdravem}',8700,1,'DejaVu Sans')"),
            SQLITE_OK);
  {
    frmDefObj d(w);
    ASSERT_TRUE(d.Open());
    d.show();
    settle();
    d.grab().save(dir + QStringLiteral("/orders-frmDefObj.png"));
    ui::MsgBoxScript none;
    d.cmdStorno_Click();
  }
  {
    frmRTFeditor e(w);
    e.Prepare(QString::fromLatin1(WriteRtf(head)), QString::fromUtf8("Hlava objednávky"), false, false, false);
    e.show();
    settle();
    e.grab().save(dir + QStringLiteral("/orders-frmRTFeditor.png"));
    e.hide();
  }
  {
    frmObjMsg m(w);
    m.CmdRun = QString();
    // The message window is never shown, so adjustSize lays it out before the grab.
    m.adjustSize();
    m.grab().save(dir + QStringLiteral("/orders-frmObjMsg.png"));
  }
}

}  // namespace
}  // namespace ordertest
