// Secure wipe: a file overwritten in place with three byte patterns per
// pass (AAh, 55h, F6h), each pattern forced to the disk, then deleted.
#pragma once

namespace krf {

// Wipes the file at the DOS path (full or relative) with the current number
// of wipe passes, in its own window.  1 when the file was overwritten and
// deleted, 0 otherwise (the window has said why).
int wipe_file(const char* path);

}  // namespace krf
