/*
 * Stores and recovers the optional host file details in the reserved tail of a plaintext header,
 * and seals a finished header for writing. A flag byte says which details are present, and the
 * reader consults a field only if its flag is set. The extension has to be written before
 * seal_header runs, because sealing computes the CRC over these bytes and then enciphers them.
 */
#include "cipher/header_extension.hpp"

#include <algorithm>
#include <cstring>

#include "common/bytes.hpp"
#include "common/file_names.hpp"

namespace krf {

namespace {

constexpr uint8_t kMarker0 = 'K', kVersion = 1;

}  // namespace

bool host_name_fits(std::string_view name) { return name.size() <= kExtNameRoom && is_plain_host_name(name); }

void put_header_extension(EncryptedFileHeader& plain, const HeaderExtension& x) {
  uint8_t* b = plain.bytes.data();
  // Clearing first keeps details that are left out at zero and removes the tail of a longer
  // earlier name, which would fail the padding check on reading.
  std::memset(b + kOffExtension, 0, kHeaderSize - kOffExtension);
  b[kOffExtension] = kMarker0;
  b[kOffExtension + 1] = kVersion;
  uint8_t flags = 0;
  if (x.has_whole && x.length <= kExtMaxLength) {
    flags |= kExtHasWhole;
    // The lowest byte goes first: a length of 5000, 1388h, is stored as 88h, 13h and four zeros.
    for (int i = 0; i < 6; ++i) b[kOffExtLength + i] = uint8_t(x.length >> (8 * i));
    std::memcpy(b + kOffExtCheck, x.check.data(), kWholeCheckSize);
  }
  if (x.has_mode) {
    flags |= kExtHasMode;
    put_le16(b + kOffExtMode, uint16_t(x.mode & 07777));
  }
  if (!x.host_name.empty() && host_name_fits(x.host_name)) {
    flags |= kExtHasName;
    std::memcpy(b + kOffExtName, x.host_name.data(), x.host_name.size());
  }
  b[kOffExtFlags] = flags;
}

HeaderExtension read_header_extension(const EncryptedFileHeader& plain) {
  HeaderExtension x;
  const uint8_t* b = plain.bytes.data();
  if (b[kOffExtension] != kMarker0 || b[kOffExtension + 1] != kVersion) return x;
  x.present = true;
  const uint8_t flags = b[kOffExtFlags];
  if (flags & kExtHasWhole) {
    x.has_whole = true;
    for (int i = 0; i < 6; ++i) x.length |= uint64_t(b[kOffExtLength + i]) << (8 * i);
    std::memcpy(x.check.data(), b + kOffExtCheck, kWholeCheckSize);
  }
  if (flags & kExtHasMode) {
    x.has_mode = true;
    x.mode = get_le16(b + kOffExtMode) & 07777;
  }
  if (flags & kExtHasName) {
    const uint8_t* name = b + kOffExtName;
    // A name of the full 39 bytes has no NUL; the search then stops at the end of the field and n
    // is 39.
    const size_t n = size_t(std::find(name, name + kExtNameRoom, uint8_t(0)) - name);
    const std::string_view stored(reinterpret_cast<const char*>(name), n);
    // Everything after the name is padding: a byte there means the field
    // was not written by this layout.
    const bool padded = std::all_of(name + n, name + kExtNameRoom, [](uint8_t c) { return c == 0; });
    if (padded && is_plain_host_name(stored)) x.host_name = stored;
  }
  return x;
}

void seal_header(const EncryptedFileHeader& plain, const char* key, uint8_t out[kHeaderSize]) {
  // Working on a copy leaves the caller's header in plaintext, with its CRC field unchanged.
  EncryptedFileHeader sent = plain;
  put_le16(&sent.bytes[kOffCrc], header_crc(sent));
  encipher_header(sent, sent.level(), key);
  std::memcpy(out, sent.bytes.data(), kHeaderSize);
}

}  // namespace krf
