// A file written under a hidden temporary name in its destination directory
// that takes its real name only after its last byte is on the disk, so an
// interrupted run never leaves a half-written file under the name the user
// asked for (the engine's output, the configuration file).
#pragma once
#include <string>

#include "platform/dos_file.hpp"

namespace krf {

struct PendingOutput {
  DosFile file;             // open on the temporary (read and write) while the run writes
  std::string temp_host;    // host path of the temporary ("" when none)
  std::string final_host;   // host path the output takes at the end
  bool may_replace = false; // the final name exists and the user agreed to erase it

  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();  // an output never committed is closed and removed
};

// Makes the temporary for the DOS path dest in dest's directory.  The name of
// dest must be one DOS could create there: a valid 8.3 name, or an existing
// writable regular file -- which is replaced at the end only when
// agreed_to_erase.  Anything else (no such directory, a directory, device,
// FIFO or read-only file under that name, no room for the temporary) is
// refused.  A replaced file's permissions carry over to the new one.
DosErr output_begin(PendingOutput& out, const char* dest, bool agreed_to_erase);

// Forces the data to the disk, closes the temporary and gives it its real
// name.  A file that appeared under that name meanwhile is never replaced
// unless the user agreed to erase one there: the commit then fails.  On
// failure the temporary is removed.
DosErr output_commit(PendingOutput& out);

// Closes and removes the temporary.
void output_discard(PendingOutput& out);

}  // namespace krf
