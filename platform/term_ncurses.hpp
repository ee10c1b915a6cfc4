// The real terminal, through ncursesw.  Opening it takes the terminal into
// raw mode on the alternate screen (Ctrl+C, Ctrl+Q, Ctrl+S and Ctrl+Z arrive
// as keys), turns on mouse reports, ignores SIGINT and SIGQUIT, and makes
// sure the terminal is given back usable on exit, SIGTERM, SIGHUP and fatal
// signals (the fatal ones are re-raised after the terminal is restored).
//
// The 80x25 screen is centred in a larger terminal; a smaller one shows a
// one-line notice and nothing else until it is big enough.  Presentation
// writes only the cells that changed.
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
