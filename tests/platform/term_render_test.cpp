#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/shown_text.hpp"
#include "platform/term_colour.hpp"
#include "platform/term_cp437.hpp"

namespace krf {
namespace {

// The terminal is only ever sent these glyphs for the cells: none is a
// control or bidirectional character, which the rule for outside text
// would escape (it leaves them as they are, the backslash aside).
TEST(Cp437, EveryCodeHasItsOwnGlyph) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    const char32_t u = cp437_to_unicode(uint8_t(c));
    const std::string glyph = cp437_to_utf8(std::string(1, char(c)));
    if (c != '\\') {
      EXPECT_EQ(shown(glyph), glyph) << "code " << c << " shows as a control or bidirectional character";
    }
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 255u) << "two codes share a glyph";
  EXPECT_EQ(cp437_to_unicode(0), U' ');
}

TEST(Cp437, GlyphsUsedOnScreen) {
  EXPECT_EQ(cp437_to_utf8("\x10\x11\x16\x18\x7f"), "►◄▬↑⌂");
  EXPECT_EQ(cp437_to_utf8("\xc9\xbb\xc8\xbc\xcd\xba\xcb\xcc\xb9"), "╔╗╚╝═║╦╠╣");
  EXPECT_EQ(cp437_to_utf8("\xb0\xb1\xb2\xdb\xe1\xe6\xfe\xff"), "░▒▓█ßµ■\u00a0");
}

TEST(Cp437, TypedCharactersRoundTripExceptControlGlyphs) {
  for (int c = 0x20; c < 256; ++c) {
    if (c == 0x7F) continue;
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(c))), c) << c;
  }
  // Codes below 0x20 and 0x7F have glyphs to show, but typing those glyphs must not yield a
  // control code.
  for (int c = 1; c < 0x20; ++c) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(c))), -1) << c;
  EXPECT_EQ(unicode_to_cp437(0x2302), -1);
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
}

TEST(Colour, PcOrderIsNotAnsiOrder) {
  // The PC has blue in bit 0 and red in bit 2, and ANSI has them swapped: 6 (110) becomes 3 (011).
  // Bit 3, brightness, stays.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(pc_to_ansi(pc), ansi[pc]) << pc;
  EXPECT_EQ(pc_to_rgb(6), 0xAA5500u);  // brown, not dark yellow
  EXPECT_EQ(pc_to_rgb(14), 0xFFFF55u);
}

TEST(Colour, AttributeForEachDepth) {
  struct Case {
    // The low four bits are the foreground and the next three the background. In 0x1E, foreground
    // 14 becomes ANSI 11 and background 1 becomes 4; with eight colours, 11 becomes 3 with bold.
    // In 0xCE the top bit is dropped, so the background is 4, ANSI 1.
    uint8_t attr;
    ColourDepth depth;
    TermColour want;
  } cases[] = {
      {0x1E, ColourDepth::sixteen, {11, 4, false, false, false, false}},  // yellow on blue
      {0x1E, ColourDepth::eight, {3, 4, true, false, false, false}},      // bright via bold
      {0x1E, ColourDepth::direct, {0xFFFF55, 0x0000AA, false, false, false, false}},
      {0xCE, ColourDepth::sixteen, {11, 1, false, false, false, false}},  // blink bit ignored
      {0x70, ColourDepth::mono, {7, 0, false, true, false, false}},
      {0x78, ColourDepth::mono, {7, 0, true, true, false, false}},
      {0x00, ColourDepth::mono, {7, 0, false, false, false, true}},
      {0x01, ColourDepth::mono, {7, 0, false, false, true, false}},
      {0x0F, ColourDepth::mono, {7, 0, true, false, false, false}},
      {0x18, ColourDepth::mono, {7, 0, true, false, false, false}},
  };
  for (const auto& c : cases) {
    const TermColour got = map_attribute(c.attr, c.depth);
    EXPECT_EQ(got.fg, c.want.fg) << int(c.attr);
    EXPECT_EQ(got.bg, c.want.bg) << int(c.attr);
    EXPECT_EQ(got.bold, c.want.bold) << int(c.attr);
    EXPECT_EQ(got.reverse, c.want.reverse) << int(c.attr);
    EXPECT_EQ(got.underline, c.want.underline) << int(c.attr);
    EXPECT_EQ(got.hidden, c.want.hidden) << int(c.attr);
  }
}

// The background stays below 8 even with sixteen colours, because the top bit of the attribute is
// not part of it.
TEST(Colour, EveryAttributeByteStaysInThePalette) {
  for (int a = 0; a < 256; ++a) {
    const TermColour s = map_attribute(uint8_t(a), ColourDepth::sixteen);
    EXPECT_TRUE(s.fg >= 0 && s.fg < 16 && s.bg >= 0 && s.bg < 8) << a;
    const TermColour e = map_attribute(uint8_t(a), ColourDepth::eight);
    EXPECT_TRUE(e.fg >= 0 && e.fg < 8 && e.bg >= 0 && e.bg < 8) << a;
  }
  // Only the low four bits of a colour count, so 200 is treated as 8.
  EXPECT_EQ(pc_to_ansi(200), pc_to_ansi(200 & 15));
}

}  // namespace
}  // namespace krf
