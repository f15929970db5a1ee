#pragma once
// Where the inner controls of an input box go, in twips of the box's own area, by the border
// effect, the drop-down list and the text alignment.

#include <QRect>

namespace tamb {

struct FTextBoxLayout {
  bool editPlaced = false;    // false for an unknown border effect: the controls stay
  QRect edit;                 // the editing box (and the cross over it)
  bool buttonPlaced = false;  // only a box with a list places its drop button
  QRect button;
  bool labelPlaced = false;  // false for an unknown alignment: the label stays
  QRect label;

  // w and h are the box's width and height; sizes that come out negative are 0. When the
  // border effect is unknown, `currentEdit` is where the editing box already is.
  static FTextBoxLayout arrange(int specialEffect, bool setList, int alignment, int w, int h,
                                const QRect& currentEdit = QRect());
};

}  // namespace tamb
