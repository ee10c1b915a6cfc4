// The encrypt and decrypt engine: one source file into one destination file
// with a progress window, abandonment between chunks and every failure
// reported in words; plus the naming operations the setup screens and the
// batch share, and Clear Key.
#pragma once
#include <string>
#include <vector>

#include "common/host_identity.hpp"
#include "filerun/file_job.hpp"
#include "platform/dos_chosen.hpp"

namespace krf {

// What the last successful run read and wrote: the source file (as chosen,
// and as it was when read, for a wipe that follows) and the output.
struct RunRecord {
  ChosenFile source;
  SourceState as_read;
  std::string output_path;
};
const RunRecord& last_run();

// A batch gives the runs it makes a list to fill with the outputs they
// write, so that no later run of the batch replaces one unasked; null when
// no batch runs.
void set_batch_outputs(std::vector<HostIdentity>* outputs, const std::vector<HostIdentity>* sources = nullptr);

// Runs the operation described by the operation state (mode, key, the
// directories and names, the levels, the file chosen).  1 on success; 0 on
// any failure, refusal or abandonment, after the user has been told.
int run_file_operation();

// The first free name SOURCEBASE.~00 .. .~99, then .~AA .. .~ZZ, in the
// destination directory.  1 with the name in dest (13 bytes); 0 when none is
// free (dest holds the last name tried) or the source name has no base
// (dest empty).
int make_unique_name(char* dest, const char* source_name, const char* dest_dir);

// Asks before an existing output file is replaced; the user may agree to
// erase it or edit the path (at most 60 characters, edited in place in
// path).  1 to go on, 0 when the user pressed Esc.  Agreeing deletes
// nothing: *agreed (when given) says the file at path may be replaced, for
// output_begin, which replaces it only when the new output is complete.
int confirm_overwrite(char* path, bool* agreed = nullptr);

// Erases the kept key and says so in the "Erasing Key" box.
void clear_key();

}  // namespace krf
