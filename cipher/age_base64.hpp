// Base64 with the standard alphabet (RFC 4648, section 4), in the two forms
// the age format uses:
//   - unpadded and canonical, for the header (stanza arguments and bodies,
//     the MAC): no '=', and the unused low bits of the last character zero;
//   - padded and canonical, for the armor's lines.
// Decoders take nothing else: no whitespace, no line breaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krf::age {

// The 6-bit value of an alphabet character, or -1.
int b64_value(char c);

// Characters of the unpadded encoding of n bytes.
constexpr size_t b64_unpadded_length(size_t n) { return n / 3 * 4 + (n % 3 ? n % 3 + 1 : 0); }

// Appends the unpadded encoding of data[0..n) to out.
void b64_encode(const uint8_t* data, size_t n, std::string& out);
std::string b64_encode(const uint8_t* data, size_t n);

// Decodes canonical unpadded base64, appending to out.  False (out as it
// was) for a character outside the alphabet ('=' included), a length of
// 4k+1, or non-zero unused bits.
bool b64_decode(std::string_view text, std::vector<uint8_t>& out);

// True only when text is the canonical unpadded encoding of exactly n
// bytes, which are then in out[0..n).
bool b64_decode_exact(std::string_view text, uint8_t* out, size_t n);

// Padded base64: a length of 4k; '=' only as the last one or two characters;
// unused bits zero.  Writes the bytes to out (room for text.size() / 4 * 3)
// and their count to n.
bool b64_decode_padded(std::string_view text, uint8_t* out, size_t& n);
void b64_encode_padded(const uint8_t* data, size_t n, std::string& out);

}  // namespace krf::age
