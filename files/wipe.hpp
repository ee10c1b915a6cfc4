// Secure wipe: a file overwritten in place with three byte patterns per
// pass (AAh, 55h, F6h), each pattern forced to the disk, then deleted.
#pragma once
#include "engine/engine.hpp"
#include "filerun/file_job.hpp"
#include "platform/dos_chosen.hpp"

namespace krf {

// Wipes the file at the DOS path (full or relative) with the current number
// of wipe passes, in its own window.  1 when the file was overwritten and
// deleted, 0 otherwise (the window has said why).  A file whose data is also
// under another name (a hard link) is never overwritten: the other name
// would lose its data too.
int wipe_file(const char* path);

// The same for a file chosen in the listing: only while its name still leads
// to the host file chosen.  With as_read, only while that file is still as a
// run read it (the same length and time): a source that changed after it was
// encrypted or decrypted is not the file the user saw go through.
int wipe_chosen(const ChosenFile& file, const SourceState* as_read = nullptr);

// Wipes the source of a successful run, as wipe_chosen with what the run
// read.
int wipe_run_source(const RunRecord& run);

}  // namespace krf
