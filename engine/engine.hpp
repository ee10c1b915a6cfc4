// krf's encrypt and decrypt operation, in the command line's shape: what the
// forms hold becomes the file run's request, the run's window shows it and
// asks its questions, and the result says what became of the files.
#pragma once
#include <string>
#include <vector>

#include "common/host_identity.hpp"
#include "filerun/file_job.hpp"
#include "platform/dos_chosen.hpp"

namespace krf {

// What a successful run read and wrote: the source file (as chosen, and as
// it was when read, for a wipe that follows) and the output.
struct RunRecord {
  ChosenFile source;
  SourceState as_read;
  std::string output_path;
};

// What a batch hands each of its runs: the outputs its runs have written
// (each run adds its own), so that no later run replaces one unasked; the
// files it reads, all of them from the start, so that no output replaces
// one; and, encrypting, whether each output takes the next free name.
struct BatchFiles {
  std::vector<HostIdentity> written;
  std::vector<HostIdentity> sources;
  bool next_free_name = false;
};

// Runs the operation described by the operation state (mode, key, the
// directories and names, the levels, the file chosen), as one run of a
// batch when batch is given.  1 on success, with what it read and wrote in
// *ran when given; 0 on any failure, refusal or abandonment, after the user
// has been told.
int run_file_operation(BatchFiles* batch = nullptr, RunRecord* ran = nullptr);

}  // namespace krf
