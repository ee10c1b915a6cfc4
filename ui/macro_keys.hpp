// The keys a macro can be bound to, with their names.
#pragma once

#include "platform/term_keycodes.hpp"

namespace krf {

// The 102 keys a macro can be bound to, with their display names, in the
// order the macro file's listing and the information form use.
struct MacroKeyName {
  KeyCode key;
  const char* name;
};
inline constexpr int kMacroKeyCount = 102;
extern const MacroKeyName macro_key_names[kMacroKeyCount];

// The row of macro_key_names for key, or null.
const MacroKeyName* macro_key_lookup(KeyCode key);

}  // namespace krf
