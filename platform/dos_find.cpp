/*
 * Builds the whole result of a DOS search in one pass, then hands it out entry by entry. dos_list
 * scans the directory, matches the pattern against the shown names and stats each match.
 * dos_find_first keeps that list in the DosFind and dos_find_next only advances an index through
 * it, so later changes to the directory do not show in a running search.
 */
#include "platform/dos_find.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/posix_file.hpp"
#include "platform/dos_attrib.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_names.hpp"
#include "platform/dos_scan.hpp"

namespace krf {

namespace {

// A hidden directory (12h) against mask 10h leaves 02h, so it is passed over; mask 12h leaves 0
// and finds it.
bool wanted(uint8_t attrib, uint8_t mask) {
  constexpr uint8_t special = kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory;
  return (attrib & special & ~mask) == 0;
}

// The entry for host_name in the directory open as dir_fd (links followed).
bool entry_of(int dir_fd, const char* host_name, std::string name, bool hidden, DosDirEntry& out) {
  struct stat st;
  // Fails for a broken link or an entry removed since the scan; the caller then skips it.
  if (::fstatat(dir_fd, host_name, &st, 0) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  out.name = std::move(name);
  out.attrib = dos_attrib_of(st, hidden);
  out.stamp = dos_stamp_from_time(st.st_mtime);
  out.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  out.id = identity_of(st);
  return true;
}

}  // namespace

DosErr dos_list(std::string_view filespec, uint8_t attrib_mask, std::vector<DosDirEntry>& out) {
  out.clear();
  std::string host_dir, pattern;
  const DosErr e = dos_resolve_parent(filespec, host_dir, pattern);
  if (e != DosErr::ok) return e;
  if (pattern.empty() || attrib_mask == kDosAttrVolume) return DosErr::ok;

  std::vector<HostEntry> entries;
  if (const DosErr se = dos_scan_dir(host_dir, entries); se != DosErr::ok) return se;
  out.reserve(entries.size());
  // Each entry is looked up relative to the open directory, not by walking
  // its whole path again.
  const Fd dir(::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.open()) return dos_error_from_errno(errno);

  std::string full;
  dos_full_path(filespec, full);
  // The search starts after the root's backslash: "C:\*.*" has no other, while "C:\DOCS\*.*" has
  // one at index 7.
  const bool at_root = full.find('\\', 3) == std::string::npos;
  if (!at_root && (attrib_mask & kDosAttrDirectory)) {
    for (const char* dot : {".", ".."}) {
      DosDirEntry d;
      if (dos_match(pattern, dot) && entry_of(dir.get(), dot, dot, false, d) && wanted(d.attrib, attrib_mask))
        out.push_back(std::move(d));
    }
  }
  // Marks where the sort begins, so "." and ".." stay in front.
  const size_t dots = out.size();
  for (auto& h : entries) {
    if (!dos_match(pattern, h.shown)) continue;
    DosDirEntry d;
    // Passing the shown name by move is fine here because the pattern was matched already.
    if (!entry_of(dir.get(), h.host.c_str(), std::move(h.shown), h.host.front() == '.', d)) continue;
    d.host_path = host_join(host_dir, h.host);
    if (wanted(d.attrib, attrib_mask)) out.push_back(std::move(d));
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(dots), out.end(),
            [](const DosDirEntry& a, const DosDirEntry& b) { return a.name < b.name; });
  return DosErr::ok;
}

DosErr dos_find_first(std::string_view filespec, uint8_t attrib_mask, DosFind& find, DosDirEntry& entry) {
  find = DosFind{};
  const DosErr e = dos_list(filespec, attrib_mask, find.matches);
  if (e != DosErr::ok) return e;
  return dos_find_next(find, entry);
}

DosErr dos_find_next(DosFind& find, DosDirEntry& entry) {
  if (find.next >= find.matches.size()) return DosErr::no_more_files;
  // The match is moved out of the list, so each one can be given once; past the end, every further
  // call answers no_more_files.
  entry = std::move(find.matches[find.next++]);
  return DosErr::ok;
}

}  // namespace krf
