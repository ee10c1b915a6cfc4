// Reading a directory into the file list, and the choice of a file from it:
// browse_directory reads a directory, shows it in the browser, and reads the
// directory or drive chosen there, until the user chooses a file or leaves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_list.hpp"

namespace krf {

// Longest search path kept per drive, mask included ("C:\DOCS\*.*").
inline constexpr size_t kDriveSpecField = 80;  // 79 characters and a NUL
// The directory kept between calls: drive, directory and a final backslash.
inline constexpr size_t kBrowseDirField = 61;  // 60 characters and a NUL
// The chosen path buffer of the callers.
inline constexpr size_t kChosenPathField = 100;

// The directory and mask last used on each drive, A to Z; empty when not
// known.  Set up on the first browse_directory of the run.
extern char drive_specs[26][kDriveSpecField];

// Lets the user choose a file of the directory `path` (at most 60
// characters, a 61-byte field) matching `mask`, for mode 'E', 'D' or 'S'.
// path becomes the directory last read ("C:\DOCS\"); chosen (100 bytes) the
// full path of the chosen file, or "" .  Returns the chosen entry's index;
// meaningful only when cancel_flag is 0 on return.
int browse_directory(char mode, const char* mask, char* path, char* chosen);

// One pass: the files of drive+dir matching name+ext (at most 975, then the
// "Directory Too Big" box), the parent and child directories, the valid
// drives, with the "Reading" window on screen.  age_files (the decrypt
// listing): files whose host name ends in .age are listed too, whatever the
// mask, under the names DOS shows them by.
void read_directory(const std::string& drive, const std::string& dir, const std::string& name,
                    const std::string& ext, bool age_files = false);

// Every entry blank (74 blanks), untagged, all figures 0; the counts 0.
void clear_file_list();

// The six-character size column: kilobytes as "%5dK" up to 99,999 K, then
// megabytes "%5dM", then gigabytes "%5dG", right-aligned (out: 7 bytes).
void format_size_column(int64_t size, char (&out)[7]);

// A file entry's display line: name, date "MM/DD/YY", size column, blanks.
void make_file_line(FileEntry& e, const char* name, uint16_t dos_date, int64_t size);

// The entry's name: the first 12 characters of its line, blanks trimmed.
void entry_name(const FileEntry& e, char (&name)[13]);

// A file entry already wiped or deleted from the browser (its line carries
// the marker in place of the name).
bool entry_removed(const FileEntry& e);

// Forgets the per-run set-up (drive_specs), for tests.
void directory_reset();

}  // namespace krf
