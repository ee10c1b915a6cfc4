// The file list: one program-wide table of up to 1000 directory entries,
// files first (at most 975), then directories, then drives.  The browser,
// sorting, removal, the time estimates and the batch runs all work on it.
//
// An entry's kind follows from its index alone:
//   0 .. first_directory-1             files
//   first_directory .. first_drive-1   directories (the parent's line starts "..")
//   first_drive .. count-1             drives
// The name is the first 12 characters of the display line, blanks trimmed.
#pragma once
#include <cstdint>

#include "platform/dos_chosen.hpp"

namespace krf {

inline constexpr int kFileListCapacity = 1000;
inline constexpr int kFileListMaxFiles = 975;
inline constexpr int kFileLineWidth = 74;

struct FileEntry {
  char line[kFileLineWidth + 1] = {};  // display line, blank-padded to 74
  uint8_t tagged = 0;                  // only files are ever tagged
  int64_t size = 0;                    // bytes; 0 for directories and drives
  int32_t prop_seconds = 0;            // estimated seconds at the proprietary level
  int32_t des_seconds = 0;             // estimated seconds with DES
  int32_t age_seconds = 0;             // estimated seconds at level 4 (age)
  uint16_t dos_date = 0;               // packed DOS date of a file (the line shows two year digits)
  ChosenFile file;                     // a file entry's host file, bound when the directory was read
};

struct FileList {
  int16_t count = 0;
  int16_t first_directory = 0;
  int16_t first_drive = 0;
  FileEntry* entries = nullptr;  // kFileListCapacity entries, from the first browse on
};
extern FileList file_list;

// Makes sure the entries exist (allocated once, kept for the run); false
// when memory runs out.
bool file_list_reserve();

// Empties the list (tests).
void file_list_reset();

}  // namespace krf
