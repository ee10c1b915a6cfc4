// Bech32 (BIP 173, the original checksum constant, not Bech32m) without the
// 90-character limit, as the age format writes its key strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace krf::age {

// The string for human-readable part hrp (printable ASCII, no upper case)
// and data[0..n): lower case, or all upper case with upper.  The checksum
// is always over the lower-case form.  "" if hrp is empty or not printable
// ASCII.  A string that encodes a secret is the caller's to wipe.
std::string bech32_encode(std::string_view hrp, const uint8_t* data, size_t n, bool upper = false);

enum class Bech32Status : uint8_t {
  ok,
  bad_character,  // outside printable ASCII, or a data character outside the set
  mixed_case,
  no_separator,   // no '1', an empty part before it, or fewer than 6 characters after it
  bad_checksum,
  bad_padding,    // the 5-bit groups do not make whole bytes with zero fill
  too_long,       // more data than the caller's room
};

// Decodes text.  hrp gets the human-readable part as written (its case
// kept); data[0..n) the bytes, at most `room` of them.  Every buffer that
// held the data on the way is wiped, so text may hold a secret.
Bech32Status bech32_decode(std::string_view text, std::string& hrp, uint8_t* data, size_t room, size_t& n);

}  // namespace krf::age
