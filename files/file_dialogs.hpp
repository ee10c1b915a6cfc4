// The dialogs in which the user says where the files are (mask and
// directory, or the statistics file's directory and name), and the checks
// that report a missing file, a short key or an empty file name in a box.
#pragma once
#include <cstdint>

#include "platform/term_keycodes.hpp"

namespace krf {

// Characters the fields take.
inline constexpr const char* kMaskCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_~*?@.";
inline constexpr const char* kPathCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.\\:~@";
inline constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~@";

// Help locations of the dialogs and the boxes.
inline constexpr uint16_t kHelpFileLocation[] = {95, 96};
inline constexpr uint16_t kHelpStatisticsFile = 80;
inline constexpr uint16_t kHelpFileNotFound = 90;
inline constexpr uint16_t kHelpKeyTooShort[] = {100, 30};
inline constexpr uint16_t kHelpFileNameTooShort = 105;

// Shortest key the engine accepts.
inline constexpr int kMinKeyLength = 5;

// Edits the mask and directory of the mode ('E' encrypt, 'D' decrypt,
// 'S' statistics) in place.  Returns the key that ended the dialog: Enter,
// F10, or Esc for a cancel.  Both fields are trimmed and upper-cased as they
// are left; an empty mask becomes "*.*".
KeyCode ask_file_location(char mode);

// Edits statistics_dir and statistics_name in place.  Enter or F10 end it
// only with a file name; returns that key, or Esc.
KeyCode ask_statistics_file();

// Beeps and shows "Error With File Name" for a file that does not exist.
void report_file_not_found(const char* name);

// 1 when the key has at least 5 characters; otherwise beeps, shows
// "Key Too Short" and returns 0.
int check_key_length(const char* key);

// The name's first character when it is not empty; otherwise beeps, shows
// "Filename Too Short" and returns 0.
int check_file_name(const char* name);

}  // namespace krf
