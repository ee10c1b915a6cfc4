// The postwrap program: its command line, messages and the file work of
// encoding a file into armoured text and decoding it back.
#pragma once
#include <cstdio>

namespace krf {

// Runs the program on main's arguments (argv[0] is the program name), writing
// every message to `out`.  Returns the exit status: 1 after a successful
// conversion or after the usage text, 0 after any failure.
int run_postwrap(int argc, const char* const* argv, std::FILE* out);

// Encodes `source` into the text file `destination`.  Returns 1 or 0.
int postwrap_encode(const char* source, const char* destination, std::FILE* out);

// Decodes the text file `source` into `destination`, or into the name stored
// in its header line (in the current directory) when destination is null.
// Returns 1 or 0.
int postwrap_decode(const char* source, const char* destination, std::FILE* out);

// Makes SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE remove an unfinished
// output file before the program ends.
void install_cleanup_handlers();

}  // namespace krf
