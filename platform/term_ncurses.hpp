// The real terminal, through ncursesw.  Opening it takes the terminal into
// raw mode on the alternate screen (Ctrl+C, Ctrl+Q, Ctrl+S and Ctrl+Z arrive
// as keys), turns on mouse reports, ignores SIGINT, SIGQUIT, SIGPIPE and
// SIGXFSZ, and makes sure the terminal is given back usable on exit and on
// every other signal that would end the program (common/ending_signals.hpp:
// SIGTERM, SIGHUP, SIGUSR1, SIGALRM, the fatal ones ...), which is then
// re-raised.  A shell running on the terminal at that moment (Ctrl+X) is
// ended first.
//
// The 80x25 screen is centred in a larger terminal; a smaller one shows a
// notice and nothing else until it is big enough, and keys typed meanwhile
// are dropped but for q and Esc, which end the program, and g, which asks the
// terminal to grow to 80x25 (platform/term_small.hpp).  Presentation writes
// only the cells that changed.
#pragma once
#include <string>

#include "platform/term_backend.hpp"

namespace krf {

// Opens the terminal on stdin/stdout and makes it the backend in use.
// Returns null (with a reason in *error) when stdin or stdout is not a
// terminal or the terminal is unknown.
TermBackend* term_ncurses_open(std::string* error);
// Gives the terminal back and clears the backend in use.  Safe to call twice.
void term_ncurses_close();

}  // namespace krf
