/*
 * Merges keyboard and mouse into one stream of key codes, and holds the cursor, tick-wait and beep
 * primitives. A peek that finds a mouse key parks it in input_state.pending_key, and the next read
 * or peek looks there first, so no mouse event is lost between the two. Keyboard keys stay in the
 * terminal backend until read. Cursor calls only change shared state and mark the video; waits and
 * reads present it.
 */
#include "ui/keys.hpp"

#include "ui/look.hpp"
#include "platform/clock.hpp"
#include "platform/term_backend.hpp"
#include "ui/services.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

InputState input_state;

namespace {

// Characters the code page lacks were typed: each gets the beep.
void answer_refused(TermBackend* be) {
  for (int n = be->take_refused(); n > 0; --n) beep();
}

// Without keep, ui_state still holds the previous shape, so a temporary shape does not replace the
// remembered one.
void set_shape(int start, int end, bool keep) {
  video_state.cursor_start_line = uint8_t(start);
  video_state.cursor_end_line = uint8_t(end);
  if (keep) {
    ui_state.cursor_start_line = uint16_t(start);
    ui_state.cursor_end_line = uint16_t(end);
  }
  video_touch();
}

}  // namespace

KeyCode key_read_raw() {
  if (KeyCode k = input_state.pending_key) {
    input_state.pending_key = 0;
    return k;
  }
  if (KeyCode k = mouse_poll()) return k;
  TermBackend* be = term_backend();
  // With no backend Esc comes back at once, so a caller waiting for an answer ends instead of
  // hanging.
  if (!be) return kKeyEsc;
  for (;;) {
    video_present(true);
    const bool waiting = be->key_waiting();
    // Asked after key_waiting, which takes in the terminal's input. The result is stored first
    // because the beeps wait a tick each.
    answer_refused(be);
    if (waiting) return be->key_read();
    // Mouse actions end the wait as well: a click is as good as a key.
    if (KeyCode k = mouse_poll()) return k;
    be->wait_input(1000);
  }
}

KeyCode key_peek_raw() {
  if (input_state.pending_key) return input_state.pending_key;
  if (KeyCode k = mouse_poll()) {
    input_state.pending_key = k;
    return k;
  }
  TermBackend* be = term_backend();
  if (!be) return 0;
  video_present();
  // A keyboard key is reported as 1, not as its code, so callers may test this result only for
  // nonzero.
  const bool waiting = be->key_waiting();
  answer_refused(be);
  return waiting ? 1 : 0;
}

void key_flush() {
  while (key_peek_raw()) key_read_raw();
}

KeyCode key_wait_raw(uint16_t ticks) {
  if (KeyCode k = key_peek_raw()) return k;
  TermBackend* be = term_backend();
  if (!be) return 0;
  // Presented before sleeping, so the user sees the current screen. 36 ticks become 36 * 55 + 1 =
  // 1981 ms; 0 ticks still wait 1 ms.
  video_present(true);
  // 1193180/65536 ticks a second: about 55 ms each.
  be->wait_input(uint32_t(ticks) * 55 + 1);
  return key_peek_raw();
}

int mouse_init() {
  TermBackend* be = term_backend();
  // Cleared first, so that after a failure mouse_poll stays silent.
  input_state.mouse_present = 0;
  if (!be || !be->mouse().present) return 0;
  MouseDevice& m = be->mouse();
  m.row = kMouseRestRow;
  m.column = kMouseRestColumn;
  m.releases[0] = m.releases[1] = 0;
  m.wheel_up = m.wheel_down = 0;
  input_state.mouse_present = 1;
  return 1;
}

KeyCode mouse_poll() {
  if (!input_state.mouse_present) return 0;
  TermBackend* be = term_backend();
  if (!be) return 0;
  be->key_waiting();  // takes in what the terminal sent, mouse reports included
  MouseDevice& m = be->mouse();
  // Releases are cleared whole, so several clicks between two polls give one key; wheel steps are
  // counted down and give one key each.
  if (m.releases[0]) {
    m.releases[0] = 0;
    return kKeyEnter;
  }
  if (m.releases[1]) {
    m.releases[1] = 0;
    return kKeyEsc;
  }
  if (m.wheel_up) {
    --m.wheel_up;
    return kKeyUp;
  }
  if (m.wheel_down) {
    --m.wheel_down;
    return kKeyDown;
  }
  const int v = input_state.mouse_vertical, h = input_state.mouse_horizontal;
  // With v = 2 and rest row 6, row 3 gives Up but row 4 does not. Only the row is put back, so a
  // diagonal move gives its column key on the next poll.
  if (m.row < kMouseRestRow - v) {
    m.row = kMouseRestRow;
    return kKeyUp;
  }
  if (m.row > kMouseRestRow + v) {
    m.row = kMouseRestRow;
    return kKeyDown;
  }
  if (m.column < kMouseRestColumn - h) {
    m.column = kMouseRestColumn;
    return kKeyLeft;
  }
  if (m.column > kMouseRestColumn + h) {
    m.column = kMouseRestColumn;
    return kKeyRight;
  }
  return 0;
}

void mouse_set_sensitivity(uint16_t vertical, uint16_t horizontal) {
  input_state.mouse_vertical = vertical;
  input_state.mouse_horizontal = horizontal;
}

void cursor_show() {
  ui_state.cursor_visible = 1;
  video_touch();
}

void cursor_hide() {
  ui_state.cursor_visible = 0;
  video_touch();
}

void cursor_block() { is_colour_mode() ? set_shape(0, 7, true) : set_shape(0, 13, true); }
void cursor_underline() { is_colour_mode() ? set_shape(6, 7, true) : set_shape(12, 13, true); }
void cursor_half() { is_colour_mode() ? set_shape(4, 7, false) : set_shape(7, 13, false); }

void delay_ticks(uint16_t n) {
  video_present(true);
  // Differences are taken in 16 bits: from start 65535 to a count of 1 is 2 ticks, which ends a
  // delay of 1.
  const uint16_t start = uint16_t(clock_ticks());
  while (uint16_t(uint16_t(clock_ticks()) - start) <= n) clock_wait_tick();
}

void beep() {
  if (ui_look.sound != 'Y') return;
  if (TermBackend* be = term_backend()) be->bell();
  delay_ticks(1);
}

}  // namespace krf
