/*
 * Runs the two dialogs that ask where a file is, editing the program's mask, directory and name
 * buffers in place. Each one opens the shared window, prints its text and adds its fields in
 * screen order, then alternates form.edit and form.step until the form finishes or is cancelled.
 * The window is closed before the last key is returned, and that key is how the caller tells a
 * cancel from an accepted form.
 */
#include "files/file_dialogs.hpp"

#include <cstring>
#include <string>

#include "config/config_file.hpp"
#include "config/config_record.hpp"
#include "config/operation_state.hpp"
#include "platform/dos_names.hpp"
#include "ui/form.hpp"
#include "ui/keys.hpp"
#include "ui/message_box.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

// The two dialogs share the window: rows 6-19 across the screen.
void open_dialog_window(Window& w, const char* title) {
  window_open(w, 6, 0, 19, 79, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(w, title);
  window_show(w);
}

void close_dialog_window(Window& w) {
  window_hide(w);
  window_close(w);
}

// Adds a field at the cursor and moves the cursor past it, so that text
// printed next on the same line follows the field.
int add_field_here(Form& form, int width, const char* allowed, char* text) {
  // The index returned is the field's number in the form, usable as form.current.
  const int index = form.add_field(width, 2, allowed, text, form_trim | form_upcase);
  if (Window* w = window_layer.current) window_set_cursor(*w, w->cursor_row, w->cursor_column + width);
  return index;
}

}  // namespace

// A mode other than 'D' or 'S' gets the encrypt buffers and title.
KeyCode ask_file_location(char mode) {
  char* mask = encrypt_mask;
  char* dir = operation_state.encrypt_source_dir;
  const char* title = "\x10 Where is the file to encrypt? \x11";
  if (mode == 'D') {
    mask = decrypt_mask;
    dir = operation_state.decrypt_source_dir;
    title = "\x10 Where is the file to decrypt? \x11";
  } else if (mode == 'S') {
    mask = statistics_mask;
    dir = statistics_dir;
    title = "\x10 Where is the file for statistics? \x11";
  }

  ScopedUiState saved_ui;
  cursor_hide();
  help_context_set(2, kHelpFileLocation);
  Window w;
  open_dialog_window(w, title);

  Form form;
  form.enter_on_last_finishes = true;
  screen_write(" Where is the file located?  Specify the mask and path:\n");
  screen_write("\n   Mask --> ");
  const int mask_field = form.add_field(12, 2, kMaskCharacters, mask, form_trim | form_upcase);
  // The field is 12 wide, so 14 columns from its start leaves two blanks before the hint.
  window_set_cursor(w, form.fields[mask_field].row, form.fields[mask_field].column + 14);
  screen_write("(Use F1 for help!  If in doubt, use a *.* mask!)\n");
  screen_write("\n   Path --> ");
  // 60 characters is also the longest directory browse_directory accepts.
  add_field_here(form, 60, kPathCharacters, dir);
  screen_write("\n");
  screen_write("\n Directions:  Use the keypad up and down arrows to move the cursor over the");
  screen_write("\n              desired item.  Press enter, up arrow, or down arrow to accept");
  screen_write("\n              the changes.  Press Enter on the path name when done editing.");
  screen_write("\n              * Press F10 to immediately finish and accept all defaults. *");

  // Fields count from 0 in the order added, so the mask is 0 and the path 1.
  form.current = 1;  // the directory first
  KeyCode key = 0;
  for (;;) {
    key = form.edit();
    // Done after every edit and before the step, so the mask is not left empty whichever key ends
    // the dialog, Esc included.
    if (!mask[0]) std::strcpy(mask, "*.*");
    const FormStep step = form.step(key);
    if (step == FormStep::finish || step == FormStep::cancel) break;
  }
  close_dialog_window(w);
  return key;
}

KeyCode ask_statistics_file() {
  ScopedUiState saved_ui;
  cursor_hide();
  help_context_set(1, &kHelpStatisticsFile);
  Window w;
  open_dialog_window(w, "\x10 What file would you like to use? \x11");

  Form form;
  form.enter_on_last_finishes = true;
  screen_write(" Where is the file located?  Specify the path:");
  screen_write("\n   --> ");
  add_field_here(form, 60, kPathCharacters, statistics_dir);
  screen_write("\n");
  screen_write("\n What file would you like the statistics on?");
  screen_write("\n   --> ");
  const int name_field = add_field_here(form, 12, kNameCharacters, statistics_name);
  screen_write("\n");
  screen_write("\n Directions:  Use the keypad up and down arrows to move the cursor over the");
  screen_write("\n              desired item.  Press enter, up arrow, or down arrow to accept");
  screen_write("\n              the changes.  Press Enter on statistics file name when done.");
  screen_write("\n              * Press F10 to immediately finish and accept all defaults. *");

  // Starts on the name, the last field, so a single Enter there can finish when the directory is
  // already right.
  form.current = name_field;
  KeyCode key = 0;
  for (;;) {
    key = form.edit();
    const FormStep step = form.step(key);
    // A cancel leaves before the name check, so Esc works even with an unusable name.
    if (step == FormStep::cancel) break;
    if (step == FormStep::finish) {
      if (check_file_name(statistics_name)) break;
      // A refused name keeps the dialog open and puts the user back on the name field.
      form.current = name_field;
    }
  }
  close_dialog_window(w);
  return key;
}

}  // namespace krf
