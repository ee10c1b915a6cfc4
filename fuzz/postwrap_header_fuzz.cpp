// The armoured text's header line and whole-file check, in memory.
//
// The first input byte steers: bit 0 re-signs the line (its CRC made right,
// so the reader goes past it), bit 1 puts the marker in place.  The next 64
// bytes are the line's characters.  Whatever the reader accepts must hold
// its rules and read back the same after it is written again.  The rest of
// the input is a source: encoded into lines (the vector and the plain coders
// giving the same text), decoded back (both ways the same), and the
// whole-file check of what comes back is that of the source.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/whole_check.hpp"
#include "postwrap/armour.hpp"

using namespace postwrap;

namespace {

void check_header(uint8_t mode, const uint8_t* data, size_t size) {
  uint8_t chars[kLineChars];
  std::memset(chars, '/', sizeof chars);
  std::memcpy(chars, data, size < kLineChars ? size : kLineChars);
  if (mode & 2) std::memcpy(chars + 4, kMarker, 7);
  if (mode & 1) sign_header_line(chars);
  ArmourHeader h;
  uint16_t stored = 0, computed = 0;
  if (parse_header_line(chars, h, stored, computed) != HeaderCheck::ok) return;
  if (h.name.size() > kNameField || h.name.find('/') != std::string::npos) std::abort();
  if (!h.name.empty() && (h.name.front() == ' ' || h.name.back() == ' ')) std::abort();
  if (h.length > kMaxLength || stored != computed) std::abort();
  if (h.has_check && chars[kCheckOffset] != kCheckMark) std::abort();
  if (!h.has_check && h.check != krf::WholeCheckValue{}) std::abort();

  uint8_t line[kLineBytes];
  format_header_line(h, line);
  ArmourHeader back;
  if (parse_header_line(line, back, stored, computed) != HeaderCheck::ok) std::abort();
  if (back.name != h.name || back.stamp != h.stamp || back.length != h.length || back.has_check != h.has_check ||
      back.check != h.check)
    std::abort();
}

void check_lines(const uint8_t* data, size_t size) {
  const size_t lines = size / kBytesPerLine + 1;
  std::vector<uint8_t> source(lines * kBytesPerLine, 0);
  std::memcpy(source.data(), data, size);
  std::vector<uint8_t> text(lines * kLineBytes), plain(lines * kLineBytes);
  encode_data_lines(source.data(), lines, text.data());
  encode_data_lines_plain(source.data(), lines, plain.data());
  if (text != plain) std::abort();
  std::vector<uint8_t> back(lines * kBytesPerLine), back_plain(lines * kBytesPerLine);
  for (size_t l = 0; l < lines; ++l) {
    const uint8_t* c = text.data() + l * kLineBytes;
    const uint16_t crc = decode_data_line(c + 4, back.data() + l * kBytesPerLine);
    if (crc != decode_data_line_plain(c + 4, back_plain.data() + l * kBytesPerLine)) std::abort();
    if (crc != parse_hex4(c)) std::abort();
  }
  if (back != back_plain || std::memcmp(back.data(), data, size) != 0) std::abort();
  if (krf::whole_check_of(back.data(), size) != krf::whole_check_of(data, size)) std::abort();
  // The same bytes read from the source's own characters, taken as arbitrary
  // text: both decoders agree on any bytes.
  if (size >= 60) {
    uint8_t a[kBytesPerLine], b[kBytesPerLine];
    if (decode_data_line(data, a) != decode_data_line_plain(data, b) || std::memcmp(a, b, sizeof a) != 0)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  check_header(mode, data, size);
  if (size > kLineChars) check_lines(data + kLineChars, size - kLineChars > 4096 ? 4096 : size - kLineChars);
  return 0;
}
