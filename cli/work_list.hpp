// The files a krypsafe command works on, in order: its FILE operands, and
// with -r every regular file below a directory operand.  Made before any
// file is touched, so outputs written beside their sources are never taken
// up as more work.  What cannot be worked on is kept in the list as a line
// to show at its place.  A pipe is read only where the user named it: - for
// standard input, or an operand of decrypt or check that is a FIFO (a named
// pipe, /dev/fd/N of the shell's <(...), /dev/stdin); never one found below
// a directory, which is passed over unopened.
#pragma once
#include <string>
#include <vector>

#include "cli/options.hpp"
#include "common/host_identity.hpp"

namespace krf::cli {

struct WorkItem {
  enum class Kind : unsigned char {
    file,          // a regular file to work on
    standard_input,
    pipe,          // a FIFO named on the command line (decrypt, check): opened when its turn comes
    problem,       // an operand that cannot be worked on: a failure
    skipped,       // found below a directory and passed over: a note
    directory,     // with -r and -o: a directory below -o DIR (out_rel) to make, empty or not
  };
  Kind kind = Kind::file;
  std::string path;     // host path as the user spelled it
  std::string dir;      // its directory ("." when the path names none)
  std::string name;     // its host name
  HostIdentity id;      // the file found (the run must open that file)
  bool via_link = false;  // the operand is a symbolic link to the file
  std::string out_dir;  // where its output goes (for - and a pipe: -o DIR, else the current directory)
  std::string out_rel;  // with -o and -r: directories below -o DIR that out_dir needs
  std::string message;  // problem, skipped: what to say
};

std::vector<WorkItem> collect_work(const CliOptions& options);

// Standard input or a pipe: read front to back, once, with no identity or
// length to hold it to.
inline bool is_stream(const WorkItem& item) {
  return item.kind == WorkItem::Kind::standard_input || item.kind == WorkItem::Kind::pipe;
}

// Whether a host name is one decrypt and check take below a directory:
// krf's decryption mask, *.~* (an extension that starts with a tilde), and
// age's *.age.
bool encrypted_file_name(const std::string& name);

// dir + "/" + name without doubling a slash; name alone when dir is ".".
std::string shown_join(const std::string& dir, const std::string& name);

// Makes the directories of out_rel below base that are not there yet.
// 0, or the errno of the failure (ENOTDIR: something else has the name).
int make_out_dirs(const std::string& base, const std::string& out_rel);

}  // namespace krf::cli
