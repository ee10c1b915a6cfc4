// The macro menu (Alt+=) and what it does with the macro file: record a
// macro, write the recording under a macro key, list the file, sort it by
// key, and choose another macro file.
#pragma once

#include "platform/term_keycodes.hpp"

namespace krf {

// The menu loop: R records (and closes the menu), W writes the recording, S
// lists, C sorts, N names another file, E or Esc leaves.
void macro_menu();

// Asks for the macro key and the description.  True when the user chose a
// valid key and confirmed the description with Enter; the current macro's
// key and description are then set.
bool macro_info_form();

// Stores the recording as the current macro under key in the file: over the
// record that has the key (after the overwrite question), or appended.  0 on
// success (also when the user keeps the old macro), nonzero on failure,
// which is reported in a box.
int macro_write(KeyCode key, const char* file_name);

// Lists the file's macros, 19 to a page.
void macro_show(const char* file_name);

// Sorts the file's records by key.  The sort runs on a copy that replaces
// the file when it ends (or is abandoned after a pass), so the file is never
// left half sorted.  0 on success, nonzero on failure (reported on screen).
int macro_sort(const char* file_name);

// Asks for the macro file's name (macro_file_name, trimmed and upper-cased).
void macro_new_file();

}  // namespace krf
