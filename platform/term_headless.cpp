/*
 * Plays a queued script of keys, mouse actions, refused characters and pauses as terminal input,
 * and keeps the last presented frame for inspection. The queue calls append steps; the input calls
 * first apply the leading mouse and refused steps, then look at what remains. Time moves only when
 * a waiting call consumes a pause, and waiting on an empty script throws with a dump of the frame.
 */
#include "platform/term_headless.hpp"

#include <cstdio>

#include "platform/clock.hpp"
#include "platform/term_cp437.hpp"

namespace krf {

HeadlessBackend::HeadlessBackend(bool colour) : colour_(colour), frame_(kScreenCells, 0x0720) {
  cursor_.cells = frame_.data();
  mouse_.present = true;
}

void HeadlessBackend::queue_key(KeyCode key) { script_.push_back({Step::key, key}); }

void HeadlessBackend::queue_keys(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) queue_key(k);
}

void HeadlessBackend::queue_text(std::string_view cp437) {
  // The cast stops sign extension: where char is signed, byte 0xE1 would otherwise become key
  // 0xFFE1 instead of 0x00E1.
  for (char c : cp437) queue_key(uint8_t(c));
}

void HeadlessBackend::queue_bytes(std::string_view terminal_bytes) {
  for (const TermEvent& e : decode_all(terminal_bytes)) {
    switch (e.kind) {
      case TermEventKind::key: queue_key(e.key); break;
      case TermEventKind::mouse_left_release: queue_mouse_release(0); break;
      case TermEventKind::mouse_right_release: queue_mouse_release(1); break;
      case TermEventKind::wheel_up: queue_wheel(-1); break;
      case TermEventKind::wheel_down: queue_wheel(1); break;
      case TermEventKind::refused: script_.push_back({Step::refused}); break;
    }
  }
}

// The mask keeps the value usable as an index into the two release counters.
void HeadlessBackend::queue_mouse_release(int button) { script_.push_back({Step::release, button & 1}); }
void HeadlessBackend::queue_wheel(int direction) { script_.push_back({Step::wheel, direction < 0 ? -1 : 1}); }
void HeadlessBackend::queue_mouse_move(int row, int column) { script_.push_back({Step::move, row, column}); }
void HeadlessBackend::queue_pause_ticks(uint32_t ticks) { script_.push_back({Step::pause, int(ticks)}); }

// Mouse steps and refused characters at the front of the script happen as
// soon as the program looks at its input.
void HeadlessBackend::run_mouse_steps() {
  while (!script_.empty()) {
    const Item& it = script_.front();
    if (it.step == Step::release) {
      if (mouse_.present) ++mouse_.releases[it.a];
    } else if (it.step == Step::wheel) {
      if (mouse_.present) ++(it.a < 0 ? mouse_.wheel_up : mouse_.wheel_down);
    } else if (it.step == Step::move) {
      mouse_.row = it.a;
      mouse_.column = it.b;
    } else if (it.step == Step::refused) {
      ++refused_;
    } else {
      // A key or pause stays queued and holds back everything behind it, so script order is kept.
      return;
    }
    script_.pop_front();
  }
}

void HeadlessBackend::present(const ScreenImage& image) {
  if (image.cells) frame_.assign(image.cells, image.cells + kScreenCells);
  cursor_ = image;
  // The copied image still points at the caller's cells; repoint it at our own copy, which also
  // stands when the image brought none.
  cursor_.cells = frame_.data();
}

bool HeadlessBackend::key_waiting() {
  run_mouse_steps();
  // A pause at the front hides the keys behind it, and polling does not consume it.
  return !script_.empty() && script_.front().step == Step::key;
}

KeyCode HeadlessBackend::key_read() {
  run_mouse_steps();
  // Consecutive pauses are all spent here, whereas wait_input spends one per call.
  while (!script_.empty() && script_.front().step == Step::pause) {
    clock_advance_ticks(uint32_t(script_.front().a));
    script_.pop_front();
    run_mouse_steps();
  }
  if (script_.empty()) fail("the program waits for a key and the script is empty");
  // Only a key can be in front now, since fail never returns.
  KeyCode k = KeyCode(script_.front().a);
  script_.pop_front();
  return k;
}

bool HeadlessBackend::wait_input(uint32_t) {
  run_mouse_steps();
  if (script_.empty()) fail("the program waits for input and the script is empty");
  if (script_.front().step == Step::pause) {
    clock_advance_ticks(uint32_t(script_.front().a));
    script_.pop_front();
    run_mouse_steps();
  }
  // True is also returned when only a pause passed, so a key need not be ready.
  return true;
}

int HeadlessBackend::take_refused() {
  run_mouse_steps();
  int n = refused_;
  refused_ = 0;
  return n;
}

std::string HeadlessBackend::frame_row(int row) const {
  std::string cp;
  if (row < 0 || row >= kScreenRows) return cp;
  // The low byte is the character and the attribute is dropped; row 2 starts at cell 160.
  for (int c = 0; c < kScreenColumns; ++c) cp += char(frame_[row * kScreenColumns + c] & 0xFF);
  return cp437_to_utf8(cp);
}

std::string HeadlessBackend::dump() const {
  std::string out;
  char num[8];
  for (int r = 0; r < kScreenRows; ++r) {
    std::snprintf(num, sizeof num, "%2d |", r);
    out += num;
    out += frame_row(r);
    out += "|\n";
  }
  return out;
}

void HeadlessBackend::fail(const char* what) const {
  throw HeadlessScriptEmpty(std::string(what) + "; the screen:\n" + dump());
}

}  // namespace krf
