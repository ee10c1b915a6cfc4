// Find-first / find-next over a DOS search pattern ("C:\DOCS\*.*").
//
// Entries carry the DOS attribute bits.  A host name starting with a period
// is hidden; an entry the process may not write to is read-only; regular
// files carry the archive bit; nothing is a system file.  Devices, FIFOs,
// sockets and broken links are never found.
//
// The attribute mask works as DOS's: hidden, system and directory entries are
// found only when the mask has every one of those bits the entry has, so 21h
// finds plain and read-only files only, and 31h adds directories that are
// not hidden.  Read-only and archive bits in the mask change nothing.  A mask
// of 08h alone asks for the volume label, which no drive here has.  Outside a
// drive's root, a mask with the directory bit also finds "." and "..", as DOS
// does.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos_time.hpp"
#include "common/host_identity.hpp"
#include "platform/dos_error.hpp"

namespace krf {

inline constexpr uint8_t kDosAttrReadOnly = 0x01;
inline constexpr uint8_t kDosAttrHidden = 0x02;
inline constexpr uint8_t kDosAttrSystem = 0x04;
inline constexpr uint8_t kDosAttrVolume = 0x08;
inline constexpr uint8_t kDosAttrDirectory = 0x10;
inline constexpr uint8_t kDosAttrArchive = 0x20;

// One entry found.
struct DosDirEntry {
  std::string name;     // as DOS shows it: an upper-case 8.3 name or alias, "." or ".."
  uint8_t attrib = 0;   // kDosAttr* bits
  DosStamp stamp;       // last write, local time, clamped to 1980..2107
  int64_t size = 0;     // bytes; 0 for directories
  std::string host_path;  // the host file or directory found ("" for "." and "..")
  HostIdentity id;        // which file it is (links followed)
};

// A search in progress.  The directory is read once, at find-first.
struct DosFind {
  std::vector<DosDirEntry> matches;
  size_t next = 0;
};

// Starts a search and gives the first match.  The last component of filespec is
// the pattern (see dos_match).  no_more_files when nothing matches;
// path_not_found or invalid_drive when the directory cannot be read.
DosErr dos_find_first(std::string_view filespec, uint8_t attrib_mask, DosFind& find, DosDirEntry& entry);
// The next match, or no_more_files.
DosErr dos_find_next(DosFind& find, DosDirEntry& entry);

// Every match at once, in the order find-next would give them: "." and ".."
// first, then by name.  An empty list is not an error.
DosErr dos_list(std::string_view filespec, uint8_t attrib_mask, std::vector<DosDirEntry>& out);

}  // namespace krf
