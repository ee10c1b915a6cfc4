// Which file a host name leads to: its device and inode.  Two names with the
// same identity are one file (a hard link, a symbolic link, an alias).
#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace krf {

struct HostIdentity {
  uint64_t dev = 0, ino = 0;
  bool known() const { return dev != 0 || ino != 0; }
  bool operator==(const HostIdentity&) const = default;
};

inline HostIdentity identity_of(const struct stat& st) { return {uint64_t(st.st_dev), uint64_t(st.st_ino)}; }

}  // namespace krf
