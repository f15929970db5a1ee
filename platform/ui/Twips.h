#pragma once
// Twips, the unit of window and control geometry: 1440 to the inch, 15 to a screen pixel
// (at 96 dots per inch), 20 to a point.

#include <QtGlobal>

namespace ui {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kTwipsPerPoint = 20;

// To whole pixels, half away from zero.
inline int twipsToPixels(double twips) { return qRound(twips / kTwipsPerPixel); }
inline int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

}  // namespace ui
