// The file run's rules for host files: which entry of a directory a name
// finds, the next free name for an encrypted file, and what a source looked
// like when it was read.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "common/host_identity.hpp"

namespace krf {

// A source as the run found it when it opened it.
struct SourceState {
  HostIdentity id;
  int64_t size = 0;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  uint16_t mode = 0;      // permission bits
  bool known = false;     // a file (not a stream) was opened
};

// The state of the file fstat or stat described.
SourceState state_of(const struct stat& st);
// Same identity, length and modification time.
bool same_state(const SourceState& a, const SourceState& b);

// The entry of host_dir whose name equals `name` ignoring ASCII case, as DOS
// would find it: the exact name first, else the first in byte order.  Any
// kind of entry counts (a directory or a broken link holds its name).  ""
// when there is none.  With ignoring_case false, only the exact name counts.
std::string existing_name(const std::string& host_dir, const std::string& name, bool ignoring_case = true);

// The first free name SOURCEBASE.~00 .. .~99, then .~AA .. .~ZZ, in
// host_dir, where SOURCEBASE is dos_name up to its first period, at most 8
// characters.  "" when every name is taken or dos_name has no base; *last,
// when given, gets the last name tried.
std::string unique_encrypted_name(const std::string& host_dir, const std::string& dos_name,
                                  std::string* last = nullptr);

// Whether the file at host path is still the one a run read: same identity,
// length and time, a regular file.
bool source_unchanged(const std::string& host_path, const SourceState& as_read);

}  // namespace krf
