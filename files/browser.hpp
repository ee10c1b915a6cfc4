// The directory browser: the full-screen listing of the file list in which
// the user moves a bar, tags files, sorts, removes files and chooses one
// entry with Enter.
#pragma once
#include <cstdint>

namespace krf {

// Help locations of the listing.
inline constexpr uint16_t kHelpBrowser[] = {200, 201, 202};

// Shows the first `count` entries of the file list for mode 'E', 'D' or 'S'
// with the directory just read ("C:\DOCS\") in the title.  Returns the index
// under the bar when Enter was pressed; on a file entry its name and the
// directory are then stored as the mode's working name and directory.  Esc
// sets cancel_flag to 1 (the result then means nothing).
int show_file_list(int count, char mode, const char* directory);

// Measures the throughput the first time in a run (with its window), then
// fills prop_seconds and des_seconds of the first `count` entries of the
// file list from their sizes.
void measure_and_estimate(uint16_t count);

}  // namespace krf
