/*
 * Puts the screen kit into a known state around each test and reads results back from video
 * memory. SetUp resets the kit before it installs the terminal, and the readers split each cell
 * into character and attribute.
 */
#include "tests/support/screen_test.hpp"

#include "config/config_record.hpp"
#include "config/operation_state.hpp"
#include "macros/macro_file.hpp"
#include "platform/clock.hpp"
#include "platform/term_cp437.hpp"
#include "ui/screen.hpp"
#include "ui/video.hpp"

namespace krf {

KeyHooks program_key_hooks() {
  KeyHooks h;
  h.find_macro = &macro_find;
  h.screen_blanked = &clear_kept_key;
  return h;
}

void ScreenTest::SetUp() {
  ui_reset_all();
  use_config(builtin_config(true));
  config_edit = config;
  // 360000 is one hour in hundredths of a second, so twelve of them make noon.
  clock_set_virtual(0x10000, 12 * 360000);
  term_set_backend(&term);
}

void ScreenTest::TearDown() {
  // The backend is a member of the fixture, so its pointer is withdrawn before the fixture is
  // destroyed.
  term_set_backend(nullptr);
  clock_set_real();
}

std::string ScreenTest::text(int row, int column, int length) const {
  return cp437_to_utf8(video_text(row, column, length));
}

// The low byte is the character and the high byte the attribute: 0x1341 is 'A' in 0x13.
uint8_t ScreenTest::ch(int row, int column) const { return uint8_t(video_cell(row, column) & 0xFF); }
uint8_t ScreenTest::attr(int row, int column) const { return uint8_t(video_cell(row, column) >> 8); }

std::vector<uint16_t> ScreenTest::cells() const { return {video_memory, video_memory + kScreenCells}; }

std::string ScreenTest::dump() const {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) out += std::to_string(r) + "|" + row(r) + "|\n";
  return out;
}

}  // namespace krf
