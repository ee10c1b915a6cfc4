// The start-up checks and command-line switches of krf, reported as plain
// lines on standard output before the screen is taken over.
#pragma once
#include <cstdio>

namespace krf {

// /c=<configuration file> sets config_dir and config_name, /m=<macro file>
// sets macro_file_name, /<other letter>=... is ignored; anything else is an
// invalid switch: a message, a key wait (when standard input is a terminal
// and waits are on), and the next argument.  A value longer than its field
// is an invalid switch too.  Later switches override earlier ones.
// Returns the number of invalid switches.
int parse_switches(int argc, const char* const* argv);

// --help and --version, the GNU way: when an argument is one of them (the
// first such one counts), its text goes to out and the result is true: the
// program then ends with status 0, before it needs a terminal.
bool print_info_switch(int argc, const char* const* argv, std::FILE* out);

// Whether parse_switches waits for a key after an invalid switch (off in
// tests; krf turns it on).
extern bool switch_key_wait;

// True for DOS 3.10 and later (minor versions count in hundredths: 3.10 is
// 3 and 10).
bool dos_version_supported(int major, int minor);

// The memory check: true when more than 30 KB are free; otherwise the
// shortfall message is printed to out.
bool memory_check(int free_kb, std::FILE* out);

}  // namespace krf
