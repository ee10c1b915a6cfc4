// The postwrap program: its command line, messages and the file work of
// encoding a file into armoured text and decoding it back.
#pragma once
#include <cstdio>

namespace postwrap {

// Runs the program on main's arguments (argv[0] is the program name), writing
// every message to `out`.  Returns the exit status: 1 after a successful
// conversion or after the usage text, 0 after any failure.
int run_postwrap(int argc, const char* const* argv, std::FILE* out);

// Encodes `source` into the text file `destination`.  Returns 1 or 0.
int postwrap_encode(const char* source, const char* destination, std::FILE* out);

// Decodes the text file `source` into `destination`, or into the name stored
// in its header line (in the current directory) when destination is null.
// Returns 1 or 0.  Damaged lines fail the run but the decoded file is still
// written whole; missing lines leave no file.
int postwrap_decode(const char* source, const char* destination, std::FILE* out);

// Makes SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and the fatal signals
// remove an unfinished output's hidden temporary before the program ends
// (where the file system has unnamed files, there is none to remove).
void install_cleanup_handlers();

}  // namespace postwrap
