// The configuration record as it is kept on the disk: colours, sound,
// default paths, sort order and wipe settings.  Its 382-byte image is the
// configuration file, byte for byte, little-endian; it is never written as a
// struct image.  Both krf and the command line read it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace krf {

inline constexpr size_t kConfigRecordSize = 382;
inline constexpr size_t kPathField = 61;  // 60 characters and a NUL

struct ConfigRecord {
  uint8_t format_marker = 0;         // 0; a file whose first byte is not 0 is not taken
  uint8_t border_text_color = 3;     // frames and titles, 0-15
  uint8_t main_background = 0;       // whole-screen background, 0-7
  uint8_t secondary_background = 4;  // highlight bars, 0-7
  uint8_t alternate_background = 1;  // windows, 0-7
  uint8_t main_text_color = 14;      // ordinary text, 0-15
  uint8_t secondary_text_color = 3;  // subtitle and help text, 0-15
  uint8_t reserved7 = 0;             // kept in the file, never read
  uint16_t reserved8 = 4;            // kept in the file, never read
  char sound = 'Y';                  // 'Y' beeps on errors
  char help_path[kPathField] = {};
  char encrypt_source_path[kPathField] = {};
  char encrypt_dest_path[kPathField] = {};
  char decrypt_source_path[kPathField] = {};
  char decrypt_dest_path[kPathField] = {};
  char statistics_path[kPathField] = {};
  char sort_direction = 'F';  // 'F' forwards, 'B' backwards
  char sort_field = 'N';      // 'N' name, 'F' date, 'S' size, 'P' prop time, 'D' DES time
  char wipe_after_encrypt = 'N';
  char wipe_after_decrypt = 'N';
  uint8_t wipe_passes = 3;  // 1-99

  bool operator==(const ConfigRecord&) const = default;
};

// The built-in record for a colour or a monochrome display.
ConfigRecord builtin_config(bool colour);

// Byte image <-> record.  Every byte is taken as it stands: nothing is range
// checked, and the two reserved fields travel unchanged.
void config_to_bytes(const ConfigRecord& r, uint8_t out[kConfigRecordSize]);
ConfigRecord config_from_bytes(const uint8_t in[kConfigRecordSize]);

// Reads a configuration file from an open descriptor: a regular file of
// exactly kConfigRecordSize bytes, read whole from its start.
enum class ConfigRead : uint8_t {
  ok,
  unreadable,  // not a regular file of that length, or a read failed
  foreign,     // read, but its format marker is not 0: not a configuration of ours
};
ConfigRead read_config_file(int fd, ConfigRecord& out);

}  // namespace krf
