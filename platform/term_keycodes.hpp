// Key codes as the PC keyboard BIOS reports them: a key that produces a
// character is that character (high byte 0); any other key is its scan code
// times 256 (low byte 0).  Every terminal backend delivers these values.
#pragma once
#include <cstdint>

namespace krf {

using KeyCode = uint16_t;

// Keys with a character.
inline constexpr KeyCode kKeyCtrlD = 0x0004;
inline constexpr KeyCode kKeyBackspace = 0x0008;
inline constexpr KeyCode kKeyTab = 0x0009;
inline constexpr KeyCode kKeyCtrlK = 0x000B;
inline constexpr KeyCode kKeyEnter = 0x000D;
inline constexpr KeyCode kKeyCtrlO = 0x000F;
inline constexpr KeyCode kKeyCtrlQ = 0x0011;
inline constexpr KeyCode kKeyCtrlX = 0x0018;
inline constexpr KeyCode kKeyEsc = 0x001B;

// Keys without a character.
inline constexpr KeyCode kKeyShiftTab = 0x0F00;
inline constexpr KeyCode kKeyF1 = 0x3B00;
inline constexpr KeyCode kKeyF10 = 0x4400;
inline constexpr KeyCode kKeyF11 = 0x8500;
inline constexpr KeyCode kKeyF12 = 0x8600;
inline constexpr KeyCode kKeyHome = 0x4700;
inline constexpr KeyCode kKeyUp = 0x4800;
inline constexpr KeyCode kKeyPgUp = 0x4900;
inline constexpr KeyCode kKeyLeft = 0x4B00;
inline constexpr KeyCode kKeyRight = 0x4D00;
inline constexpr KeyCode kKeyEnd = 0x4F00;
inline constexpr KeyCode kKeyDown = 0x5000;
inline constexpr KeyCode kKeyPgDn = 0x5100;
inline constexpr KeyCode kKeyIns = 0x5200;
inline constexpr KeyCode kKeyDel = 0x5300;
inline constexpr KeyCode kKeyShiftF1 = 0x5400;  // ... Shift+F10 0x5D00
inline constexpr KeyCode kKeyShiftF10 = 0x5D00;
inline constexpr KeyCode kKeyCtrlF1 = 0x5E00;  // ... Ctrl+F10 0x6700
inline constexpr KeyCode kKeyCtrlF10 = 0x6700;
inline constexpr KeyCode kKeyAltF1 = 0x6800;  // ... Alt+F10 0x7100
inline constexpr KeyCode kKeyAltF10 = 0x7100;
inline constexpr KeyCode kKeyCtrlLeft = 0x7300;
inline constexpr KeyCode kKeyCtrlRight = 0x7400;
inline constexpr KeyCode kKeyCtrlEnd = 0x7500;
inline constexpr KeyCode kKeyCtrlPgDn = 0x7600;
inline constexpr KeyCode kKeyCtrlHome = 0x7700;
inline constexpr KeyCode kKeyAlt1 = 0x7800;  // ... Alt+9 0x8000
inline constexpr KeyCode kKeyAlt0 = 0x8100;
inline constexpr KeyCode kKeyAltMinus = 0x8200;
inline constexpr KeyCode kKeyAltEquals = 0x8300;
inline constexpr KeyCode kKeyCtrlPgUp = 0x8400;

// F1..F10 (n 1-10), with Shift, Ctrl or Alt.  0 for n out of range.
constexpr KeyCode key_f(int n) { return n >= 1 && n <= 10 ? KeyCode(0x3A00 + n * 0x100) : 0; }
constexpr KeyCode key_shift_f(int n) { return n >= 1 && n <= 10 ? KeyCode(0x5300 + n * 0x100) : 0; }
constexpr KeyCode key_ctrl_f(int n) { return n >= 1 && n <= 10 ? KeyCode(0x5D00 + n * 0x100) : 0; }
constexpr KeyCode key_alt_f(int n) { return n >= 1 && n <= 10 ? KeyCode(0x6700 + n * 0x100) : 0; }

// Ctrl+letter is the control code: key_ctrl('O') == 0x000F.  0 for a non-letter.
constexpr KeyCode key_ctrl(char letter) {
  return letter >= 'a' && letter <= 'z'   ? KeyCode(letter - 'a' + 1)
         : letter >= 'A' && letter <= 'Z' ? KeyCode(letter - 'A' + 1)
                                          : 0;
}

// Alt+letter (either case) as 256 x the letter key's scan code; 0 otherwise.
constexpr KeyCode key_alt_letter(char letter) {
  constexpr uint8_t scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  return letter >= 'a' && letter <= 'z'   ? KeyCode(scan[letter - 'a'] << 8)
         : letter >= 'A' && letter <= 'Z' ? KeyCode(scan[letter - 'A'] << 8)
                                          : 0;
}

// Alt+digit: Alt+1 0x7800 ... Alt+9 0x8000, Alt+0 0x8100; 0 for a non-digit.
constexpr KeyCode key_alt_digit(char digit) {
  return digit == '0' ? kKeyAlt0 : digit >= '1' && digit <= '9' ? KeyCode(0x7700 + (digit - '0') * 0x100) : 0;
}

}  // namespace krf
