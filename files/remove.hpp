// Removing files from the directory browser: the highlighted file or every
// tagged one, by secure wipe or plain delete; each removed entry stays in
// the list, marked, until the directory is read again.
#pragma once
#include <cstdint>

namespace krf {

inline constexpr uint16_t kHelpWhatToRemove = 210;
inline constexpr uint16_t kHelpWhichMethod = 215;

// Asks what to remove and how, removes, and marks the removed entries.
// directory: the listing's directory ("C:\DOCS\"); current: the index under
// the bar; file_count: the number of file entries.  A tagged removal stops
// at the first file that cannot be removed.
void remove_files(const char* directory, int current, int file_count);

// Beeps and shows "Remove Stopped!" for the path (a path too long for the
// line shows "..." and its end).
void report_remove_failed(const char* path);

}  // namespace krf
