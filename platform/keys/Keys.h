#pragma once
// Keys by their Windows virtual-key codes, the codes of the runtime's KeyDown and KeyUp
// events: the map to and from Qt keys, the character lookup of the keyboard layout, and
// simulated keystrokes.
//
// A simulated key is queued like a typed one: it reaches the widget that has the focus
// when the event loop delivers it, after the caller has returned. The keyboard layout is
// the US one: characters it cannot type (accented letters among them) have no key.

#include <QEvent>
#include <QString>
#include <Qt>

namespace keys {

// The runtime's key code constants.
enum KeyCode : int {
  vbKeyBack = 8,
  vbKeyTab = 9,
  vbKeyClear = 12,
  vbKeyReturn = 13,
  vbKeyShift = 16,
  vbKeyControl = 17,
  vbKeyMenu = 18,
  vbKeyPause = 19,
  vbKeyCapital = 20,
  vbKeyEscape = 27,
  vbKeySpace = 32,
  vbKeyPageUp = 33,
  vbKeyPageDown = 34,
  vbKeyEnd = 35,
  vbKeyHome = 36,
  vbKeyLeft = 37,
  vbKeyUp = 38,
  vbKeyRight = 39,
  vbKeyDown = 40,
  vbKeySelect = 41,
  vbKeyPrint = 42,
  vbKeyExecute = 43,
  vbKeySnapshot = 44,
  vbKeyInsert = 45,
  vbKeyDelete = 46,
  vbKeyHelp = 47,
  vbKey0 = 48,
  vbKey9 = 57,
  vbKeyA = 65,
  vbKeyZ = 90,
  vbKeyNumpad0 = 96,
  vbKeyNumpad9 = 105,
  vbKeyMultiply = 106,
  vbKeyAdd = 107,
  vbKeySeparator = 108,
  vbKeySubtract = 109,
  vbKeyDecimal = 110,
  vbKeyDivide = 111,
  vbKeyF1 = 112,
  vbKeyF24 = 135,
  vbKeyNumlock = 144,
  vbKeyScrollLock = 145,
};

// Modifier byte bits, as in the high byte of a character lookup.
enum ModifierBit : int { ShiftBit = 1, CtrlBit = 2, AltBit = 4 };

// The Qt key of a virtual key (Qt::Key_unknown when none). Shift+Tab is Qt::Key_Backtab,
// as the window system reports it.
Qt::Key qtKey(int vk, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The virtual key of a Qt key (0 when none); keypad keys carry Qt::KeypadModifier.
int virtualKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The text that the key types with these modifiers ("" for keys that type nothing).
QString keyText(int vk, Qt::KeyboardModifiers modifiers);

// The key that types a character: the virtual key in the low byte, the modifier byte
// (ShiftBit, CtrlBit, AltBit) in the high byte; -1 when no key types it.
int vkKeyScan(QChar ch);

// Shift, Ctrl and Alt as held down now.
Qt::KeyboardModifiers heldModifiers();

// For its lifetime, heldModifiers() reports these (tests: "while the user holds Shift").
class ScopedHeldModifiers {
 public:
  explicit ScopedHeldModifiers(Qt::KeyboardModifiers held);
  ~ScopedHeldModifiers();
  ScopedHeldModifiers(const ScopedHeldModifiers&) = delete;
  ScopedHeldModifiers& operator=(const ScopedHeldModifiers&) = delete;

 private:
  bool m_hadPrevious;
  Qt::KeyboardModifiers m_previous;
};

// Queues one key press or release (type QEvent::KeyPress or QEvent::KeyRelease) for the
// focus widget; `modifiers` are the modifiers held while it arrives (for Shift, Ctrl or Alt
// themselves, the state after their own press or release, as QKeyEvent reports it).
void postKeyEvent(QEvent::Type type, int vk, Qt::KeyboardModifiers modifiers);

// Queues a press and a release of the key.
void postKey(int vk, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace keys
