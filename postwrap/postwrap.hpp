// The postwrap program: its command line, messages and the file work of
// encoding a file into armoured text and decoding it back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace postwrap {

// The banner line every run prints first, and --version second.
inline constexpr char kBanner[] = "Postwrap v1.00 - Krypsafe mail armour\n";

// Runs the program on main's arguments (argv[0] is the program name), writing
// every message to `out`, or to standard error when the destination is
// standard output.  Returns the exit status: 1 after a successful
// conversion or after the usage text, 0 after any failure.
int run_postwrap(int argc, const char* const* argv, std::FILE* out);

// Encodes `source` into the text file `destination`.  Returns 1 or 0.
// "-" as the source reads standard input to its end, "-" as the destination
// writes the text to standard output.  The header keeps `stored_name` when
// given, else the source's base name, or STDIN for standard input.
int postwrap_encode(const char* source, const char* destination, std::FILE* out,
                    const char* stored_name = nullptr);

// Decodes the text file `source` into `destination`, or into the name stored
// in its header line (in the current directory) when destination is null.
// Returns 1 or 0.  Damaged lines fail the run but the decoded file is still
// written whole; missing lines leave no file.  "-" as the source reads the
// text from standard input, "-" as the destination writes the file's bytes
// to standard output: there a failure found after bytes went out (damaged
// lines, the whole-file check) cannot take them back and is told by the
// messages and the status only.
int postwrap_decode(const char* source, const char* destination, std::FILE* out);

// postwrap_decode on a text already in memory, `size` bytes at `text`, that
// messages call `source`: the same reading of the header and the lines, the
// same checks and the same messages as for a file of those bytes whose
// output could be made, with the decoded bytes left in `decoded` (empty when
// none would be written) instead of a file.  With destination null the
// stored name is checked as postwrap_decode checks it, and named.  Nothing
// is read or written but memory and `out`.  Returns 1 or 0.
int postwrap_decode_text(const uint8_t* text, size_t size, const char* source, const char* destination,
                         std::vector<uint8_t>& decoded, std::FILE* out);

// Makes every signal that would end the program (common/ending_signals.hpp)
// remove an unfinished output's hidden temporary first (where the file
// system has unnamed files, there is none to remove).  SIGPIPE is ignored:
// messages written to a closed pipe are lost, but the run goes on and its
// exit status is that of the conversion; so is SIGXFSZ (the write fails).
void install_cleanup_handlers();

}  // namespace postwrap
