/*
 * Computes where an input box's editing box, drop button and label go from its border effect, list
 * flag, alignment, width and height, with no state kept between calls. The editing box is placed
 * first and the label is derived from it. So for an unknown effect, the label still follows
 * `currentEdit`.
 */
#include "controls/inputbox/FTextBoxLayout.h"

#include <algorithm>

#include "controls/inputbox/FTextBoxTypes.h"

namespace tamb {

FTextBoxLayout FTextBoxLayout::arrange(int effect, bool setList, int alignment, int w, int h,
                                       const QRect& currentEdit) {
  FTextBoxLayout l;
  // Clamps a computed size to zero, so a box narrower than its margins gets empty rectangles
  // rather than negative ones.
  auto size = [](int v) { return std::max(v, 0); };
  int left = 0, top = 0, ew = 0, eh = 0, bl = 0, bt = 0, bw = 0, bh = 0;
  switch (effect) {
    case fmSpecialEffectFlat:
      left = top = 5;
      eh = h - 5;
      // With a list, the editing box leaves room for the button. Flat, w=1000, h=300 gives edit
      // (5,5,760,295) and button (760,7,240,293).
      ew = setList ? w - 240 : w - 5;
      bl = size(ew);
      bt = 7;
      bw = 240;
      bh = h - 7;
      break;
    case fmSpecialEffectRaised:
      left = top = 30;
      eh = h - 60;
      ew = setList ? w - 300 : w - 60;
      bl = size(ew) + 30;
      bt = 25;
      bw = 240;
      bh = h - 60;
      break;
    case fmSpecialEffectSunken:
    case fmSpecialEffectEtchel:
    case fmSpecialEffectBump:
      left = top = 30;
      eh = h - 60;
      ew = setList ? w - 300 : w - 53;
      bl = size(ew) + 30;
      bt = 30;
      bw = 242;
      bh = h - 60;
      break;
    default:
      break;
  }
  // The switch leaves every value at zero for other effects, so this test decides whether anything
  // is placed at all. An unknown effect places no button even when `setList` is true.
  const bool known = effect == fmSpecialEffectFlat || effect == fmSpecialEffectRaised ||
                     effect == fmSpecialEffectSunken || effect == fmSpecialEffectEtchel ||
                     effect == fmSpecialEffectBump;
  if (known) {
    l.editPlaced = true;
    l.edit = QRect(left, top, size(ew), size(eh));
    if (setList) {
      l.buttonPlaced = true;
      l.button = QRect(bl, bt, size(bw), size(bh));
    }
  } else {
    l.edit = currentEdit;
  }
  const QRect& e = l.edit;
  // The label sits 30 below the edit's top and is 30 shorter. For the flat example above it is top
  // 35, height 265.
  const int labelTop = e.top() + 30;
  const int labelHeight = size(e.height() - 30);
  switch (alignment) {
    case vbLeftJustify: {
      const int d = (effect == fmSpecialEffectSunken || effect == fmSpecialEffectEtchel) ? 35
                    : effect == fmSpecialEffectBump                                      ? 30
                                                                                         : 25;
      l.label = QRect(e.left() + 25, labelTop, size(e.width() - d), labelHeight);
      l.labelPlaced = true;
      break;
    }
    case vbCenter:
      l.label = QRect(e.left(), labelTop, e.width(), labelHeight);
      l.labelPlaced = true;
      break;
    case vbRightJustify: {
      // Width trimmed by 25 with a list, 30 for flat or raised, and 40 otherwise.
      const int d = setList ? 25 : (effect == fmSpecialEffectFlat || effect == fmSpecialEffectRaised) ? 30 : 40;
      l.label = QRect(e.left(), labelTop, size(e.width() - d), labelHeight);
      l.labelPlaced = true;
      break;
    }
    default:
      break;
  }
  return l;
}

}  // namespace tamb
