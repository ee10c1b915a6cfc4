#include "platform/term_ncurses.hpp"

namespace krf {

TermBackend* term_ncurses_open(std::string* error) {
  if (error) *error = "not built yet";
  return nullptr;
}

void term_ncurses_close() {}

}  // namespace krf
