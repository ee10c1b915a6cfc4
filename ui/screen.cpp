/*
 * Pairs terminal changes with the video layer: the last frame is forced out before the terminal is
 * released, and the presentation record is cleared once it is taken.
 */
#include "ui/screen.hpp"

#include <algorithm>

#include "platform/term_ncurses.hpp"
#include "ui/keys.hpp"
#include "ui/services.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

bool screen_open(std::string* error) {
  if (!term_ncurses_open(error)) return false;
  video_reset_presentation();
  return true;
}

void screen_close() {
  video_present(true);
  term_ncurses_close();
}

void screen_suspend() {
  TermBackend* be = term_backend();
  if (!be) return;
  video_present(true);
  be->suspend();
}

void screen_resume() {
  TermBackend* be = term_backend();
  if (!be) return;
  be->resume();
  video_reset_presentation();
  video_present(true);
}

void ui_reset_all() {
  video_state = VideoState{};
  std::fill_n(video_memory, kScreenCells, make_cell(' ', 7));
  // Window records still marked open are dropped from the list, so their destructors later hide
  // and close nothing.
  window_layer = WindowLayerState{};
  ui_state = UiState{};
  input_state = InputState{};
  cancel_flag = 0;
  video_reset_presentation();
}

}  // namespace krf
