/*
 * Tests Alarm, ApiSendKeyCode and ApiSendKey by logging the tones a SoundRecorder sees and the key
 * events a KeyRecorder widget receives. The high byte of ApiSendKeyCode's Shift argument is read
 * from its top bit down: 4 is Alt, 2 is Ctrl and 1 is Shift. The modifiers are pressed before the
 * key and released after it in reverse order. Modifiers already held are let go around the key and
 * pressed again afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "Moduly/Library/KeySim.h"
#include "platform/keys/Keys.h"
#include "platform/sound/Sound.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/keys/KeyRecorder.h"
#include "tests/support/QtPrinters.h"

using namespace tamb::keysim;
using testkeys::press;
using testkeys::release;
using Seen = QList<testkeys::KeySeen>;

namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// Posted events are processed, with user input excluded, so only the simulated keys arrive. The
// log is then cleared, so each call returns only the events since the last call.
Seen delivered(testkeys::KeyRecorder& w) {
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  Seen s = w.seen;
  w.seen.clear();
  return s;
}

}  // namespace

// With no arguments Alarm sounds 400 for 150. Given arguments are passed through unchanged.
TEST(KeySim, AlarmSoundsTheWarningToneByDefault) {
  SoundRecorder rec;
  Alarm();
  Alarm(400, 50);
  EXPECT_EQ(rec.events(),
            (QList<SoundRecorder::Event>{SoundRecorder::toneEvent(400, 150), SoundRecorder::toneEvent(400, 50)}));
}

// Shift 1 sits entirely in the low byte, so no modifier is added. Tab with Shift arrives as
// Key_Backtab.
TEST(KeySim, ModifiersComeFromTheHighByteOfShift) {
  testkeys::KeyRecorder w;
  ApiSendKeyCode(9, 1);  // the low byte is ignored: a plain Tab
  EXPECT_EQ(delivered(w), (Seen{press(Qt::Key_Tab, kNone, "\t"), release(Qt::Key_Tab, kNone, "\t")}));

  ApiSendKeyCode(9, 256);  // Shift+Tab
  EXPECT_EQ(delivered(w), (Seen{press(Qt::Key_Shift, kShift), press(Qt::Key_Backtab, kShift),
                                release(Qt::Key_Backtab, kShift), release(Qt::Key_Shift, kNone)}));

  // 1536 is 6 * 256, which holds the Alt bit (4) and the Ctrl bit (2).
  ApiSendKeyCode(65, 1536);  // Ctrl+Alt+A: pressed Alt first, released in reverse order
  const Qt::KeyboardModifiers ctrlAlt = kCtrl | kAlt;
  EXPECT_EQ(delivered(w),
            (Seen{press(Qt::Key_Alt, kAlt), press(Qt::Key_Control, ctrlAlt), press(Qt::Key_A, ctrlAlt, "\x01"),
                  release(Qt::Key_A, ctrlAlt, "\x01"), release(Qt::Key_Control, kAlt), release(Qt::Key_Alt, kNone)}));
}

// 0x7F00 has high byte 127, which holds every bit. Key code 0x142 keeps only its low byte 66.
TEST(KeySim, ModifierByteCountsBitsFromAltDown) {
  struct Case {
    int16_t shift;
    Qt::KeyboardModifiers wanted;
  };
  const Case cases[] = {
      {0, kNone},
      {2 * 256, kCtrl},
      {3 * 256, kCtrl | kShift},
      {4 * 256, kAlt},
      {8 * 256, kAlt | kCtrl | kShift},  // 8 - 4 leaves 4 (Ctrl), 4 - 2 leaves 2 (Shift)
      {int16_t(0x7F00), kAlt | kCtrl | kShift},
      {-1, kNone},  // -1 \ 256 is 0
  };
  testkeys::KeyRecorder w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    ApiSendKeyCode(int16_t(0x100 + 66), c.shift);  // the high byte of KeyCode is ignored: B
    const Seen seen = delivered(w);
    ASSERT_FALSE(seen.isEmpty());
    // The key is searched for because modifier presses and releases surround it.
    auto key = std::find_if(seen.begin(), seen.end(), [](const auto& k) { return k.key == Qt::Key_B; });
    ASSERT_NE(key, seen.end());
    EXPECT_EQ(key->modifiers, c.wanted);
    EXPECT_EQ(seen.back().modifiers, kNone) << "every modifier pressed for the key is released again";
  }
}

// The held Shift is released before the Tab and pressed again when the scope ends.
TEST(KeySim, HeldModifiersAreReleasedForTheKeyAndGivenBack) {
  testkeys::KeyRecorder w;
  {
    keys::ScopedHeldModifiers held(kShift);
    ApiSendKeyCode(9, 0);
  }
  EXPECT_EQ(delivered(w), (Seen{release(Qt::Key_Shift, kNone), press(Qt::Key_Tab, kNone, "\t"),
                                release(Qt::Key_Tab, kNone, "\t"), press(Qt::Key_Shift, kShift)}));
  {
    keys::ScopedHeldModifiers held(kShift | kCtrl);
    ApiSendKeyCode(9, 256);  // Shift is wanted and already held: only Ctrl is let go
  }
  EXPECT_EQ(delivered(w), (Seen{release(Qt::Key_Control, kShift), press(Qt::Key_Backtab, kShift),
                                release(Qt::Key_Backtab, kShift), press(Qt::Key_Control, kShift | kCtrl)}));
}

// A high byte of -1 raises the error before any event is sent, so nothing is delivered.
TEST(KeySim, NegativeModifierByteIsAnOverflow) {
  testkeys::KeyRecorder w;
  try {
    ApiSendKeyCode(9, -256);
    FAIL() << "no error raised";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.number(), vb::errOverflow);
  }
  EXPECT_TRUE(delivered(w).isEmpty());
}

// Uppercase 'A' needs Shift on the layout, so Shift wraps the key.
TEST(KeySim, SendKeyTypesACharacterWithTheModifiersOfItsKey) {
  testkeys::KeyRecorder w;
  ApiSendKey('A');
  EXPECT_EQ(delivered(w), (Seen{press(Qt::Key_Shift, kShift), press(Qt::Key_A, kShift, "A"),
                                release(Qt::Key_A, kShift, "A"), release(Qt::Key_Shift, kNone)}));
  ApiSendKey('a');
  EXPECT_EQ(delivered(w), (Seen{press(Qt::Key_A, kNone, "a"), release(Qt::Key_A, kNone, "a")}));
  ApiSendKey(0xE9);  // é in the ANSI code page: no key of the layout types it
  ApiSendKey(0x9E);  // ž
  EXPECT_TRUE(delivered(w).isEmpty());
}
