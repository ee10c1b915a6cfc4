/*
 * Answers simple machine queries from the backend and host, and keeps the cursor position in
 * video_state, from which the next video_present sends it to the terminal.
 */
#include "ui/services.hpp"

#include <algorithm>

#include "platform/host_memory.hpp"
#include "platform/term_backend.hpp"
#include "ui/video.hpp"

namespace krf {

uint16_t cancel_flag = 0;

bool is_colour_mode() {
  TermBackend* be = term_backend();
  return be ? be->has_colour() : true;
}

// The limit is applied in 64 bits, so the int cast cannot overflow.
int free_memory_kb() { return int(std::min<uint64_t>(host_available_memory_kb(), 32767)); }

void cursor_set_position(int row, int column) {
  video_state.cursor_row = uint8_t(std::clamp(row, 0, kScreenRows - 1));
  video_state.cursor_column = uint8_t(std::clamp(column, 0, kScreenColumns - 1));
  video_touch();
}

void cursor_get_position(int& row, int& column) {
  row = video_state.cursor_row;
  column = video_state.cursor_column;
}

}  // namespace krf
