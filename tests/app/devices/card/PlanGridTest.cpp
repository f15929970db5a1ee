// The card's plan grid handlers: a chosen type fills the last maintenance and the plan
// date, a type of another row is refused, a type the code list lost changes nothing; an
// unfinished new row is dropped when the card is closed without saving.
#include <gtest/gtest.h>

#include <QPushButton>

#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgETypes.h"
#include "controls/grid/FlgEdit.h"
#include "tests/app/devices/card/CardFixture.h"
#include "tests/controls/grid/RowButtonsCheck.h"

namespace {

class PlanGrid : public cardtest::CardWindows {
 protected:
  tamb::FlgEdit* grid = nullptr;
  void openPlans() {
    izorv::card::frmEditE* f = open(0);
    ASSERT_TRUE(f);
    clickTab(1);
    grid = f->flgPlan();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Rows(), 2);
    // The calibration plan (K).
    for (int row = 1; row <= grid->Rows() && textOf(grid->Recordset()) != QLatin1String("K"); ++row)
      grid->MoveRowCol(row, 1);
    ASSERT_EQ(textOf(grid->Recordset()), QStringLiteral("K"));
  }
  static QString textOf(const std::shared_ptr<db::Recordset>& rs) {
    return rs->field(QStringLiteral("Typ")).Value().toString();
  }
  vb::Variant cell(const char* column) { return grid->FlgColumns()(QString::fromLatin1(column))->Value(); }
  // What the grid raises when the user picks a type name in the Typ cell.
  bool chooseType(const QString& name) {
    bool enable = true;
    vb::Variant value(name);
    emit grid->SaveCell(&enable, &value, grid->FlgColumns()(QStringLiteral("Typ")), nullptr);
    if (!enable) return false;
    emit grid->WriteVirtualData(&value, grid->FlgColumns()(QStringLiteral("Typ")), grid->Row());
    int typ = tamb::usUpdate;
    QString column = QStringLiteral("Typ");
    emit grid->Edited(&typ, &column);
    return true;
  }
};

TEST_F(PlanGrid, ChosenTypeTakesItsLastMaintenanceAndPlanDate) {
  openPlans();
  ASSERT_TRUE(chooseType(QStringLiteral("Prohlídka")));
  EXPECT_EQ(grid->Recordset()->field(QStringLiteral("Typ")).Value(), vb::Variant(QStringLiteral("S")));
  // The latest saved record of the type (15 Oct 2025), then 12 months.
  EXPECT_EQ(cell("DOd"), vb::Variant(QDate(2025, 10, 15)));
  EXPECT_EQ(cell("DPlan"), vb::Variant(QDate(2026, 10, 15)));
  EXPECT_FALSE(grid->Saved());
}

TEST_F(PlanGrid, TypeOfAnotherRowIsRefused) {
  openPlans();
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(chooseType(QStringLiteral("Revize")));
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Tento typ servisu už je naveden."));
  EXPECT_EQ(grid->Recordset()->field(QStringLiteral("Typ")).Value(), vb::Variant(QStringLiteral("K")));
}

TEST_F(PlanGrid, TypeTheCodeListLostChangesNothing) {
  openPlans();
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_TRUE(chooseType(QStringLiteral("Zrušený úkon")));
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Položka číselníku 'Zrušený úkon' byla odstraněna nebo změněna. "));
  EXPECT_EQ(grid->Recordset()->field(QStringLiteral("Typ")).Value(), vb::Variant(QStringLiteral("K")));
  EXPECT_EQ(cell("DOd"), vb::Variant(QDate(2025, 9, 1)));
  EXPECT_EQ(cell("DPlan"), vb::Variant(QDate(2026, 9, 1)));
}

// "Přidat", clicked once the user is in the plans, leaves an empty plan row; "Storno" asks its
// one question, and closing without saving drops the unfinished row: no second box about the
// empty "Typ údržby", nothing written.
TEST_F(PlanGrid, StornoAfterAnEmptyNewRowAsksOnceAndClosesWithoutSaving) {
  izorv::card::frmEditE* f = open(0);
  ASSERT_TRUE(f);
  clickTab(1);
  grid = f->flgPlan();
  ASSERT_NE(grid, nullptr);
  const QStringList before = rows(QStringLiteral("SELECT Typ, DOd, DPlan FROM Plany ORDER BY Typ"));
  ASSERT_NO_FATAL_FAILURE(gridtest::clickIntoGrid(*grid));
  QTest::mouseClick(grid->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
  settle();
  ASSERT_EQ(grid->Rows(), 3);
  {
    ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
    QTest::mouseClick(f->button(QStringLiteral("cmdStorno")), Qt::LeftButton);
    settle();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt, QStringLiteral("Opravdu ukončit bez uložení provedených změn ?"));
  }
  EXPECT_FALSE(card->Loaded());
  EXPECT_EQ(card->form(), nullptr);
  EXPECT_EQ(rows(QStringLiteral("SELECT Typ, DOd, DPlan FROM Plany ORDER BY Typ")), before);
  EXPECT_EQ(value(QStringLiteral("SELECT Uzivatel FROM S_Lock WHERE Funkce = 'Karta' AND Id = 1")),
            QStringLiteral("<none>"));
}

}  // namespace
