/*
 * Shows the error boxes for a missing file, a short key and an empty file name, and tells the
 * caller whether a value passes. Each of the two checks returns nonzero for a good value and opens
 * its box only on failure, so a caller can branch on the result without reporting again.
 */
#include "engine/entry_checks.hpp"

#include <cstring>
#include <string>

#include "cipher/file_format.hpp"
#include "ui/message_box.hpp"

namespace krf {

void report_file_not_found(const char* name) {
  // The line holds 66 characters, 51 of them for the name.  A longer path
  // keeps its end, where the file's own name is.
  constexpr size_t kRoom = 51;
  std::string shown = name ? name : "";
  // A 60-character path becomes three dots and its last 48 characters, 51 in all.
  if (shown.size() > kRoom) shown = "..." + shown.substr(shown.size() - (kRoom - 3));
  const std::string first = "Couldn't find: " + shown;
  const char* lines[] = {first.c_str(), "Please double check the file name and try again if it is in error."};
  report_box("Error With File Name", HelpList{1, {kHelpFileNotFound}}, lines, 2);
}

int check_key_length(const char* key) {
  if (key && std::strlen(key) >= kMinKeyLength) return 1;
  const char* lines[] = {"Keys must be at least 5 characters long!  Your key was",
                         "too short.  The file can't be encrypted or decrypted",
                         "until you use a longer key.  Press F1 for help."};
  report_box("Key Too Short", HelpList{2, {kHelpKeyTooShort[0], kHelpKeyTooShort[1]}}, lines, 3);
  return 0;
}

int check_file_name(const char* name) {
  // The cast keeps a character above 127 from becoming a negative result where char is signed.
  if (name && name[0]) return uint8_t(name[0]);
  const char* lines[] = {"Filenames must be at least one character long!  Your filename",
                         "was too short.  The file can't be encrypted or decrypted until",
                         "you use a longer filename.  Press F1 for help."};
  report_box("Filename Too Short", HelpList{1, {kHelpFileNameTooShort}}, lines, 3);
  return 0;
}

}  // namespace krf
