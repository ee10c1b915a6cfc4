// Taking the terminal for the run, lending it to a shell, and resetting the
// kit's state (tests).
#pragma once
#include <string>

namespace krf {

// Opens the real terminal (ncursesw) as the backend.  False, with the reason
// in *error, when there is no usable terminal.
bool screen_open(std::string* error);
// Gives the terminal back as it was found.
void screen_close();
// Around a shell: suspend gives the terminal back (normal screen, cooked
// mode); resume takes it again and repaints everything.  The shell's child
// process should set SIGINT and SIGQUIT back to default before exec, since
// the program ignores them.
void screen_suspend();
void screen_resume();

// Every record of the kit back to its start values, video memory blank.
void ui_reset_all();

}  // namespace krf
