// The video layer: an 80x25 "video memory" of 16-bit cells (CP437 character
// in the low byte, attribute in the high byte) and the primitives that write
// it.  Only video_present hands the memory to the terminal backend.
// Coordinates are 0-based screen rows and columns; anything outside the
// screen is clipped, never written out of bounds.
#pragma once
#include <cstdint>
#include <string>

#include "platform/term_backend.hpp"

namespace krf {

inline constexpr uint16_t make_cell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(attribute << 8 | character);
}

// The screen's cells, row by row.
extern uint16_t video_memory[kScreenCells];

// One global record.  write_position is a byte offset ((row x columns +
// column) x 2) of the next character written.
struct VideoState {
  uint16_t write_position = 0;
  uint16_t attribute = 7;
  // The hardware cursor (display page 0) and the shape it shows now.
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  uint8_t cursor_start_line = 6;
  uint8_t cursor_end_line = 7;
};
extern VideoState video_state;

// Sets up the record: write position 0, attribute 7.
void video_init();

void video_set_position(int row, int column);
void video_set_attribute(uint8_t attribute);
// Writes one cell at the write position in the current attribute and moves on
// (wrapping to the next row; nothing is written past the last cell).
void video_put_char(uint8_t character);
// Writes a NUL-terminated string the same way.
void video_put_string(const char* text);
// Fills the rectangle (inclusive corners) with one cell value.
void video_fill(int top, int left, int bottom, int right, uint16_t cell);
// Copies the rectangle into buf / from buf, row by row.  A null buffer does nothing.
void video_save(int top, int left, int bottom, int right, uint16_t* buf);
void video_restore(int top, int left, int bottom, int right, const uint16_t* buf);
// Draws a frame of six CP437 characters (top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical) in one attribute.
void video_frame(int top, int left, int bottom, int right, uint8_t attribute, const char* frame);

uint16_t video_cell(int row, int column);
// The characters of a stretch of a row, as CP437 bytes (cut at the row's end).
std::string video_text(int row, int column, int length);

// Shows video memory on the terminal.  Without `force` it is paced to about
// 60 frames a second and skipped when nothing changed; the kit forces it
// before every wait, so the user always sees the finished screen.
void video_present(bool force = false);
// Marks the screen changed (the primitives above do this themselves).
void video_touch();
// Forgets what was presented: the next video_present shows everything.
void video_reset_presentation();

}  // namespace krf
