// Screen tests of the key input, the boxes and the editor: the ScreenTest
// fixture with the key layer and the operation record reset, and F1 bound
// to a snapshot of the screen, so a test can look at a box while it is up
// (queue F1 where the look should happen).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/operation_state.hpp"
#include "ui/key_input.hpp"
#include "platform/term_cp437.hpp"
#include "tests/support/screen_test.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

class DialogTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    key_input_reset_all();
    operation_state_reset();
    shots().clear();
    KeyHooks h = program_key_hooks();
    h.show_help = &take_shot;
    key_set_hooks(h);
  }
  void TearDown() override {
    key_input_reset_all();
    ScreenTest::TearDown();
  }

  struct Shot {
    std::vector<uint16_t> cells;
    uint16_t cursor_start_line = 0;
    uint16_t cursor_visible = 0;
    HelpContext help;
  };
  static std::vector<Shot>& shots() {
    static std::vector<Shot> s;
    return s;
  }
  static void take_shot() {
    shots().push_back({{video_memory, video_memory + kScreenCells}, ui_state.cursor_start_line,
                       ui_state.cursor_visible, ui_state.help});
  }
  // Text of the n-th snapshot (UTF-8), as text() reads the live screen.
  static std::string shot_text(size_t n, int row, int column, int length) {
    std::string cp;
    if (n >= shots().size()) return "<no snapshot>";
    for (int c = column; c < column + length && c < kScreenColumns; ++c)
      cp += char(shots()[n].cells[size_t(row * kScreenColumns + c)] & 0xFF);
    return cp437_to_utf8(cp);
  }
  static uint8_t shot_attr(size_t n, int row, int column) {
    return uint8_t(shots()[n].cells[size_t(row * kScreenColumns + column)] >> 8);
  }

  // Something on the screen for the boxes to cover and give back.
  static void fill_background() {
    for (int i = 0; i < kScreenCells; ++i) video_memory[i] = make_cell(uint8_t('a' + i % 26), uint8_t(0x07 + i % 3));
  }
};

}  // namespace krf
