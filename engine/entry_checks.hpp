// The small checks made before a file is encrypted or decrypted, each
// reporting in a box: a file that is not there, a key too short, an empty
// file name.
#pragma once
#include <cstdint>

namespace krf {

// Help locations of the boxes.
inline constexpr uint16_t kHelpFileNotFound = 90;
inline constexpr uint16_t kHelpKeyTooShort[] = {100, 30};
inline constexpr uint16_t kHelpFileNameTooShort = 105;

// Beeps and shows "Error With File Name" for a file that does not exist.
void report_file_not_found(const char* name);

// 1 when the key has at least 5 characters; otherwise beeps, shows
// "Key Too Short" and returns 0.
int check_key_length(const char* key);

// The name's first character when it is not empty; otherwise beeps, shows
// "Filename Too Short" and returns 0.
int check_file_name(const char* name);

}  // namespace krf
