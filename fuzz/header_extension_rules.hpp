// What both header-extension targets hold the reader to, on one input: 58
// bytes for the header's reserved area (bytes 70..127, as a writer might
// have left them), one byte of level, then the body.  Stops hard when a
// rule does not hold:
// - a name kept is a plain host name that fits; mode and length in range;
// - what was read is written back and read again unchanged.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cipher/file_format.hpp"
#include "cipher/header_extension.hpp"

namespace krf::fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline constexpr const char* kKey = "Open Sesame";
inline constexpr size_t kArea = kHeaderSize - kOffExtension;

inline bool same(const HeaderExtension& a, const HeaderExtension& b) {
  return a.present == b.present && a.has_whole == b.has_whole && a.length == b.length && a.check == b.check &&
         a.has_mode == b.has_mode && a.mode == b.mode && a.host_name == b.host_name;
}

// The header the input describes, under the fixed key; x gets what the
// reader makes of its extension, once the rules above are checked.
inline EncryptedFileHeader header_of_input(const uint8_t* data, HeaderExtension& x) {
  const uint8_t salt[4] = {1, 2, 3, 4};
  EncryptedFileHeader h = build_header(uint8_t(data[kArea] % 4), "REPORT.DOC", kKey, 0x5A21, 0x6B3C, salt);
  std::memcpy(&h.bytes[kOffExtension], data, kArea);
  x = read_header_extension(h);
  if (!x.present) check(x.host_name.empty() && !x.has_whole && !x.has_mode);
  check(x.host_name.empty() || host_name_fits(x.host_name));
  check(x.mode <= 07777 && x.length <= kExtMaxLength);
  if (x.present) {
    EncryptedFileHeader again = h;
    put_header_extension(again, x);
    check(same(read_header_extension(again), x));
  }
  return h;
}

}  // namespace krf::fuzz
