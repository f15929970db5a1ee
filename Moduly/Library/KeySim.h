#pragma once
// The warning tone and simulated keystrokes of SysLib.
//
// A keystroke is sent with exactly the modifiers its modifier byte asks for (bit values 1
// Shift, 2 Ctrl, 4 Alt): held modifiers that are not wanted are released before the key
// and pressed again after it, wanted ones that are not held are pressed before and
// released after. The keystroke is queued and reaches the focused control once the caller
// returns to the event loop.

#include <cstdint>

namespace tamb::keysim {

// A tone of lFreq hertz for lTime milliseconds; returns when it has ended.
void Alarm(long lFreq = 400, long lTime = 150);

// Types the character with ANSI code bAscii as the keyboard layout types it (a capital
// letter with Shift); nothing when no key types it.
void ApiSendKey(uint8_t bAscii);

// Sends the virtual key in the low byte of KeyCode with the modifiers in the high byte of
// Shift (its low byte is ignored: Shift 1 sends the key without modifiers, 256 with
// Shift). A negative modifier byte raises the runtime's overflow error (6).
void ApiSendKeyCode(int16_t KeyCode, int16_t Shift = 0);

}  // namespace tamb::keysim
