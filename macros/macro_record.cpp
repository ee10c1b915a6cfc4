/*
 * Converts between the macro record in memory and its file image field by field, so neither struct
 * padding nor the machine's byte order reaches the file.
 */
#include "macros/macro_record.hpp"

#include <cstring>

namespace krf {

namespace {

constexpr size_t kOffKey = 4, kOffDescription = 6, kOffCount = 58, kOffKeys = 60;
static_assert(kOffKeys + 2 * kMacroMaxKeys == kMacroRecordSize);

// Low byte first: 0x1234 is stored as 0x34, 0x12, and get16 reverses it.
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

void macro_record_to_bytes(const MacroRecord& r, uint8_t out[kMacroRecordSize]) {
  std::memset(out, 0, kMacroRecordSize);
  std::memcpy(out, r.reserved, 4);
  put16(out + kOffKey, r.key);
  std::memcpy(out + kOffDescription, r.description, kMacroDescriptionField);
  put16(out + kOffCount, r.keystroke_count);
  for (int i = 0; i < kMacroMaxKeys; ++i) put16(out + kOffKeys + 2 * i, r.keystrokes[i]);
}

void macro_record_from_bytes(const uint8_t in[kMacroRecordSize], MacroRecord& r) {
  std::memcpy(r.reserved, in, 4);
  r.key = get16(in + kOffKey);
  std::memcpy(r.description, in + kOffDescription, kMacroDescriptionField);
  // Zeroes the last 2 of the 52 bytes, so even an unterminated description ends.
  std::memset(r.description + kMacroDescriptionMax, 0, kMacroDescriptionField - kMacroDescriptionMax);
  const uint16_t count = get16(in + kOffCount);
  // A stored 1500 becomes 1000, which keeps loops over the count inside the keystroke array.
  r.keystroke_count = count > kMacroMaxKeys ? uint16_t(kMacroMaxKeys) : count;
  for (int i = 0; i < kMacroMaxKeys; ++i) r.keystrokes[i] = get16(in + kOffKeys + 2 * i);
}

}  // namespace krf
