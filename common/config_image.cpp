/*
 * Turns a configuration record into its fixed disk image and back, one field at a time, so struct
 * padding never reaches the file. The two conversions mirror each other, and a change to an offset
 * or to the order of the paths must suit both. read_config_file checks the file's kind and size,
 * reads the image, decodes it and only then judges the marker.
 */
#include "common/config_image.hpp"

#include <sys/stat.h>

#include <cstring>

#include "common/bytes.hpp"
#include "common/file_io.hpp"

namespace krf {

namespace {

// Offsets of the fields in the file image.
constexpr size_t kHelpPath = 11;
constexpr size_t kSortDirection = 377;
// 11 + 6 * 61 = 377, and the five single bytes from there end at 382.
static_assert(kHelpPath + 6 * kPathField == kSortDirection, "path fields must be contiguous");
static_assert(kSortDirection + 5 == kConfigRecordSize, "record must be 382 bytes");

// The array's order is the order of the paths in the file; i must be 0 to 5.
char* path_field(ConfigRecord& r, int i) {
  char* fields[6] = {r.help_path, r.encrypt_source_path, r.encrypt_dest_path,
                     r.decrypt_source_path, r.decrypt_dest_path, r.statistics_path};
  return fields[i];
}

}  // namespace

ConfigRecord builtin_config(bool colour) {
  ConfigRecord r;  // member initialisers are the colour defaults
  // Monochrome replaces just these six colours; paths, sorting and wipe settings keep their
  // initial values.
  if (!colour) {
    r.border_text_color = 15;
    r.main_background = 1;
    r.secondary_background = 7;
    r.alternate_background = 1;
    r.main_text_color = 8;
    r.secondary_text_color = 0;
  }
  return r;
}

void config_to_bytes(const ConfigRecord& r, uint8_t out[kConfigRecordSize]) {
  out[0] = r.format_marker;
  out[1] = r.border_text_color;
  out[2] = r.main_background;
  out[3] = r.secondary_background;
  out[4] = r.alternate_background;
  out[5] = r.main_text_color;
  out[6] = r.secondary_text_color;
  out[7] = r.reserved7;
  put_le16(out + 8, r.reserved8);
  out[10] = static_cast<uint8_t>(r.sound);
  // The cast only serves path_field, and the record is not written through it. Each path goes out
  // as all 61 bytes, whatever follows its NUL included; path 2 starts at 11 + 122 = 133.
  ConfigRecord& m = const_cast<ConfigRecord&>(r);
  for (int i = 0; i < 6; ++i) std::memcpy(out + kHelpPath + i * kPathField, path_field(m, i), kPathField);
  out[377] = static_cast<uint8_t>(r.sort_direction);
  out[378] = static_cast<uint8_t>(r.sort_field);
  out[379] = static_cast<uint8_t>(r.wipe_after_encrypt);
  out[380] = static_cast<uint8_t>(r.wipe_after_decrypt);
  out[381] = r.wipe_passes;
}

ConfigRecord config_from_bytes(const uint8_t in[kConfigRecordSize]) {
  ConfigRecord r;
  r.format_marker = in[0];
  r.border_text_color = in[1];
  r.main_background = in[2];
  r.secondary_background = in[3];
  r.alternate_background = in[4];
  r.main_text_color = in[5];
  r.secondary_text_color = in[6];
  r.reserved7 = in[7];
  r.reserved8 = get_le16(in + 8);
  r.sound = static_cast<char>(in[10]);
  for (int i = 0; i < 6; ++i) {
    // A path that fills all 61 bytes loses its last one here, so such an image does not convert
    // back byte for byte.
    char* f = path_field(r, i);
    std::memcpy(f, in + kHelpPath + i * kPathField, kPathField);
    f[kPathField - 1] = '\0';  // a hand-edited file may lack the terminator
  }
  r.sort_direction = static_cast<char>(in[377]);
  r.sort_field = static_cast<char>(in[378]);
  r.wipe_after_encrypt = static_cast<char>(in[379]);
  r.wipe_after_decrypt = static_cast<char>(in[380]);
  r.wipe_passes = in[381];
  return r;
}

ConfigRead read_config_file(int fd, ConfigRecord& out) {
  struct stat st;
  uint8_t image[kConfigRecordSize];
  // The order matters: st holds nothing usable until fstat has succeeded. On this return out is
  // left as it was.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != off_t(kConfigRecordSize) ||
      pread_full(fd, image, sizeof image, 0) != int64_t(sizeof image))
    return ConfigRead::unreadable;
  // out is overwritten even when the result is foreign, so a caller must look at the result before
  // using the record.
  out = config_from_bytes(image);
  return out.format_marker == 0 ? ConfigRead::ok : ConfigRead::foreign;
}

}  // namespace krf
