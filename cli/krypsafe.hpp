// krypsafe: encrypts, decrypts and checks krf's files from the command line,
// on the same file run as krf.  See krypsafe(1) and kHelpText.
#pragma once

namespace krf::cli {

// Runs the program on main's arguments; the exit status: 0 when every file
// succeeded, 1 when any failed (the others still done), 2 for a usage error
// or no usable key (nothing done).
int krypsafe_main(int argc, const char* const* argv);

// Makes every signal that would end the program give the terminal its echo
// back (when the key is being asked for), end the progress line and remove
// an unfinished output's hidden temporary first.  SIGPIPE and SIGXFSZ are
// ignored: the write fails and is reported.
void install_signal_handlers();

}  // namespace krf::cli
