/*
 * Runs a form as a loop of two calls: edit redraws the fields and returns the key that ended the
 * edit, and step turns that key into a move or a result. They share `current`, which step changes
 * and the next edit uses. Fields keep pointers to the caller's texts, so those must outlive the
 * form.
 */
#include "ui/form.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/paths.hpp"
#include "ui/keys.hpp"
#include "ui/line_edit.hpp"
#include "ui/window.hpp"

namespace krf {

// Without a current window the field goes to row 0, column 0.
int Form::add_field(int width, int start_mode, const char* allowed, char* text, uint8_t post) {
  const Window* w = window_layer.current;
  return add_field_at(w ? w->cursor_row : 0, w ? w->cursor_column : 0, width, start_mode, allowed, text, post);
}

int Form::add_field_at(int row, int column, int width, int start_mode, const char* allowed, char* text,
                       uint8_t post) {
  if (count >= kMaxFields) return -1;
  FormField& f = fields[count];
  f.row = uint8_t(std::clamp(row, 0, 255));
  f.column = uint8_t(std::clamp(column, 0, 255));
  f.width = width;
  f.start_mode = start_mode;
  f.allowed = allowed ? allowed : "";
  f.text = text;
  f.post = post;
  return count++;
}

bool Form::add_ending_key(KeyCode key) {
  // Slots holding a repeated Enter are free.
  for (int i = 0; i < 5; ++i) {
    // By default two slots are free, so two keys can be added.
    if (ending_keys[i] == kKeyEnter) {
      ending_keys[i] = key;
      return true;
    }
  }
  return false;
}

void Form::draw() const {
  Window* w = window_layer.current;
  if (!w) return;
  cursor_hide();
  for (int i = 0; i < count; ++i) {
    const FormField& f = fields[i];
    const char* text = f.text ? f.text : "";
    std::string cells(text);
    // A text longer than the width is written whole, not cut.
    if (int(cells.size()) < f.width) cells.append(size_t(f.width - int(cells.size())), ' ');
    window_set_cursor(*w, f.row, f.column);
    screen_write(cells);
  }
}

KeyCode Form::edit() {
  // step turns Esc into cancel, so the caller's loop ends even for a form without fields.
  if (count == 0) return kKeyEsc;
  current = std::clamp(current, 0, count - 1);
  draw();
  FormField& f = fields[current];
  // draw left the cursor behind the last field.
  if (Window* w = window_layer.current) window_set_cursor(*w, f.row, f.column);
  const KeyCode key = line_edit(f.width, f.start_mode, ending_keys, f.allowed, f.text);
  if (key != kKeyEsc && f.text) {
    if (f.post & form_trim) trim_spaces(f.text);
    if (f.post & form_upcase) upcase_ascii(f.text);
  }
  return key;
}

FormStep Form::step(KeyCode key) {
  if (key == kKeyEsc) return FormStep::cancel;
  if (key == kKeyF10) return FormStep::finish;
  if (key == kKeyUp) {
    // The max keeps `current` at 0 when there are no fields.
    current = current > 0 ? current - 1 : std::max(count - 1, 0);
    return FormStep::previous_field;
  }
  if (key == kKeyEnter || key == kKeyDown) {
    if (key == kKeyEnter && enter_on_last_finishes && current >= count - 1) return FormStep::finish;
    current = current + 1 < count ? current + 1 : 0;
    return FormStep::next_field;
  }
  return FormStep::other;
}

}  // namespace krf
