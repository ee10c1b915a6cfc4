// A new file that appears under its name only when it is complete and on the
// disk.  It is written as an unnamed file in the destination directory
// (O_TMPFILE) and linked in under its name at the end, so a run killed in
// between -- even by SIGKILL or a power cut -- leaves nothing behind.  Where
// the file system has no unnamed files it is written under a hidden name
// beside the destination (.krf-<pid>-...tmp) instead, locked by its writer
// for as long as it lives; those names are kept in a fixed registry that the
// programs' signal handlers empty with pending_files_remove_now() before they
// end the program.  Either way the file is readable by its owner alone until
// it takes its name, and with it its permissions.
//
// An existing file under the name is never touched unless the caller says the
// user agreed to replace it; then the new file takes its place in one rename
// at the end, keeping the old file's permissions, and any failure before that
// leaves the old file as it was.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "common/host_identity.hpp"
#include "common/posix_file.hpp"

namespace krf {

struct PendingFile {
  Fd fd;                   // open for writing until commit or discard
  std::string dest;        // host path the file takes at the end
  std::string temp;        // host path of the hidden temporary; "" for an unnamed file
  bool replace = false;    // an existing file under dest may be replaced
  int slot = -1;           // registry slot of the hidden name, -1 when none
  HostIdentity replaces;   // the file under dest the caller agreed to replace
  mode_t mode = 0600;      // the permissions it takes with its name: begin sets
                           // the usual ones (a replaced file's, else 0666 less
                           // the umask); the caller may change them
  std::string committed;   // after a commit: the host path it took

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

// Forces the data to the disk, gives the file its permissions and its name
// and forces the directory to the disk.  An existing file is replaced only
// when that was agreed and it is still the file agreed to (else EEXIST).
// When the name is taken meanwhile and replacing was not agreed, next_name,
// when given, names the next host path to try ("" gives up with EEXIST).
// 0, or the errno of the failure; on failure nothing is left behind and an
// old file is as it was.
int pending_commit(PendingFile& f, const std::function<std::string()>& next_name = {});

// Closes the file and removes everything it left.
void pending_discard(PendingFile& f);

// Removes every hidden temporary still pending.  Async-signal-safe: only
// unlink(); called from signal handlers before the program ends.
void pending_files_remove_now();

// Removes what killed runs left in the host directory dir: every regular
// file named as the hidden temporaries are (.krf-*.tmp) that belongs to this
// user, has no other name, is locked by no writer and has not been written
// for a day.  Anything else -- another user's file, a live writer's, a link,
// a directory, a file with hard links, a recent file -- is left alone.  A
// directory is swept once per run (by its path and identity); later calls
// return at once.  Returns how many files it removed.
int pending_remove_stale(const std::string& dir);
// The same for the directory that the host path dest lies in.
int pending_remove_stale_beside(const std::string& dest);

// The process's file-creation mask, read without changing it.
mode_t current_umask();

// For tests: write under hidden names even where unnamed files work.
void pending_files_use_hidden_names(bool on);

}  // namespace krf
