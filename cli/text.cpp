/*
 * Escapes names for display, going through them one UTF-8 sequence at a time.
 */
#include "cli/text.hpp"

#include <cstdint>
#include <cstdio>

#include "common/file_names.hpp"

namespace krf::cli {

std::string shown(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    uint32_t c = 0;
    const size_t n = utf8_sequence(name, i, c);
    // The backslash is doubled so that a real one cannot be mistaken for an escape.
    if (n == 0 || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == '\\') {
      char esc[8];
      if (c == '\\')
        std::snprintf(esc, sizeof esc, "\\\\");
      else
        std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(name[i]));
      out += esc;
      // Only one byte is passed, so the next is judged afresh.
      i += 1;
      continue;
    }
    out.append(name.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace krf::cli
