// A new file that appears under its name only when it is complete and on the
// disk.  It is written as an unnamed file in the destination directory
// (O_TMPFILE) and linked in under its name at the end, so a run killed in
// between -- even by SIGKILL or a power cut -- leaves nothing behind.  Where
// the file system has no unnamed files it is written under a hidden name
// beside the destination (.krf-<pid>-...tmp) instead; those names are kept in
// a fixed registry that the programs' signal handlers empty with
// pending_files_remove_now() before they end the program.
//
// An existing file under the name is never touched unless the caller says the
// user agreed to replace it; then the new file takes its place in one rename
// at the end, keeping the old file's permissions, and any failure before that
// leaves the old file as it was.
#pragma once
#include <string>

namespace krf {

struct PendingFile {
  int fd = -1;             // open for writing until commit or discard; owned here
  std::string dest;        // host path the file takes at the end
  std::string temp;        // host path of the hidden temporary; "" for an unnamed file
  bool replace = false;    // an existing file under dest may be replaced
  int slot = -1;           // registry slot of the hidden name, -1 when none

  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();  // a file never committed is discarded
};

// Starts the file for the host path dest, once what killed runs left in its
// directory is removed (pending_remove_stale).  0, or the errno of the failure:
// EEXIST when anything (a dangling link included) has that name and
// replace_agreed is false; EISDIR (or EACCES) when the name holds something
// other than a regular file.
int pending_begin(PendingFile& f, const std::string& dest, bool replace_agreed);

// Forces the data to the disk, gives the file its name (replacing the old
// file only when agreed) and forces the directory to the disk.  0, or the
// errno of the failure -- EEXIST when a file appeared under the name meanwhile
// and replacing was not agreed.  On failure nothing is left behind and an old
// file is as it was.
int pending_commit(PendingFile& f);

// Closes the file and removes everything it left.
void pending_discard(PendingFile& f);

// Removes every hidden temporary still pending.  Async-signal-safe: only
// unlink(); called from signal handlers before the program ends.
void pending_files_remove_now();

// Removes what killed runs left in the host directory dir: every regular
// file named exactly as the hidden temporaries are (.krf-<pid>-<n>-<8 hex
// digits>.tmp) that belongs to this user and whose process no longer
// exists.  Anything else -- another user's file, a live process's, a link,
// a directory, a name that only looks alike -- is left alone.  A directory
// is swept once per run (by its path and identity); later calls return at
// once.
// Returns how many files it removed.
int pending_remove_stale(const std::string& dir);
// The same for the directory that the host path dest lies in.
int pending_remove_stale_beside(const std::string& dest);

// For tests: write under hidden names even where unnamed files work.
void pending_files_use_hidden_names(bool on);

}  // namespace krf
