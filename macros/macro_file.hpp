// Reading the macro file: finding the record stored under a macro key.
#pragma once

#include "platform/term_keycodes.hpp"

namespace krf {

// 1 if the macro file holds a record for key; it is then
// macro_state.current_macro.  While it reads, a small "Reading Macros" box
// shows; a file that cannot be opened or read is reported in a box and
// gives 0.  Records cut short at the end are skipped.
int macro_find(KeyCode key, const char* file_name);

}  // namespace krf
