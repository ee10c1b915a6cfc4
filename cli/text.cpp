#include "cli/text.hpp"

#include <cstdio>

namespace krf::cli {

long utf8_next(std::string_view s, size_t i, size_t& length) {
  length = 1;
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) return lead;
  size_t n;
  long c, min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  if (i + n > s.size()) return -1;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  length = n;
  return c;
}

std::string shown(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    size_t n;
    const long c = utf8_next(name, i, n);
    if (c < 0 || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == '\\') {
      char esc[8];
      if (c == '\\')
        std::snprintf(esc, sizeof esc, "\\\\");
      else
        std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(name[i]));
      out += esc;
      i += 1;
      continue;
    }
    out.append(name.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace krf::cli
