/*
 * Splits an attribute byte into foreground and background and translates both through fixed
 * tables, or into text styles when there is no colour.
 */
#include "platform/term_colour.hpp"

namespace krf {
namespace {
// PC numbers carry blue in bit 0 and red in bit 2, ANSI the reverse, so the table swaps those
// bits: 1 gives 4, 6 gives 3.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
}  // namespace

int pc_to_ansi(int pc_colour) {
  pc_colour &= 15;
  return kAnsiOfPc[pc_colour & 7] + (pc_colour & 8);
}

uint32_t pc_to_rgb(int pc_colour) { return kVga[pc_colour & 15]; }

TermColour map_attribute(uint8_t attribute, ColourDepth depth) {
  const int fg = attribute & 15;
  const int bg = (attribute >> 4) & 7;
  TermColour c;
  switch (depth) {
    case ColourDepth::direct:
      c.fg = int(pc_to_rgb(fg));
      c.bg = int(pc_to_rgb(bg));
      break;
    case ColourDepth::sixteen:
      c.fg = pc_to_ansi(fg);
      c.bg = pc_to_ansi(bg);
      break;
    case ColourDepth::eight:
      // 1Eh has foreground 14: its low bits 6 become 3, and bit 3 becomes bold.
      c.fg = pc_to_ansi(fg & 7);
      c.bg = pc_to_ansi(bg);
      c.bold = (fg & 8) != 0;
      break;
    case ColourDepth::mono:
      // The monochrome adapter's rules: x0 with background 7 is reverse,
      // black on black is invisible, foreground 1 underlines, the bright
      // bit is intensity; everything else is normal text.
      c.fg = 7;
      c.bg = 0;
      c.bold = (fg & 8) != 0;
      if ((fg & 7) == 0 && bg == 7) {
        c.reverse = true;
      } else if ((fg & 7) == 0 && bg == 0) {
        c.hidden = true;
        // Attribute 08h has already set bold from its bright bit; hidden text drops it.
        c.bold = false;
      } else if ((fg & 7) == 1) {
        c.underline = true;
      }
      break;
  }
  return c;
}

}  // namespace krf
