/*
 * Edits one field of text on a private copy and gives it back to the caller only when the edit
 * ends with a key other than Esc. Each pass of the loop redraws the whole field at the window
 * cursor found on entry, waits for a key and changes the copy. The saved UI state is put back on
 * return, after the last redraw.
 */
#include "ui/line_edit.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/secret_memory.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/services.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

constexpr int kFieldMax = 99;
constexpr char kPad = '\x16';

// Writes text and then `pad` up to width on the screen at the field's origin.
void draw_field(int origin_row, int origin_column, const char* text, int length, int width, char pad) {
  Window* w = window_layer.current;
  if (!w) return;
  window_set_cursor(*w, origin_row, origin_column);
  std::string cells(text, size_t(length));
  // The test also keeps the unsigned count from wrapping when the text is longer than the field.
  if (width > length) cells.append(size_t(width - length), pad);
  screen_write(cells);
}

bool is_ending(KeyCode k, const KeyCode ending_keys[5]) {
  if (!ending_keys) return false;
  // Reads up to five entries, so a shorter list must be filled out by the caller.
  for (int i = 0; i < 5; ++i)
    if (ending_keys[i] == k) return true;
  return false;
}

}  // namespace

KeyCode line_edit(int width, int start_mode, const KeyCode ending_keys[5], const char* allowed, char* text) {
  ScopedUiState saved;
  cursor_underline();
  cursor_hide();
  if (!allowed) allowed = "";

  // The field may be a key: edited in secret pages, wiped when done.
  SecretBytes held(kFieldMax + 1);
  char* work = held.chars();
  if (text) std::strncpy(work, text, kFieldMax);
  int length = int(std::strlen(work));
  // Initial text wider than the field widens it: width 5 with 8 characters gives 8. The caller's
  // buffer must hold this final width and a NUL.
  width = std::clamp(std::max(width, length), 1, kFieldMax);
  int position = start_mode == 1 ? 0 : length;
  bool insert = false;

  Window* window = window_layer.current;
  const int origin_row = window ? window->cursor_row : 0;
  const int origin_column = window ? window->cursor_column : 0;

  KeyCode key = 0;
  for (;;) {
    cursor_hide();
    draw_field(origin_row, origin_column, work, length, width, kPad);
    // Drawing moves the window's cursor, so it is set back to the edit position.
    if (window) window_set_cursor(*window, origin_row, origin_column + position);
    cursor_show();
    // A tick with the cursor on the field before each key, but not while
    // typed-ahead or pasted keys wait: those are taken at once.
    if (!key_available()) delay_ticks(1);
    key = get_key();

    if (key == kKeyRight) {
      if (position < length) ++position;
    } else if (key == kKeyLeft) {
      if (position > 0) --position;
    } else if (key == kKeyHome) {
      position = 0;
    } else if (key == kKeyEnd) {
      position = length;
    } else if (key == kKeyBackspace) {
      if (position > 0) {
        // The count includes the NUL: in "abcd" at position 2, three bytes move and leave "acd".
        std::memmove(work + position - 1, work + position, size_t(length - position + 1));
        --position;
        --length;
      }
    } else if (key == kKeyDel) {
      if (position < length) {
        std::memmove(work + position, work + position + 1, size_t(length - position));
        --length;
      }
    } else if (key == kKeyIns) {
      insert = !insert;
      insert ? cursor_block() : cursor_underline();
    } else if (key == kKeyCtrlEnd) {
      length = position;
      work[length] = 0;
    } else if (key == kKeyCtrlHome) {
      length = position = 0;
      work[0] = 0;
    } else if (key == kKeyEnter || key == kKeyEsc || is_ending(key, ending_keys)) {
      // Tested after the editing keys, so an ending key that is also one of those edits instead.
      break;
    } else {
      // Key 0 must be refused before strchr, which would match it to the list's terminator.
      const bool refused = key == 0 || key >= 256 || key == kKeyTab || key == 0x000A || key == kKeyCtrlK ||
                           (*allowed && !std::strchr(allowed, char(key)));
      if (refused) {
        beep();
        continue;
      }
      const char c = char(key);
      if (insert) {
        // In a full field the character is dropped without a beep.
        if (length < width) {
          std::memmove(work + position + 1, work + position, size_t(length - position + 1));
          work[position++] = c;
          ++length;
        }
      } else if (position < length) {
        work[position++] = c;
      } else if (length < width) {
        work[position++] = c;
        // Position equals length here, so both advance together and the NUL follows the new
        // character.
        work[++length] = 0;
      }
    }
  }

  cursor_hide();
  if (key == kKeyEsc)
    cancel_flag = 1;
  else if (text)
    std::memcpy(text, work, size_t(length) + 1);
  const char* shown = text ? text : "";
  // After Esc this shows the caller's unchanged text again, with blanks replacing the padding.
  draw_field(origin_row, origin_column, shown, std::min(int(std::strlen(shown)), kFieldMax), width, ' ');
  return key;
}

}  // namespace krf
