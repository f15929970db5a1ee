// The records window opened over the device card takes the card's device: the stored
// device, or a new card's device once the card has been saved at the window's question.
#include <gtest/gtest.h>

#include "app/servicing/maintenance/frmServisy.h"
#include "controls/inputbox/FTextBox.h"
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

}  // namespace
