/*
 * Translates between the runtime's virtual-key codes and Qt keys. It uses three tables (named
 * keys, US-layout character keys, keypad keys) plus contiguous ranges for letters, keypad digits
 * and function keys. It also gives the text a key types and the key that types a character.
 * Simulated keystrokes travel as custom events to one injector object; on delivery it builds a
 * QKeyEvent and sends it to whatever has the focus. heldModifiers reads the keyboard unless a
 * ScopedHeldModifiers override is in force.
 */
#include "platform/keys/Keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <optional>

namespace keys {

namespace {

struct NamedKey {
  int vk;
  Qt::Key key;
};

// Keys that are neither letters, digits nor the keypad.
const NamedKey kNamedKeys[] = {
    {vbKeyBack, Qt::Key_Backspace},
    {vbKeyTab, Qt::Key_Tab},
    {vbKeyClear, Qt::Key_Clear},
    {vbKeyReturn, Qt::Key_Return},
    {vbKeyShift, Qt::Key_Shift},
    {vbKeyControl, Qt::Key_Control},
    {vbKeyMenu, Qt::Key_Alt},
    {vbKeyPause, Qt::Key_Pause},
    {vbKeyCapital, Qt::Key_CapsLock},
    {vbKeyEscape, Qt::Key_Escape},
    {vbKeySpace, Qt::Key_Space},
    {vbKeyPageUp, Qt::Key_PageUp},
    {vbKeyPageDown, Qt::Key_PageDown},
    {vbKeyEnd, Qt::Key_End},
    {vbKeyHome, Qt::Key_Home},
    {vbKeyLeft, Qt::Key_Left},
    {vbKeyUp, Qt::Key_Up},
    {vbKeyRight, Qt::Key_Right},
    {vbKeyDown, Qt::Key_Down},
    {vbKeySelect, Qt::Key_Select},
    {vbKeyPrint, Qt::Key_Printer},
    {vbKeyExecute, Qt::Key_Execute},
    {vbKeySnapshot, Qt::Key_Print},
    {vbKeyInsert, Qt::Key_Insert},
    {vbKeyDelete, Qt::Key_Delete},
    {vbKeyHelp, Qt::Key_Help},
    {91, Qt::Key_Meta},
    {92, Qt::Key_Meta},
    {93, Qt::Key_Menu},
    {95, Qt::Key_Sleep},
    {vbKeyNumlock, Qt::Key_NumLock},
    {vbKeyScrollLock, Qt::Key_ScrollLock},
    {160, Qt::Key_Shift},
    {161, Qt::Key_Shift},
    {162, Qt::Key_Control},
    {163, Qt::Key_Control},
    {164, Qt::Key_Alt},
    {165, Qt::Key_Alt},
};

// Keys that type a character on the US layout, unshifted and with Shift.
struct CharKey {
  int vk;
  char plain;
  char shifted;
  Qt::Key key;
};

// Comma, minus, period and slash share their Qt keys with keypad entries; virtualKey chooses the
// keypad only when Qt::KeypadModifier is set. Space also appears among the named keys, but lookups
// by code reach this table first.
const CharKey kCharKeys[] = {
    {vbKeySpace, ' ', ' ', Qt::Key_Space},
    {48, '0', ')', Qt::Key_0},
    {49, '1', '!', Qt::Key_1},
    {50, '2', '@', Qt::Key_2},
    {51, '3', '#', Qt::Key_3},
    {52, '4', '$', Qt::Key_4},
    {53, '5', '%', Qt::Key_5},
    {54, '6', '^', Qt::Key_6},
    {55, '7', '&', Qt::Key_7},
    {56, '8', '*', Qt::Key_8},
    {57, '9', '(', Qt::Key_9},
    {0xBA, ';', ':', Qt::Key_Semicolon},
    {0xBB, '=', '+', Qt::Key_Equal},
    {0xBC, ',', '<', Qt::Key_Comma},
    {0xBD, '-', '_', Qt::Key_Minus},
    {0xBE, '.', '>', Qt::Key_Period},
    {0xBF, '/', '?', Qt::Key_Slash},
    {0xC0, '`', '~', Qt::Key_QuoteLeft},
    {0xDB, '[', '{', Qt::Key_BracketLeft},
    {0xDC, '\\', '|', Qt::Key_Backslash},
    {0xDD, ']', '}', Qt::Key_BracketRight},
    {0xDE, '\'', '"', Qt::Key_Apostrophe},
};

// The keypad: keys and what they type.
struct PadKey {
  int vk;
  char text;
  Qt::Key key;
};

const PadKey kPadKeys[] = {
    {vbKeyMultiply, '*', Qt::Key_Asterisk}, {vbKeyAdd, '+', Qt::Key_Plus},       {vbKeySeparator, ',', Qt::Key_Comma},
    {vbKeySubtract, '-', Qt::Key_Minus},    {vbKeyDecimal, '.', Qt::Key_Period}, {vbKeyDivide, '/', Qt::Key_Slash},
};

// Linear search; the first entry with the code wins.
const CharKey* charKey(int vk) {
  for (const CharKey& c : kCharKeys)
    if (c.vk == vk) return &c;
  return nullptr;
}

// When set, heldModifiers reports this instead of the keyboard. ScopedHeldModifiers sets it and
// restores the outer value, so scopes can nest.
std::optional<Qt::KeyboardModifiers> s_heldOverride;

// Delivers queued keystrokes to whatever has the focus when the event loop gets to them.
class KeyInjector : public QObject {
 public:
  // Carries the key event's type, code and modifiers through the event queue; its own event type
  // is kType, so event() can tell it from other events.
  struct KeyPost : QEvent {
    KeyPost(QEvent::Type t, int vk, Qt::KeyboardModifiers m) : QEvent(kType), keyType(t), vk(vk), modifiers(m) {}
    QEvent::Type keyType;
    int vk;
    Qt::KeyboardModifiers modifiers;
  };
  static inline const QEvent::Type kType = QEvent::Type(QEvent::registerEventType());

  using QObject::QObject;

  bool event(QEvent* e) override {
    if (e->type() != kType) return QObject::event(e);
    const auto* post = static_cast<KeyPost*>(e);
    // The target is chosen at delivery, not when the key was posted; the focus object is preferred
    // over the focus window.
    QObject* target = QGuiApplication::focusObject();
    if (!target) target = QGuiApplication::focusWindow();
    if (!target) return true;  // nothing has the focus: the keystroke goes nowhere
    const QString text = keyText(post->vk, post->modifiers);
    const Qt::Key k = qtKey(post->vk, post->modifiers);
    // QKeyEvent takes the state before a modifier key's event and reports the state after.
    Qt::KeyboardModifiers before = post->modifiers;
    // Only the pressed modifier's own bit is flipped: a Shift press posted with ShiftModifier (the
    // state after) builds the event with no modifier as the state before.
    if (k == Qt::Key_Shift)
      before ^= Qt::ShiftModifier;
    else if (k == Qt::Key_Control)
      before ^= Qt::ControlModifier;
    else if (k == Qt::Key_Alt)
      before ^= Qt::AltModifier;
    QKeyEvent key(post->keyType, k, before, text);
    // sendEvent delivers synchronously, so the event on the stack outlives its handling.
    QCoreApplication::sendEvent(target, &key);
    return true;
  }
};

// Created on first use and parented to the application. The QPointer becomes null if the injector
// is deleted, and a new one is then made.
KeyInjector* injector() {
  static QPointer<KeyInjector> s_injector;
  if (!s_injector) s_injector = new KeyInjector(QCoreApplication::instance());
  return s_injector;
}

}  // namespace

Qt::Key qtKey(int vk, Qt::KeyboardModifiers modifiers) {
  // Backtab is decided before any table, so Shift+Tab never yields Key_Tab.
  if (vk == vbKeyTab && (modifiers & Qt::ShiftModifier)) return Qt::Key_Backtab;
  // Offsets within parallel ranges: vk 67 gives Key_C, and keypad 3 gives Key_3.
  if (vk >= vbKeyA && vk <= vbKeyZ) return Qt::Key(Qt::Key_A + (vk - vbKeyA));
  if (vk >= vbKeyNumpad0 && vk <= vbKeyNumpad9) return Qt::Key(Qt::Key_0 + (vk - vbKeyNumpad0));
  if (vk >= vbKeyF1 && vk <= vbKeyF24) return Qt::Key(Qt::Key_F1 + (vk - vbKeyF1));
  if (const CharKey* c = charKey(vk)) return c->key;
  for (const PadKey& p : kPadKeys)
    if (p.vk == vk) return p.key;
  for (const NamedKey& n : kNamedKeys)
    if (n.vk == vk) return n.key;
  return Qt::Key_unknown;
}

int virtualKey(int key, Qt::KeyboardModifiers modifiers) {
  // Keypad keys are checked first, so a keypad '*' maps to vbKeyMultiply and keypad digits map to
  // the numpad range rather than the character table.
  if (modifiers & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return vbKeyNumpad0 + (key - Qt::Key_0);
    for (const PadKey& p : kPadKeys)
      if (p.key == key) return p.vk;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return vbKeyA + (key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vbKeyF1 + (key - Qt::Key_F1);
  if (key == Qt::Key_Backtab) return vbKeyTab;
  // Keypad Enter and Return both become vbKeyReturn, and AltGr becomes vbKeyMenu.
  if (key == Qt::Key_Enter) return vbKeyReturn;
  if (key == Qt::Key_AltGr) return vbKeyMenu;
  for (const CharKey& c : kCharKeys) {
    if (c.key == key) return c.vk;
    // Shifted characters arrive as their own Qt keys ('!' for Shift+1).
    if (key == QChar::fromLatin1(c.shifted).unicode()) return c.vk;
  }
  for (const NamedKey& n : kNamedKeys)
    if (n.key == key) return n.vk;
  return 0;
}

QString keyText(int vk, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  if (vk >= vbKeyA && vk <= vbKeyZ) {
    // Ctrl with a letter types the control character 1..26: Ctrl+C (vk 67) gives 0x03. Caps Lock
    // is not considered.
    if (ctrl) return QString(QChar(vk - vbKeyA + 1));
    // Lower case unless Shift is held: vk 65 plus 32 gives 'a'.
    return QString(QChar(shift ? vk : vk + ('a' - 'A')));
  }
  if (vk >= vbKeyNumpad0 && vk <= vbKeyNumpad9) return QString(QChar('0' + vk - vbKeyNumpad0));
  for (const PadKey& p : kPadKeys)
    if (p.vk == vk) return QString(QChar::fromLatin1(p.text));
  if (const CharKey* c = charKey(vk))
    return ctrl ? QString() : QString(QChar::fromLatin1(shift ? c->shifted : c->plain));
  switch (vk) {
    case vbKeyBack:
      return QStringLiteral("\b");
    case vbKeyTab:
      return shift ? QString() : QStringLiteral("\t");
    case vbKeyReturn:
      return QStringLiteral("\r");
    case vbKeyEscape:
      return QStringLiteral("\x1b");
    case vbKeyDelete:
      return QStringLiteral("\x7f");
    default:
      return QString();
  }
}

// Reverses keyText on the US layout. Upper-case letters equal their virtual-key codes, so 'C'
// gives ShiftBit in the high byte over 67, which is 0x143.
int vkKeyScan(QChar ch) {
  const ushort c = ch.unicode();
  if (c >= 'a' && c <= 'z') return vbKeyA + (c - 'a');
  if (c >= 'A' && c <= 'Z') return (ShiftBit << 8) | c;
  for (const CharKey& k : kCharKeys) {
    // Plain is tested before shifted within each entry, so a space (plain and shifted alike) gives
    // the key without Shift.
    if (c == uchar(k.plain)) return k.vk;
    if (c == uchar(k.shifted)) return (ShiftBit << 8) | k.vk;
  }
  switch (c) {
    case '\b':
      return vbKeyBack;
    case '\t':
      return vbKeyTab;
    case '\r':
      return vbKeyReturn;
    case 0x1b:
      return vbKeyEscape;
    case '\n':
      return (CtrlBit << 8) | vbKeyReturn;
    case 0x7f:
      return (CtrlBit << 8) | vbKeyBack;
    case 0x1c:
      // Ctrl with the backslash key of the character table; the next case uses its right-bracket
      // key.
      return (CtrlBit << 8) | 0xDC;
    case 0x1d:
      return (CtrlBit << 8) | 0xDD;
    case 0x00:
      return ((CtrlBit | ShiftBit) << 8) | 50;  // Ctrl+@
    case 0x1e:
      return ((CtrlBit | ShiftBit) << 8) | 54;  // Ctrl+^
    case 0x1f:
      return ((CtrlBit | ShiftBit) << 8) | 0xBD;  // Ctrl+_
    default:
      break;
  }
  // Backspace, tab, newline and carriage return were caught above; the remaining codes 1..26 are
  // Ctrl with a letter, so 0x03 gives 0x243.
  if (c >= 1 && c <= 26) return (CtrlBit << 8) | (vbKeyA + c - 1);
  // Anything else, accented letters included, has no key.
  return -1;
}

Qt::KeyboardModifiers heldModifiers() {
  const Qt::KeyboardModifiers mask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  if (s_heldOverride) return *s_heldOverride & mask;
  // A headless platform has no keyboard; what it would report is only the modifiers of the
  // last key event delivered, simulated ones included.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return Qt::NoModifier;
  // Asks the window system for the real state instead of the modifiers of the last event.
  return QGuiApplication::queryKeyboardModifiers() & mask;
}

ScopedHeldModifiers::ScopedHeldModifiers(Qt::KeyboardModifiers held)
    : m_hadPrevious(s_heldOverride.has_value()), m_previous(s_heldOverride.value_or(Qt::NoModifier)) {
  s_heldOverride = held;
}

ScopedHeldModifiers::~ScopedHeldModifiers() {
  if (m_hadPrevious)
    s_heldOverride = m_previous;
  else
    s_heldOverride.reset();
}

void postKeyEvent(QEvent::Type type, int vk, Qt::KeyboardModifiers modifiers) {
  // Without an application object nothing is posted and the key is dropped.
  if (!QCoreApplication::instance()) return;
  QCoreApplication::postEvent(injector(), new KeyInjector::KeyPost(type, vk, modifiers));
}

void postKey(int vk, Qt::KeyboardModifiers modifiers) {
  // Press then release, with the same modifiers; the queue delivers them in that order.
  postKeyEvent(QEvent::KeyPress, vk, modifiers);
  postKeyEvent(QEvent::KeyRelease, vk, modifiers);
}

}  // namespace keys
