// Code page 437 <-> Unicode, all 256 codes, the glyphs of 01h-1Fh and 7Fh
// included (0 shows as a blank).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace krf {

char32_t cp437_to_unicode(uint8_t code);
// The code of a character typed as text: -1 when code page 437 lacks it.
// Control glyphs (01h-1Fh, 7Fh) are never produced: typing them would make
// control keys.
int unicode_to_cp437(char32_t c);
// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t c);
// CP437 bytes -> UTF-8 text.
std::string cp437_to_utf8(std::string_view cp437);

// UTF-8 text as code page 437 shows it, for display: each character CP437
// has becomes its code, any other (and each byte of a broken sequence) '?'.
std::string utf8_shown_in_cp437(std::string_view utf8);

}  // namespace krf
