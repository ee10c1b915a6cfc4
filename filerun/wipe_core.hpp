// The secure wipe with no screen of its own: a file overwritten in place with
// three byte patterns per pass (AAh, 55h, F6h), each pattern forced to the
// disk before the next, then deleted.  krf's wipe window and the command
// line both go through here.
//
// Only the file meant is ever overwritten: its name must lead, without a
// link, to a regular file with the identity expected; a file with a second
// name (a hard link) is refused, since the data under that name would go
// too; and a file a run has read must still be as the run read it.
#pragma once
#include <cstdint>
#include <string>

#include "common/host_identity.hpp"
#include "common/posix_file.hpp"
#include "filerun/file_job.hpp"

namespace krf {

struct WipePattern {
  unsigned char byte;
  const char* name;
};
inline constexpr WipePattern kWipePatterns[3] = {
    {0xAA, "10101010 (shows bit pattern)"},
    {0x55, "01010101 (shows bit pattern)"},
    {0xF6, "Formatted disk pattern"},
};

enum class WipeRefusal : uint8_t {
  none,
  missing,    // not there, a link, not a regular file, not the file meant, or read-only
  linked,     // its data is also under another name
  changed,    // no longer as the run that read it left it
};

class WipeFace {
 public:
  virtual ~WipeFace() = default;
  // Before each pattern of each pass (pass 1-based).
  virtual void pattern_begins(int /*pass*/, int /*passes*/, const WipePattern&, uint64_t /*kilobytes*/) {}
  // After each pattern has been written and forced to the disk.
  virtual void pattern_done(int /*fd*/, int /*pass*/, unsigned char /*byte*/) {}
  // After the three patterns of a pass.
  virtual void pass_done(int /*pass*/) {}
};

// An open file being wiped.
struct WipeTarget {
  std::string host_path;
  HostIdentity id;
  Fd fd;
  int64_t length = 0;
};

// Opens the file for overwriting.  expect, when known, is the file meant;
// as_read, when given, what a run read of it.
WipeRefusal wipe_open(const std::string& host_path, const HostIdentity& expect, const SourceState* as_read,
                      WipeTarget& target);

// Overwrites the file `passes` times with the three patterns.  Every block
// is attempted even after one failed, so as much as possible is overwritten;
// 0, or the errno of the first write or flush that failed.  Closes the file.
int wipe_overwrite(WipeTarget& target, int passes, WipeFace& face);

// Deletes the file's name if it still leads, without a link, to the file
// overwritten.
bool wipe_delete(const WipeTarget& target);

}  // namespace krf
