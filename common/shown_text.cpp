/*
 * Copies text one UTF-8 sequence at a time, replacing what a terminal might act on with escapes
 * and doubling backslashes so that the result stays unambiguous.
 */
#include "common/shown_text.hpp"

#include <cstdint>
#include <cstdio>

#include "common/file_names.hpp"

namespace krf {

namespace {

bool bidirectional_control(uint32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t c = 0;
    const size_t n = utf8_sequence(text, i, c);
    char esc[16];
    // An invalid byte is escaped alone and decoding resumes at the next one, so a broken sequence
    // cannot swallow good text after it.
    if (n == 0 || c < 0x20 || c == 0x7F) {
      std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += esc;
      i += 1;
      continue;
    }
    if ((c >= 0x80 && c < 0xA0) || bidirectional_control(c)) {
      std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(c));
      out += esc;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace krf
