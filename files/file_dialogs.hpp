// The dialogs in which the user says where the files are (mask and
// directory, or the statistics file's directory and name), and the checks
// that report a missing file, a short key or an empty file name in a box.
#pragma once
#include <cstdint>

#include "engine/entry_checks.hpp"
#include "platform/term_keycodes.hpp"

namespace krf {

// Help locations of the dialogs and the boxes.
inline constexpr uint16_t kHelpFileLocation[] = {95, 96};
inline constexpr uint16_t kHelpStatisticsFile = 80;

// Edits the mask and directory of the mode ('E' encrypt, 'D' decrypt,
// 'S' statistics) in place.  Returns the key that ended the dialog: Enter,
// F10, or Esc for a cancel.  Both fields are trimmed and upper-cased as they
// are left; an empty mask becomes "*.*".
KeyCode ask_file_location(char mode);

// Edits statistics_dir and statistics_name in place.  Enter or F10 end it
// only with a file name; returns that key, or Esc.
KeyCode ask_statistics_file();

}  // namespace krf
