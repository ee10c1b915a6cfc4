#include "platform/dos_attrib.hpp"

#include <unistd.h>

#include <vector>

#include "platform/dos_find.hpp"

namespace krf {

namespace {

// The process's identity does not change while krf runs: read it once
// rather than with a system call for every entry of a listing.
struct Identity {
  uid_t euid = ::geteuid();
  gid_t egid = ::getegid();
  std::vector<gid_t> groups = [] {
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> g(n > 0 ? static_cast<size_t>(n) : 0);
    const int got = n > 0 ? ::getgroups(n, g.data()) : 0;
    g.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return g;
  }();
};

const Identity& identity() {
  static const Identity id;
  return id;
}

bool in_group(gid_t gid) {
  const Identity& id = identity();
  if (gid == id.egid) return true;
  for (gid_t g : id.groups)
    if (g == gid) return true;
  return false;
}

}  // namespace

uint8_t dos_attrib_of(const struct stat& st, bool hidden) {
  uint8_t a = S_ISDIR(st.st_mode) ? kDosAttrDirectory : kDosAttrArchive;
  if (hidden) a |= kDosAttrHidden;
  mode_t write_bit = S_IWOTH;
  if (st.st_uid == identity().euid) write_bit = S_IWUSR;
  else if (in_group(st.st_gid)) write_bit = S_IWGRP;
  if (!(st.st_mode & write_bit)) a |= kDosAttrReadOnly;
  return a;
}

}  // namespace krf
