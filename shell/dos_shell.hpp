// Ctrl+X from anywhere: the user's own command shell on the terminal, and
// the program's screen back exactly as it was when the shell ends.
#pragma once

namespace krf {

// Runs the shell ($SHELL, else /bin/sh; /bin/sh too when $SHELL names
// something that is missing or no program) under the banner "Type exit to
// return to Krypsafe", and returns when it ends or could not be started (a
// message then shows for about 2.7 seconds).
void dos_shell();

}  // namespace krf
