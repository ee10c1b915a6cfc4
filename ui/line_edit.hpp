// The one-field line editor behind every text entry and form, and the small
// pattern forms are built from.
#pragma once
#include <cstdint>

#include "platform/term_keycodes.hpp"

namespace krf {

// Edits text in place at the current window's cursor.  width 1-99 (widened
// to the initial text); start_mode 1 cursor on the first character, 2 after
// the last; ending_keys: five keys that end the edit besides Enter and Esc;
// allowed: characters that may be typed ("" = any).  Returns the key that
// ended the edit.  On Esc the text is unchanged and cancel_flag is set.
KeyCode line_edit(int width, int start_mode, const KeyCode ending_keys[5], const char* allowed, char* text);

}  // namespace krf
