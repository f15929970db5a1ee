// The records window opened over the device card takes the card's device: the stored
// device, or a new card's device once the card has been saved at the window's question.
#include <gtest/gtest.h>

#include "app/servicing/maintenance/frmServisy.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/Recordset.h"
#include "tests/app/devices/card/CardFixture.h"

namespace {

using izorv::servicing::frmServisy;

class CardDevice : public cardtest::CardWindows {
 protected:
  std::unique_ptr<frmServisy> records() {
    auto form = std::make_unique<frmServisy>(*w);
    form->Form_Load();
    return form;
  }
};

TEST_F(CardDevice, TheRecordsWindowTakesTheCardsDevice) {
  ASSERT_NE(open(0, 3), nullptr);
  // The list's current row is another device: the active card decides.
  select(2);
  IDeviceCard* shown = Neighbours::deviceCard();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->IdZarizeni(), 3);
  ui::MsgBoxScript none;
  const auto form = records();
  EXPECT_TRUE(form->Loaded());
  EXPECT_EQ(form->IdZarizeni(), 3);
}

TEST_F(CardDevice, ANewCardIsSavedFirstAndItsNewDeviceTaken) {
  ASSERT_NE(open(1), nullptr);
  tamb::FTextBox* name = card->form()->box(QStringLiteral("ftbNazev"));
  name->setValue(QStringLiteral("Defibrilátor"));
  name->setChanged(true);
  EXPECT_EQ(Neighbours::deviceCard()->IdZarizeni(), 0);
  ui::MsgBoxScript boxes{ui::vbOK};
  const auto form = records();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.last().prompt, QStringLiteral("Karta nového zařízení musí být nejprve uložena. Uložit ?"));
  EXPECT_TRUE(form->Loaded());
  EXPECT_EQ(form->IdZarizeni(), 11);
  EXPECT_EQ(Neighbours::deviceCard()->IdZarizeni(), 11);
  EXPECT_EQ(value("SELECT Nazev FROM Zarizeni WHERE Id = 11"), QStringLiteral("Defibrilátor"));
}

// A plan changed on the card and not saved is not dropped when the records window rereads
// the plans: the window asks to save the card first; Storno keeps the change pending on the
// card and opens nothing, OK saves it before the window opens.
TEST_F(CardDevice, PlanChangesOfTheCardAreSavedFirstOrKept) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "OK" : "Storno");
    izorv::card::frmEditE* f = open(0, 1);
    ASSERT_NE(f, nullptr);
    tamb::FlgEdit* plans = f->flgPlan();
    ASSERT_GE(plans->Rows(), 1);
    plans->MoveRowCol(1, 1);
    const QString typ = plans->Recordset()->field(QStringLiteral("Typ")).Value().toString();
    plans->Recordset()->field(QStringLiteral("Interval")).setValue(vb::Variant(int32_t(7)));
    plans->setSaved(false);
    ui::MsgBoxScript boxes{save ? ui::vbOK : ui::vbCancel};
    const auto form = records();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt,
              QStringLiteral("Karta zařízení obsahuje neuložené změny, které musí být nejprve uloženy. Uložit ?"));
    EXPECT_EQ(form->Loaded(), save);
    const QString stored = value(QStringLiteral("SELECT Interval FROM Plany WHERE Id_z = 1 AND Typ = '%1'").arg(typ));
    if (save) {
      EXPECT_EQ(stored, QStringLiteral("7"));
      EXPECT_TRUE(plans->Saved());
    } else {
      EXPECT_NE(stored, QStringLiteral("7"));
      EXPECT_FALSE(plans->Saved());
      EXPECT_EQ(plans->Recordset()->field(QStringLiteral("Interval")).Value().toLong(), 7);
      ui::MsgBoxScript discard{ui::vbOK};
      f->close();
    }
  }
}

}  // namespace
