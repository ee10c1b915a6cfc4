/*
 * Encodes bytes as Bech32 text and decodes it, regrouping between 8-bit bytes and 5-bit
 * characters. Both directions start the checksum with polymod_hrp and run the data through
 * polymod_step; the encoder then feeds six zeros to derive the checksum, while the decoder feeds
 * the received one and expects to end at 1. The decoder writes no data byte until characters,
 * case, separator, checksum and room have passed.
 */
#include "cipher/age_bech32.hpp"

#include <vector>

#include "common/posix_file.hpp"  // ascii_upper
#include "common/secure_clear.hpp"

namespace krf::age {

namespace {

constexpr char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr size_t kChecksumLength = 6;

uint32_t polymod_step(uint32_t chk, uint8_t v) {
  static constexpr uint32_t kGen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
  // The state has 30 bits; the five shifted out at the top choose which constants are folded back
  // in.
  const uint32_t top = chk >> 25;
  chk = ((chk & 0x1ffffff) << 5) ^ v;
  for (int i = 0; i < 5; ++i)
    if ((top >> i) & 1) chk ^= kGen[i];
  return chk;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The checksum state after the expanded human-readable part (lower case).
uint32_t polymod_hrp(std::string_view hrp) {
  uint32_t chk = 1;
  // Lowering matters here: 'a' >> 5 is 3 but 'A' >> 5 is 2, so the two cases would give different
  // checksums.
  for (char c : hrp) chk = polymod_step(chk, uint8_t(lower(c)) >> 5);
  chk = polymod_step(chk, 0);
  for (char c : hrp) chk = polymod_step(chk, uint8_t(lower(c)) & 31);
  return chk;
}

int charset_value(char c) {
  c = lower(c);
  for (int i = 0; i < 32; ++i)
    if (kCharset[i] == c) return i;
  return -1;
}

// The 5-bit groups of data[0..n), zero-filled at the end.
void to_groups(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < n; ++i) {
    acc = (acc << 8) | data[i];
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out.push_back(uint8_t((acc >> bits) & 31));
    }
  }
  // The byte 0xFF gives 31, then its last three bits padded to 11100, which is 28.
  if (bits) out.push_back(uint8_t((acc << (5 - bits)) & 31));
}

}  // namespace

std::string bech32_encode(std::string_view hrp, const uint8_t* data, size_t n, bool upper) {
  if (hrp.empty()) return {};
  for (char c : hrp)
    if (c < 33 || c > 126 || (c >= 'A' && c <= 'Z')) return {};
  std::vector<uint8_t> groups;
  // The exact count, so the vector never reallocates and leaves behind a copy that the wipe below
  // would miss.
  groups.reserve((n * 8 + 4) / 5);
  to_groups(data, n, groups);
  uint32_t chk = polymod_hrp(hrp);
  for (uint8_t g : groups) chk = polymod_step(chk, g);
  for (size_t i = 0; i < kChecksumLength; ++i) chk = polymod_step(chk, 0);
  // Makes the decoder's run over the finished string end at 1.
  chk ^= 1;

  std::string s;
  s.reserve(hrp.size() + 1 + groups.size() + kChecksumLength);
  s.append(hrp);
  s.push_back('1');
  for (uint8_t g : groups) s.push_back(kCharset[g]);
  for (size_t i = 0; i < kChecksumLength; ++i) s.push_back(kCharset[(chk >> (5 * (kChecksumLength - 1 - i))) & 31]);
  if (upper)
    for (char& c : s) c = ascii_upper(c);
  secure_clear(groups.data(), groups.size());
  return s;
}

Bech32Status bech32_decode(std::string_view text, std::string& hrp, uint8_t* data, size_t room, size_t& n) {
  n = 0;
  hrp.clear();
  bool has_lower = false, has_upper = false;
  for (char c : text) {
    if (c < 33 || c > 126) return Bech32Status::bad_character;
    has_lower |= c >= 'a' && c <= 'z';
    has_upper |= c >= 'A' && c <= 'Z';
  }
  if (has_lower && has_upper) return Bech32Status::mixed_case;
  // The last '1' is the separator: the human-readable part may contain one, the data set does not.
  const size_t sep = text.rfind('1');
  if (sep == std::string_view::npos || sep == 0 || text.size() - sep - 1 < kChecksumLength)
    return Bech32Status::no_separator;

  const std::string_view part = text.substr(sep + 1);
  uint32_t chk = polymod_hrp(text.substr(0, sep));
  for (char c : part) {
    const int v = charset_value(c);
    if (v < 0) return Bech32Status::bad_character;
    chk = polymod_step(chk, uint8_t(v));
  }
  if (chk != 1) return Bech32Status::bad_checksum;

  // The groups back to bytes: fewer than 5 spare bits, all zero.
  const size_t groups = part.size() - kChecksumLength;
  // 52 groups are 260 bits: 32 bytes and 4 spare bits.
  if (groups * 5 / 8 > room) return Bech32Status::too_long;
  uint32_t acc = 0;
  int bits = 0;
  Bech32Status status = Bech32Status::ok;
  for (size_t i = 0; i < groups; ++i) {
    // At most 7 bits wait from before, so with 5 more, 12 are enough.
    acc = ((acc << 5) | uint32_t(charset_value(part[i]))) & 0xfff;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      data[n++] = uint8_t(acc >> bits);
    }
  }
  // Five or more bits left over mean a superfluous character; fewer must be zero fill.
  if (bits >= 5 || (acc & ((1u << bits) - 1))) status = Bech32Status::bad_padding;
  if (status != Bech32Status::ok) {
    secure_clear(data, n);
    n = 0;
    return status;
  }
  hrp.assign(text.substr(0, sep));
  return Bech32Status::ok;
}

}  // namespace krf::age
