// The DOS layer's face of common/pending_file.hpp: an output file (the
// engine's output, the configuration file) that takes its name only after its
// last byte is on the disk, so an interrupted or killed run never leaves a
// half-written file, under the name the user asked for or any other.
#pragma once
#include "common/pending_file.hpp"
#include "platform/dos_file.hpp"

namespace krf {

struct PendingOutput {
  DosFile file;             // the output while the run writes (never closed by the caller)
  PendingFile pending;      // owns the descriptor file uses
  bool may_replace = false; // the final name exists and the user agreed to erase it

  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();  // an output never committed is closed and leaves nothing
};

// Starts the output for the DOS path dest in dest's directory.  The name of
// dest must be one DOS could create there: a valid 8.3 name, or an existing
// writable regular file -- which is replaced at the end only when
// agreed_to_erase.  Anything else (no such directory, a directory, device,
// FIFO or read-only file under that name, no room for the temporary) is
// refused.  A replaced file's permissions carry over to the new one.
DosErr output_begin(PendingOutput& out, const char* dest, bool agreed_to_erase);

// Forces the data to the disk and gives the output its name (a date and time
// set by handle included), then closes it.  A file that appeared under that
// name meanwhile is never replaced unless the user agreed to erase one there:
// the commit then fails.  On failure nothing is left behind.
DosErr output_commit(PendingOutput& out);

// Closes the output and removes everything it left.
void output_discard(PendingOutput& out);

}  // namespace krf
