// PC text attributes -> terminal colours.  Pure functions, shared by the
// backends and the tests.
#pragma once
#include <cstdint>

namespace krf {

// PC colour number (0 black, 1 blue, ... 15 white; masked to 0-15) -> ANSI
// colour number (0 black, 1 red, ...; bright ones 8-15).
int pc_to_ansi(int pc_colour);
// The exact VGA colour as 0xRRGGBB (masked to 0-15).
uint32_t pc_to_rgb(int pc_colour);

// How one attribute byte is shown.  Background bits 4-6, foreground 0-3; the
// blink bit 7 is ignored.
struct TermColour {
  int fg = 7;         // colour number in the terminal's palette
  int bg = 0;
  bool bold = false;  // bright foreground on an 8-colour terminal, or mono highlight
  bool reverse = false;
  bool underline = false;
  bool hidden = false;  // mono: black on black
};

enum class ColourDepth : uint8_t {
  mono,     // no colour: attributes mapped the monochrome way
  eight,    // 8 colours: bright foregrounds bold
  sixteen,  // 16 indexed colours
  direct,   // 24-bit: fg and bg are 0xRRGGBB
};

TermColour map_attribute(uint8_t attribute, ColourDepth depth);

}  // namespace krf
