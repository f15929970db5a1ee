#include "Moduly/Library/KeySim.h"

#include "platform/keys/Keys.h"
#include "platform/sound/Sound.h"
#include "platform/vbrt/RuntimeError.h"

#include <iterator>

namespace tamb::keysim {

namespace {

// The modifiers a modifier byte asks for: Alt for any bit of value 4 or above, then Ctrl
// for any of value 2 or above in what is left, then Shift for anything left (so 8 asks for
// all three).
Qt::KeyboardModifiers wantedModifiers(int m) {
  Qt::KeyboardModifiers wanted;
  if (m >= 4) {
    wanted |= Qt::AltModifier;
    m -= 4;
  }
  if (m >= 2) {
    wanted |= Qt::ControlModifier;
    m -= 2;
  }
  if (m > 0) wanted |= Qt::ShiftModifier;
  return wanted;
}

struct Modifier {
  Qt::KeyboardModifier flag;
  int vk;
};

// In the order they are brought to the wanted state; restored in the reverse order.
constexpr Modifier kModifiers[] = {
    {Qt::AltModifier, keys::vbKeyMenu},
    {Qt::ControlModifier, keys::vbKeyControl},
    {Qt::ShiftModifier, keys::vbKeyShift},
};

void sendWithModifiers(int vk, int modifierByte) {
  const Qt::KeyboardModifiers wanted = wantedModifiers(modifierByte);
  const Qt::KeyboardModifiers held = keys::heldModifiers();
  Qt::KeyboardModifiers state = held;
  // Each modifier event carries the modifier state after it.
  auto toggle = [&state](const Modifier& m, bool press) {
    state.setFlag(m.flag, press);
    keys::postKeyEvent(press ? QEvent::KeyPress : QEvent::KeyRelease, m.vk, state);
  };
  for (const Modifier& m : kModifiers) {
    const bool want = wanted & m.flag;
    if (want != bool(held & m.flag)) toggle(m, want);
  }
  keys::postKey(vk, state);
  for (auto it = std::rbegin(kModifiers); it != std::rend(kModifiers); ++it) {
    const bool was = held & it->flag;
    if (was != bool(wanted & it->flag)) toggle(*it, was);
  }
}

}  // namespace

void Alarm(long lFreq, long lTime) { Sound::alarm(lFreq, lTime); }

void ApiSendKey(uint8_t bAscii) {
  // The layout types ASCII only; an ANSI code above 127 has no key.
  if (bAscii > 127) return;
  const int scan = keys::vkKeyScan(QChar(bAscii));
  if (scan == -1) return;
  sendWithModifiers(scan & 0xFF, (scan >> 8) & 0xFF);
}

void ApiSendKeyCode(int16_t KeyCode, int16_t Shift) {
  const int modifierByte = Shift / 256;
  if (modifierByte < 0) vb::raise(vb::errOverflow);
  sendWithModifiers(KeyCode & 0xFF, modifierByte);
}

}  // namespace tamb::keysim
