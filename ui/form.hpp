// Forms: a window of labels with fields edited one at a time by line_edit.
//
// A form screen prints its labels and, after each label a field follows,
// adds the field there (the window cursor is its origin).  Then it loops:
//
//   Form form;                      // ending keys Up, Down, F10 (and Enter)
//   screen_printf(" Directory? ");
//   form.add_field(60, 2, kPathCharacters, dir, form_trim | form_upcase);
//   screen_printf("\n Name? ");
//   form.add_field(12, 2, kNameCharacters, name, form_trim | form_upcase);
//   for (;;) {
//     const KeyCode k = form.edit();          // redraws all, edits the current field
//     const FormStep step = form.step(k);     // Up/Down/Enter move, F10 finishes
//     if (step == FormStep::finish || step == FormStep::cancel) break;
//     if (step == FormStep::other) { ... the screen's own key (added with
//                                        form.add_ending_key) ... }
//   }
//
// Fields edit the caller's buffers in place; a buffer must hold the field's
// width and a NUL.  Post-processing (trim, upper-case) runs after every edit
// that did not end with Esc.
#pragma once
#include <cstdint>

#include "platform/term_keycodes.hpp"

namespace krf {

enum FormPost : uint8_t {
  form_keep = 0,
  form_trim = 1,    // blanks off both ends
  form_upcase = 2,  // a-z to A-Z
};

struct FormField {
  uint8_t row = 0;     // origin in the window's interior
  uint8_t column = 0;
  int width = 1;
  int start_mode = 2;  // 1 cursor on the first character, 2 after the last
  const char* allowed = "";
  char* text = nullptr;
  uint8_t post = form_keep;
};

enum class FormStep : uint8_t {
  next_field,      // Down or Enter: moved on (wrapping to the first field)
  previous_field,  // Up: moved back (wrapping to the last field)
  finish,          // F10, or Enter on the last field when enter_on_last_finishes
  cancel,          // Esc
  other,           // any other ending key: the screen's own action; same field
};

struct Form {
  static constexpr int kMaxFields = 16;
  FormField fields[kMaxFields];
  int count = 0;
  int current = 0;
  // The ending keys handed to line_edit besides Enter and Esc.
  KeyCode ending_keys[5] = {kKeyUp, kKeyDown, kKeyF10, kKeyEnter, kKeyEnter};
  bool enter_on_last_finishes = false;

  // A field at the current window's cursor; returns its index (-1 if full).
  int add_field(int width, int start_mode, const char* allowed, char* text, uint8_t post = form_keep);
  // A field at a given interior position.
  int add_field_at(int row, int column, int width, int start_mode, const char* allowed, char* text,
                   uint8_t post = form_keep);
  // Binds a screen-specific key (Ctrl+K, Ctrl+D ...) in place of a repeated
  // Enter.  False when all five slots are taken.
  bool add_ending_key(KeyCode key);

  // Shows every field's text padded with blanks to its width (cursor hidden).
  void draw() const;
  // draw, then line_edit on the current field; post-processes the text unless
  // the edit ended with Esc.  Returns the key that ended the edit.
  KeyCode edit();
  // What the key means for the form; moves `current` for the moving keys.
  FormStep step(KeyCode key);
};

}  // namespace krf
