// The macro file's record and the table of keys a macro can be bound to.
//
// The macro file is a plain sequence of 2060-byte records, no header,
// little-endian:
//   0  4     reserved, zero
//   4  2     macro key (a KeyCode of macro_key_names)
//   6  52    description, NUL-terminated, at most 50 characters
//   58 2     keystroke count, 0..1000
//   60 2000  1000 KeyCode slots; the first `count` are the macro
// The same layout is kept in memory as the current macro (MacroRecord).  Records are read
// and written byte by byte, never as a struct image.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/term_keycodes.hpp"
#include "ui/key_input.hpp"
#include "ui/macro_keys.hpp"

namespace krf {

inline constexpr size_t kMacroRecordSize = 2060;

// Record <-> file image.  Reading clamps a keystroke count over 1000 to
// 1000 and ends the description after 50 characters at the latest.
void macro_record_to_bytes(const MacroRecord& r, uint8_t out[kMacroRecordSize]);
void macro_record_from_bytes(const uint8_t in[kMacroRecordSize], MacroRecord& r);

// The key a macro is stored under, as read from a record's image.
inline KeyCode macro_record_key(const uint8_t in[kMacroRecordSize]) { return KeyCode(in[4] | in[5] << 8); }

}  // namespace krf
