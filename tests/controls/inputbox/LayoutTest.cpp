// Where the inner controls go, in twips, by border effect, list and alignment.
#include <gtest/gtest.h>

#include "controls/inputbox/FTextBoxLayout.h"
#include "controls/inputbox/FTextBoxTypes.h"

namespace {

using namespace tamb;

// A flat border takes 5 twips, so the edit is 2000-5 by 300-5. A list button 240 wide takes the
// right edge and shrinks the edit to 1760; the button starts 7 down and is 300-7 high.
TEST(Layout, FlatBox) {
  FTextBoxLayout l = FTextBoxLayout::arrange(fmSpecialEffectFlat, false, vbLeftJustify, 2000, 300);
  EXPECT_EQ(l.edit, QRect(5, 5, 1995, 295));
  EXPECT_FALSE(l.buttonPlaced);
  l = FTextBoxLayout::arrange(fmSpecialEffectFlat, true, vbLeftJustify, 2000, 300);
  EXPECT_EQ(l.edit, QRect(5, 5, 1760, 295));
  EXPECT_EQ(l.button, QRect(1760, 7, 240, 293));
}

TEST(Layout, SunkenBox) {
  // Sunken keeps 30 on each side, so the edit is 300-60 high. The button sits right after the edit
  // at 30+1700 and is 242 wide. Without a button the edit is 1947 wide when sunken and 1940 when
  // raised.
  FTextBoxLayout l = FTextBoxLayout::arrange(fmSpecialEffectSunken, true, vbLeftJustify, 2000, 300);
  EXPECT_EQ(l.edit, QRect(30, 30, 1700, 240));
  EXPECT_EQ(l.button, QRect(1730, 30, 242, 240));
  EXPECT_EQ(FTextBoxLayout::arrange(fmSpecialEffectSunken, false, vbLeftJustify, 2000, 300).edit.width(), 1947);
  EXPECT_EQ(FTextBoxLayout::arrange(fmSpecialEffectRaised, false, vbLeftJustify, 2000, 300).edit,
            QRect(30, 30, 1940, 240));
}

TEST(Layout, LowBoxGetsNoEditHeight) {
  // At 50 twips, the 60 taken by a 3D border leaves nothing, so the edit height comes out 0; flat
  // takes only 5 and keeps 45.
  for (int effect : {fmSpecialEffectRaised, fmSpecialEffectSunken, fmSpecialEffectEtchel, fmSpecialEffectBump})
    EXPECT_EQ(FTextBoxLayout::arrange(effect, false, vbLeftJustify, 2000, 50).edit.height(), 0) << effect;
  EXPECT_EQ(FTextBoxLayout::arrange(fmSpecialEffectFlat, false, vbLeftJustify, 2000, 50).edit.height(), 45);
}

TEST(Layout, LabelByAlignment) {
  // The label sits 30 below the edit top and is 30 shorter. Right alignment takes 40 off the
  // width, or 25 with a button, while left alignment moves in 25 and takes 35 off. Centred on a
  // flat box, the label spans the edit width, and alignment 7 places no label.
  FTextBoxLayout l = FTextBoxLayout::arrange(fmSpecialEffectSunken, false, vbRightJustify, 2000, 300);
  EXPECT_EQ(l.label, QRect(30, 60, 1947 - 40, 210));
  l = FTextBoxLayout::arrange(fmSpecialEffectSunken, true, vbRightJustify, 2000, 300);
  EXPECT_EQ(l.label.width(), 1700 - 25);
  l = FTextBoxLayout::arrange(fmSpecialEffectSunken, false, vbLeftJustify, 2000, 300);
  EXPECT_EQ(l.label, QRect(55, 60, 1947 - 35, 210));
  l = FTextBoxLayout::arrange(fmSpecialEffectFlat, false, vbCenter, 2000, 300);
  EXPECT_EQ(l.label, QRect(5, 35, 1995, 265));
  EXPECT_FALSE(FTextBoxLayout::arrange(fmSpecialEffectFlat, false, 7, 2000, 300).labelPlaced);
}

TEST(Layout, UnknownEffectLeavesTheControls) {
  // Effect 4 places neither edit nor button. The given label rect moves 25 right and 30 down,
  // giving a height of 40-30=10 and a width of 0.
  const FTextBoxLayout l = FTextBoxLayout::arrange(4, true, vbLeftJustify, 2000, 300, QRect(1, 2, 3, 40));
  EXPECT_FALSE(l.editPlaced);
  EXPECT_FALSE(l.buttonPlaced);
  EXPECT_EQ(l.label, QRect(26, 32, 0, 10));
}

}  // namespace
