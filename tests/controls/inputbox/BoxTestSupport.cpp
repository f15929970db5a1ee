/*
 * Turns a key script into calls on an input box core, so a test can type text and keys in one
 * string. Each plain character goes to KeyPress; a name in braces is looked up in a fixed table
 * and sent to KeyDown with its key code and shift state.
 */
#include "tests/controls/inputbox/BoxTestSupport.h"

#include <QHash>

namespace boxtest {

void type(tamb::FTextBoxCore& box, const QString& script) {
  using namespace tamb;
  // Built once, on the first call. Each brace name maps to a pair of key code and shift state.
  static const QHash<QString, QPair<int, int>> keys = {{QStringLiteral("Del"), {vkDelete, 0}},
                                                       {QStringLiteral("Back"), {vkBack, 0}},
                                                       {QStringLiteral("Left"), {vkLeft, 0}},
                                                       {QStringLiteral("Right"), {vkRight, 0}},
                                                       {QStringLiteral("Home"), {vkHome, 0}},
                                                       {QStringLiteral("End"), {vkEnd, 0}},
                                                       {QStringLiteral("S-Left"), {vkLeft, shiftShift}},
                                                       {QStringLiteral("S-Right"), {vkRight, shiftShift}},
                                                       {QStringLiteral("C-Y"), {vkY, shiftCtrl}},
                                                       {QStringLiteral("C-X"), {vkX, shiftCtrl}},
                                                       {QStringLiteral("C-V"), {vkV, shiftCtrl}},
                                                       {QStringLiteral("Enter"), {vkReturn, 0}},
                                                       {QStringLiteral("Up"), {vkUp, 0}},
                                                       {QStringLiteral("Down"), {vkDown, 0}},
                                                       {QStringLiteral("Ins"), {vkInsert, 0}},
                                                       {QStringLiteral("PgDn"), {vkNext, 0}},
                                                       {QStringLiteral("F1"), {vkF1, 0}},
                                                       {QStringLiteral("Shift"), {vkShift, shiftShift}}};
  for (int i = 0; i < script.size(); ++i) {
    if (script[i] == QLatin1Char('{')) {
      const int end = script.indexOf(QLatin1Char('}'), i);
      // A name missing from the table yields the default pair: code 0 with no shift.
      const auto k = keys.value(script.mid(i + 1, end - i - 1));
      int code = k.first, shift = k.second;
      box.KeyDown(code, shift);
      // Jumping to the closing brace lets the loop's increment step past it.
      i = end;
    } else {
      // A plain character is sent as its UTF-16 code unit.
      int ascii = script[i].unicode();
      box.KeyPress(ascii);
    }
  }
}

}  // namespace boxtest
