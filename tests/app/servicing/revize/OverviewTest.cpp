// The report overview: its list, the menu rules by row and right, and the commands (view,
// edit, check-out, check-in, cancel).

#include "tests/app/servicing/revize/RevizeFixture.h"

#include "app/servicing/revize/frmPrehledRevizi.h"
#include "app/servicing/revize/frmRevize.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "tests/controls/grid/RowButtonsCheck.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

using namespace insptest;
using namespace izorv::inspections;

namespace {

class OverviewTest : public InspectionTest {
 protected:
  std::unique_ptr<frmPrehledRevizi> overview(long device = 0) {
    auto w = std::make_unique<frmPrehledRevizi>();
    w->setZarizeni(device);
    w->runEditor = [this](frmRevize& editor, bool readOnly) {
      opened
          << QStringLiteral("%1%2").arg(readOnly ? "view " : "edit ").arg(editor.rsRev->field("Id").Value().toLong());
      return editor.Prepare(readOnly);
    };
    w->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return w;
  }
  // Makes the row holding report id the current one.
  void go(frmPrehledRevizi& w, long id) {
    for (int r = 1; r <= w.grid()->Rows(); ++r) {
      if (w.grid()->TextMatrix(r, "Id") == QString::number(id)) {
        w.grid()->MoveRowCol(r, 1);
        return;
      }
    }
    ADD_FAILURE() << "no row of report " << id;
  }
  // The menu items, "+" enabled or "-" disabled, the hidden ones left out.
  static QString menu(frmPrehledRevizi& w) {
    QStringList out;
    for (const char* n : {"mnuZamkni", "mnuOdemkni", "mnuUprav", "mnuProhl", "mnuZrusit", "mnuTisk"}) {
      QAction* a = w.action(QString::fromLatin1(n));
      if (a->isVisible()) out << (a->isEnabled() ? "+" : "-") + QString::fromLatin1(n).mid(3);
    }
    return out.join(QLatin1Char(' '));
  }

  QStringList opened;
};

TEST_F(OverviewTest, ListsReportsHighestFirstWithTheirVerdict) {
  report(3);
  report(12);
  sql("INSERT INTO Zarizeni(Id,Sekce,Nazev) VALUES(8,0,'Odsávačka')");
  sql("INSERT INTO Revize(Id,Id_Z,Provoz) VALUES(9,8,0)");
  auto all = overview();
  ASSERT_EQ(all->grid()->Rows(), 3);
  EXPECT_EQ(all->windowTitle(), u("Přehled revizních zpráv"));
  EXPECT_EQ(all->grid()->TextMatrix(1, "Id"), "12");
  EXPECT_EQ(all->grid()->TextMatrix(2, "Id"), "9");
  EXPECT_EQ(all->grid()->TextMatrix(2, "Nazev"), u("Odsávačka"));
  EXPECT_EQ(all->grid()->TextMatrix(1, "Provoz"), "Ano");
  EXPECT_EQ(all->grid()->TextMatrix(2, "Provoz"), "Ne");
  EXPECT_EQ(all->grid()->FlgColumns()("Provoz")->Title(), u("Schopen provozu "));
  EXPECT_EQ(overview(8)->grid()->Rows(), 1);
  EXPECT_EQ(overview(99)->grid()->Rows(), 0);
}

// The reports are added and cancelled through the menu, never through the list: it shows no
// row buttons, and they stay disabled while the list has the focus.
TEST_F(OverviewTest, TheListAddsAndDeletesNoRowsThroughItsButtons) {
  report(3);
  auto w = overview();
  QApplication::setActiveWindow(w.get());
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  gridtest::expectRowButtons(*w->grid(), {false, false, false});
}

// Esc closes the overview also while its list has the keyboard.
TEST_F(OverviewTest, EscClosesItFromTheList) {
  report(3);
  auto w = overview();
  QApplication::setActiveWindow(w.get());
  w->grid()->flg()->setFocus();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_TRUE(w->grid()->flg()->hasFocus());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  QApplication::sendEvent(w->grid()->flg(), &esc);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(OverviewTest, MenuRules) {
  report(4);
  report(5, QStringLiteral("S"));
  report(0);
  auto w = overview();
  go(*w, 4);
  EXPECT_EQ(menu(*w), "+Odemkni +Uprav +Prohl +Zrusit +Tisk");
  go(*w, 5);
  EXPECT_EQ(menu(*w), "-Odemkni -Uprav +Prohl -Zrusit +Tisk");
  go(*w, 0);
  EXPECT_EQ(menu(*w), "-Odemkni +Uprav +Prohl +Zrusit +Tisk");
  // Remote access shows the check-out, also to a user who may only view.
  lInternet = true;
  w->NastavMenu();
  EXPECT_EQ(menu(*w), "-Zamkni -Odemkni +Uprav +Prohl +Zrusit +Tisk");
  level("Revize", 1);
  go(*w, 4);
  EXPECT_EQ(menu(*w), "+Zamkni +Prohl +Tisk");
  EXPECT_FALSE(w->action("m1")->isVisible());
  // An empty list: every record command disabled.
  lInternet = false;
  auto empty = overview(99);
  EXPECT_EQ(menu(*empty), "-Prohl -Tisk");
}

TEST_F(OverviewTest, ViewAndEditOpenTheEditorAndACancelledReportOnlyForViewing) {
  report(4);
  report(5, QStringLiteral("S"));
  auto w = overview();
  go(*w, 4);
  w->mnuProhl_Click();
  w->mnuUprav_Click();
  go(*w, 5);
  bool cancel = false;
  emit w->grid()->RowEdit(&cancel);  // the grid's row-edit request (double click)
  EXPECT_EQ(opened, QStringList({"view 4", "edit 4", "view 5"}));
}

TEST_F(OverviewTest, CancelMarksAReportAndDeletesTheUnissuedOne) {
  report(4);
  report(0);
  report(5, QStringLiteral("S"));
  auto w = overview();
  {
    ui::MsgBoxScript boxes{ui::vbCancel, ui::vbOK};
    go(*w, 4);
    w->mnuZrusit_Click();  // Cancel: nothing changes
    w->mnuZrusit_Click();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].prompt, u("Stornovat revizní zprávu č. 4 ?"));
    EXPECT_EQ(boxes.boxes()[1].title, u("Zrušit záznam"));
  }
  EXPECT_EQ(rows("SELECT Stav FROM Revize WHERE Id=4"), QStringList({"S"}));
  {
    ui::MsgBoxScript boxes{ui::vbOK};
    go(*w, 0);
    w->mnuZrusit_Click();
    EXPECT_EQ(boxes.boxes()[0].prompt, u("Zrušit nevystavenou revizní zprávu ?"));
  }
  EXPECT_TRUE(rows("SELECT * FROM Revize WHERE Id=0").isEmpty());
  ui::MsgBoxScript boxes{ui::vbOK};
  go(*w, 5);
  w->mnuZrusit_Click();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].prompt, u("Revizní zpráva je již stornována"));
  EXPECT_EQ(w->grid()->Rows(), 2);
}

TEST_F(OverviewTest, AFailedCancelTellsTheUserWhyInHisWords) {
  report(4);
  auto w = overview();
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON Revize BEGIN SELECT RAISE(ABORT, 'zápis odmítnut'); END");
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  go(*w, 4);
  w->mnuZrusit_Click();
  ASSERT_EQ(boxes.boxes().size(), 2);
  // The description alone, without the error's number and the layer that raised it.
  EXPECT_EQ(boxes.boxes()[1].prompt,
            u("Revizní zprávu se nepodařilo změnit: Hodnota nesplňuje podmínku položky. (zápis odmítnut)"));
  EXPECT_EQ(boxes.boxes()[1].icon, ui::vbCritical);
  EXPECT_EQ(rows("SELECT coalesce(Stav,'') FROM Revize"), QStringList({""}));
  EXPECT_EQ(w->grid()->Rows(), 1);
}

TEST_F(OverviewTest, CheckOutAndCheckIn) {
  report(4, QString(), QStringLiteral("petr"));
  auto w = overview();
  go(*w, 4);
  // Central data: the check-out flag is cleared after the question.
  {
    ui::MsgBoxScript boxes{ui::vbYes};
    w->mnuOdemkni_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, u("Zrušit příznak zamčení záznamu uživatele petr?\r\n"
                                         "Data editovaná uživatelem již nebude možné zaslat na server."));
  }
  EXPECT_EQ(rows("SELECT Zamek FROM Revize WHERE Id=4"), QStringList({""}));
  // Remote access: through the server link.
  lInternet = true;
  go(*w, 4);
  w->mnuZamkni_Click();
  w->mnuOdemkni_Click();
  EXPECT_EQ(server.log, QStringList({"ZamkniR(4)", "OdemkniR(4)"}));
}

}  // namespace
