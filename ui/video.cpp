/*
 * Holds the screen as an array of cells that the drawing primitives change in memory, marking it
 * changed. video_present later hands the array and the cursor state to the terminal backend and
 * clears the mark. Write position and attribute persist in video_state between calls, so a caller
 * sets them before writing characters; the rectangle functions ignore both.
 */
#include "ui/video.hpp"

#include <algorithm>

#include "platform/clock.hpp"
#include "ui/services.hpp"
#include "ui/window.hpp"

namespace krf {

uint16_t video_memory[kScreenCells];
VideoState video_state;

namespace {

bool screen_changed = true;
uint64_t last_present_ms = 0;
bool presented_once = false;

constexpr int kFrameMs = 16;  // about 60 frames a second

// Clips a rectangle to the screen; false when nothing is left.
bool clip(int& top, int& left, int& bottom, int& right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  right = std::min(right, kScreenColumns - 1);
  return top <= bottom && left <= right;
}

}  // namespace

void video_init() {
  video_state.write_position = 0;
  video_state.attribute = 7;
}

void video_set_position(int row, int column) {
  row = std::clamp(row, 0, kScreenRows - 1);
  column = std::clamp(column, 0, kScreenColumns - 1);
  // Two bytes a cell: row 1, column 2 gives (80 + 2) x 2 = 164.
  video_state.write_position = uint16_t((row * kScreenColumns + column) * 2);
}

void video_set_attribute(uint8_t attribute) { video_state.attribute = attribute; }

void video_put_char(uint8_t character) {
  // After row 24, column 79 (offset 3998) the position is 4000, cell 2000, and further characters
  // are dropped until the position is set again.
  const int cell = video_state.write_position / 2;
  if (cell >= kScreenCells) return;
  video_memory[cell] = make_cell(character, uint8_t(video_state.attribute));
  video_state.write_position = uint16_t(video_state.write_position + 2);
  screen_changed = true;
}

void video_put_string(const char* text) {
  if (!text) return;
  while (*text) video_put_char(uint8_t(*text++));
}

void video_fill(int top, int left, int bottom, int right, uint16_t cell) {
  if (!clip(top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r)
    std::fill_n(video_memory + r * kScreenColumns + left, right - left + 1, cell);
  screen_changed = true;
}

// The buffers are laid out for the rectangle as asked; only its on-screen
// part is copied.
void video_save(int top, int left, int bottom, int right, uint16_t* buf) {
  if (!buf) return;
  // The width comes from the unclipped corners, since it is the row stride in buf. With left -2
  // and right 3 it is 6, and the first on-screen cell goes to index 2 of its row; indices 0 and 1
  // are left unwritten.
  const int width = right - left + 1;
  int t = top, l = left, b = bottom, r = right;
  if (!clip(t, l, b, r)) return;
  for (int row = t; row <= b; ++row)
    std::copy_n(video_memory + row * kScreenColumns + l, r - l + 1, buf + (row - top) * width + (l - left));
}

void video_restore(int top, int left, int bottom, int right, const uint16_t* buf) {
  if (!buf) return;
  const int width = right - left + 1;
  int t = top, l = left, b = bottom, r = right;
  if (!clip(t, l, b, r)) return;
  for (int row = t; row <= b; ++row)
    std::copy_n(buf + (row - top) * width + (l - left), r - l + 1, video_memory + row * kScreenColumns + l);
  screen_changed = true;
}

void video_frame(int top, int left, int bottom, int right, uint8_t attribute, const char* frame) {
  if (!frame) return;
  // Clips cell by cell instead of using clip, because moving a corner inward would draw a side
  // that really lies off the screen.
  auto put = [&](int row, int column, char c) {
    if (row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns)
      video_memory[row * kScreenColumns + column] = make_cell(uint8_t(c), attribute);
  };
  put(top, left, frame[0]);
  for (int c = left + 1; c < right; ++c) put(top, c, frame[4]);
  put(top, right, frame[1]);
  put(bottom, left, frame[2]);
  for (int c = left + 1; c < right; ++c) put(bottom, c, frame[4]);
  put(bottom, right, frame[3]);
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, frame[5]);
    put(r, right, frame[5]);
  }
  screen_changed = true;
}

uint16_t video_cell(int row, int column) {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return 0;
  return video_memory[row * kScreenColumns + column];
}

std::string video_text(int row, int column, int length) {
  std::string out;
  if (row < 0 || row >= kScreenRows) return out;
  // The end is counted from the column as asked: column -2 with length 5 gives the 3 characters in
  // columns 0 to 2.
  for (int c = std::max(column, 0); c < column + length && c < kScreenColumns; ++c)
    out += char(video_memory[row * kScreenColumns + c] & 0xFF);
  return out;
}

void video_touch() { screen_changed = true; }

void video_present(bool force) {
  TermBackend* be = term_backend();
  if (!be) return;
  const uint64_t now = clock_ms();
  if (!force) {
    if (!screen_changed) return;
    // A frame skipped here keeps screen_changed set, so a later call shows it. presented_once lets
    // the first frame through even if the clock reads under 16 ms, when last_present_ms is still
    // 0.
    if (presented_once && now - last_present_ms < kFrameMs) return;
  }
  ScreenImage img;
  img.cells = video_memory;
  img.cursor_row = video_state.cursor_row;
  img.cursor_column = video_state.cursor_column;
  img.cursor_visible = ui_state.cursor_visible != 0;
  img.cursor_start_line = video_state.cursor_start_line;
  img.cursor_end_line = video_state.cursor_end_line;
  be->present(img);
  screen_changed = false;
  presented_once = true;
  last_present_ms = now;
}

void video_reset_presentation() {
  screen_changed = true;
  presented_once = false;
  last_present_ms = 0;
}

}  // namespace krf
