#include "platform/term_small.hpp"

#include <cstdio>

namespace krf {

SmallWindowKey small_window_key(KeyCode key) {
  switch (key) {
    case 'q':
    case 'Q':
    case kKeyEsc: return SmallWindowKey::leave;
    case 'g':
    case 'G': return SmallWindowKey::ask_to_grow;
    default: return SmallWindowKey::ignored;
  }
}

std::string small_window_notice(int columns, int rows) {
  char line[400];
  std::snprintf(line, sizeof line,
                "Krypsafe needs a window of at least 80x25 characters (this one is %dx%d).\n"
                "Make the window larger, or press g to ask the terminal to make it 80x25.\n"
                "Press q or Esc to leave krf (nothing is saved).\n"
                "Keys typed until then are ignored.",
                columns, rows);
  return line;
}

}  // namespace krf
