// What the encrypted file's header keeps beyond its original fields, in the
// 58 bytes from byte 70 that were reserved (zero, enciphered with the rest
// and covered by the header CRC).  Readers that know nothing of it still
// read every file; a header whose bytes 70..127 are zero has no extension
// and is read as before.
//
// Layout (plaintext, little-endian):
//   70..71  marker 'K', version 1
//   72      what is recorded: 01h length and whole-file check, 02h
//           permission bits, 04h host name
//   73..78  the plaintext length (48 bits)
//   79..86  the whole-file check of the plaintext (common/whole_check.hpp)
//   87..88  the host file's permission bits (07777)
//   89..127 the host file's name in UTF-8, NUL-padded: up to 39 bytes; a
//           longer name is not kept (the 8.3 name at byte 8 stands)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/file_format.hpp"
#include "common/whole_check.hpp"

namespace krf {

constexpr size_t kOffExtension = 70;
constexpr size_t kOffExtFlags = 72, kOffExtLength = 73, kOffExtCheck = 79, kOffExtMode = 87, kOffExtName = 89;
constexpr size_t kExtNameRoom = kHeaderSize - kOffExtName;  // 39
constexpr uint8_t kExtHasWhole = 0x01, kExtHasMode = 0x02, kExtHasName = 0x04;
constexpr uint64_t kExtMaxLength = (uint64_t(1) << 48) - 1;

struct HeaderExtension {
  bool present = false;      // the marker was found
  bool has_whole = false;    // length and check recorded
  uint64_t length = 0;
  WholeCheckValue check{};
  bool has_mode = false;
  uint16_t mode = 0;         // permission bits, 07777
  std::string host_name;     // "" when none is kept
};

// Whether a host name fits the extension: a plain host name of at most 39 bytes.
bool host_name_fits(std::string_view name);

// Writes the extension into bytes 70..127 of a plaintext header.  A name
// that does not fit, or is not a plain host name, is left out; so is a
// length above 48 bits (with the check).
void put_header_extension(EncryptedFileHeader& plain, const HeaderExtension& x);

// Reads the extension of a deciphered header.  present is false when bytes
// 70..127 hold no marker this version knows; a stored name that is not a
// plain host name is dropped.
HeaderExtension read_header_extension(const EncryptedFileHeader& plain);

// A plaintext header made ready to write: its CRC computed and stored, then
// bytes 8..127 enciphered under the header key into out.
void seal_header(const EncryptedFileHeader& plain, const char* key, uint8_t out[kHeaderSize]);

}  // namespace krf
