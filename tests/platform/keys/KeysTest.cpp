/*
 * Tests the key mapping functions and key simulation. It covers the two-way translation between
 * virtual key codes and Qt keys under modifiers, and the character lookup that packs a key and a
 * modifier byte into one int. It also covers the text a key types, and postKey, whose events wait
 * in the event loop and go to whichever widget has focus when they are handled. The last test
 * checks that ScopedHeldModifiers states the held modifiers for a scope and restores the outer
 * value on exit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/keys/Keys.h"
#include "tests/platform/keys/KeyRecorder.h"
#include "tests/support/QtPrinters.h"

using namespace keys;
using testkeys::press;
using testkeys::release;

// Every case must map both ways. Mappings that hold in one direction only, such as Shift+Tab,
// keypad Enter and Shift+!, are checked after the loop.
TEST(Keys, VirtualKeysMapToQtKeysAndBack) {
  struct Case {
    int vk;
    Qt::KeyboardModifiers mods;
    Qt::Key key;
  };
  const Case cases[] = {
      {vbKeyTab, {}, Qt::Key_Tab},
      {vbKeyReturn, {}, Qt::Key_Return},
      {vbKeyEscape, {}, Qt::Key_Escape},
      {vbKeyBack, {}, Qt::Key_Backspace},
      {vbKeyDelete, {}, Qt::Key_Delete},
      {vbKeyInsert, {}, Qt::Key_Insert},
      {vbKeyPageUp, {}, Qt::Key_PageUp},
      {vbKeyPageDown, {}, Qt::Key_PageDown},
      {vbKeyHome, {}, Qt::Key_Home},
      {vbKeyEnd, {}, Qt::Key_End},
      {vbKeyLeft, {}, Qt::Key_Left},
      {vbKeyDown, {}, Qt::Key_Down},
      {vbKeyShift, {}, Qt::Key_Shift},
      {vbKeyControl, {}, Qt::Key_Control},
      {vbKeyMenu, {}, Qt::Key_Alt},
      {vbKeySpace, {}, Qt::Key_Space},
      {vbKeyA, {}, Qt::Key_A},
      {vbKeyZ, {}, Qt::Key_Z},
      {vbKey0, {}, Qt::Key_0},
      {vbKey9, {}, Qt::Key_9},
      {vbKeyF1, {}, Qt::Key_F1},
      {vbKeyF1 + 11, {}, Qt::Key_F12},
      {0xBD, {}, Qt::Key_Minus},
      {0xBE, {}, Qt::Key_Period},
      {vbKeyNumpad0 + 7, Qt::KeypadModifier, Qt::Key_7},
      {vbKeyAdd, Qt::KeypadModifier, Qt::Key_Plus},
      {vbKeyDecimal, Qt::KeypadModifier, Qt::Key_Period},
  };
  for (const Case& c : cases) {
    // Labels any failure inside the loop with the virtual key being tested.
    SCOPED_TRACE(c.vk);
    EXPECT_EQ(qtKey(c.vk, c.mods), c.key);
    EXPECT_EQ(virtualKey(c.key, c.mods), c.vk);
  }
  // Shift turns Tab into Backtab, and Backtab maps back to plain Tab.
  EXPECT_EQ(qtKey(vbKeyTab, Qt::ShiftModifier), Qt::Key_Backtab);
  EXPECT_EQ(virtualKey(Qt::Key_Backtab, Qt::ShiftModifier), vbKeyTab);
  // Keypad Enter and Shift+! each map to a virtual key that maps back to a different Qt key
  // (Return, and the digit key 1), so they cannot be in the table.
  EXPECT_EQ(virtualKey(Qt::Key_Enter, Qt::KeypadModifier), vbKeyReturn);
  EXPECT_EQ(virtualKey(Qt::Key_Exclam, Qt::ShiftModifier), vbKey0 + 1);
  // Unknown input gives Key_unknown on one side and 0 on the other.
  EXPECT_EQ(qtKey(0xFF), Qt::Key_unknown);
  EXPECT_EQ(virtualKey(Qt::Key_unknown), 0);
}

// The low byte is the key and 0x100 marks Shift, e.g. 'A' gives 0x141 = 0x100 + 0x41 and '_' gives
// 0x1BD. The control character 1 gives 0x241, on the A key with 0x200 set. -1 means no key types
// the character.
TEST(Keys, CharacterLookupGivesKeyAndModifierByte) {
  const std::pair<QChar, int> cases[] = {
      {u'a', 0x41},      {u'A', 0x141}, {u'z', 0x5A},  {u'5', 0x35},      {u'%', 0x135}, {u' ', 0x20},
      {u'-', 0xBD},      {u'_', 0x1BD}, {u'"', 0x1DE}, {u'\t', 0x09},     {u'\r', 0x0D}, {u'\b', 0x08},
      {QChar(1), 0x241}, {u'é', -1},    {u'ž', -1},    {QChar(0x80), -1},
  };
  for (const auto& [ch, expected] : cases) {
    SCOPED_TRACE(int(ch.unicode()));
    EXPECT_EQ(vkKeyScan(ch), expected);
  }
}

// Round trip over every character from space to '~'. For example, '%' looks up to 0x135, key 0x35
// with Shift, and keyText of that gives back "%".
TEST(Keys, EveryPrintableAsciiCharacterTypesItself) {
  for (char16_t c = 32; c < 127; ++c) {
    const int scan = vkKeyScan(QChar(c));
    ASSERT_NE(scan, -1) << int(c);
    const Qt::KeyboardModifiers mods = (scan & 0x100) ? Qt::ShiftModifier : Qt::NoModifier;
    EXPECT_EQ(keyText(scan & 0xFF, mods), QString(QChar(c))) << int(c);
  }
}

TEST(Keys, PostedKeyArrivesAtTheFocusWidgetWithItsModifiers) {
  testkeys::KeyRecorder w;
  postKey(vbKeyA, Qt::ShiftModifier | Qt::ControlModifier);
  // Posting alone delivers nothing; the keys wait until the event loop runs.
  EXPECT_TRUE(w.seen.isEmpty()) << "a simulated key arrives only through the event loop";
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const Qt::KeyboardModifiers mods = Qt::ShiftModifier | Qt::ControlModifier;
  EXPECT_EQ(w.seen, (QList<testkeys::KeySeen>{press(Qt::Key_A, mods, QStringLiteral("\x01")),
                                              release(Qt::Key_A, mods, QStringLiteral("\x01"))}));
}

// Two keys are posted before either is handled. The Tab moves focus to the second field first, so
// the X lands there and the first field stays empty.
TEST(Keys, PostedTabsMoveTheFocusAndReachWhateverHasItOnDelivery) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new QLineEdit(&window);
  auto* second = new QLineEdit(&window);
  layout->addWidget(first);
  layout->addWidget(second);
  window.show();
  window.activateWindow();
  first->setFocus();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_EQ(QApplication::focusWidget(), first);

  postKey(vbKeyTab);
  // vbKeyA + 23 is the X key, and Shift makes it type an uppercase "X".
  postKey(vbKeyA + 23, Qt::ShiftModifier);  // queued now, delivered after the Tab has moved the focus
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(QApplication::focusWidget(), second);
  EXPECT_EQ(second->text(), QStringLiteral("X"));
  EXPECT_EQ(first->text(), QString());

  postKey(vbKeyTab, Qt::ShiftModifier);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST(Keys, HeldModifiersCanBeStatedForAScope) {
  testkeys::KeyRecorder w;
  postKey(vbKeyA, Qt::ShiftModifier);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_EQ(w.seen.size(), 2);
  {
    // The keypad flag is not reported as held; only Shift is.
    ScopedHeldModifiers shift(Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(heldModifiers(), Qt::ShiftModifier);
    {
      // A nested scope overrides the outer one until it ends, and then the outer value comes back.
      ScopedHeldModifiers none(Qt::NoModifier);
      EXPECT_EQ(heldModifiers(), Qt::NoModifier);
    }
    EXPECT_EQ(heldModifiers(), Qt::ShiftModifier);
  }
  // The Shift+A posted above did not leave Shift reported as held.
  EXPECT_EQ(heldModifiers(), Qt::NoModifier) << "a headless run holds no keys, whatever was simulated";
}
