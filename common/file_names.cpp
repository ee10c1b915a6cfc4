/*
 * Checks names taken from outside before they are used. Both plain-name tests turn away empty, dot
 * and hidden-temporary names first, then scan the rest; the host form decodes through
 * utf8_sequence, so one bad sequence rejects the whole name.
 */
#include "common/file_names.hpp"

#include "common/posix_file.hpp"

#include <cstdint>

namespace krf {

bool dos_name_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
  switch (u) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
      return true;
    default:
      return false;
  }
}

bool is_pending_temporary_name(std::string_view name) {
  const auto starts = [&](std::string_view with, size_t at) {
    for (size_t i = 0; i < with.size(); ++i)
      if (ascii_lower(name[at + i]) != with[i]) return false;
    return true;
  };
  // Nine is ".krf-" plus ".tmp", so the two cannot overlap and size() - 4 cannot wrap; the length
  // test must stay first.
  return name.size() >= 9 && starts(".krf-", 0) && starts(".tmp", name.size() - 4);
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || is_pending_temporary_name(name)) return false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case '/': case '\\': case ':': case '*': case '?':
        return false;
      default:
        break;
    }
  }
  return true;
}

// The caller must keep i below s.size(). On a 0 return, code may hold a partial value.
size_t utf8_sequence(std::string_view s, size_t i, uint32_t& code) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n;
  uint32_t min;
  if (c < 0x80) {
    code = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, min = 0x80, code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, min = 0x800, code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, code = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i + k) & 0x3F);
  }
  // C0 AF decodes to 2Fh, below the two-byte minimum of 80h, so this overlong slash gives 0.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

bool is_plain_host_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || is_pending_temporary_name(name)) return false;
  for (size_t i = 0; i < name.size();) {
    uint32_t code = 0;
    const size_t n = utf8_sequence(name, i, code);
    if (n == 0) return false;
    // C1 controls are tested on the decoded value, since bytes 80h to 9Fh also occur as
    // continuation bytes of ordinary characters.
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == '/') return false;
    i += n;
  }
  return true;
}

}  // namespace krf
