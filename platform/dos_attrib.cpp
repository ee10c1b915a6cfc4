#include "platform/dos_attrib.hpp"

#include <unistd.h>

#include <vector>

#include "platform/dos_find.hpp"

namespace krf {

namespace {

bool in_group(gid_t gid) {
  if (gid == ::getegid()) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = ::getgroups(n, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

}  // namespace

uint8_t dos_attrib_of(const struct stat& st, bool hidden) {
  uint8_t a = S_ISDIR(st.st_mode) ? kDosAttrDirectory : kDosAttrArchive;
  if (hidden) a |= kDosAttrHidden;
  mode_t write_bit = S_IWOTH;
  if (st.st_uid == ::geteuid()) write_bit = S_IWUSR;
  else if (in_group(st.st_gid)) write_bit = S_IWGRP;
  if (!(st.st_mode & write_bit)) a |= kDosAttrReadOnly;
  return a;
}

}  // namespace krf
