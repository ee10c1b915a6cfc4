// Screen tests of krf's own screens: the headless screen with the key layer,
// the operation record and the configuration state reset, a temporary host
// directory as drive C: (and the current directory), and Ctrl+X bound to a
// snapshot of the screen, so a test can look at a screen while it waits
// (queue Ctrl+X where the look should happen).  F1 opens the real viewer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/config_file.hpp"
#include "config/operation_state.hpp"
#include "help/help_index.hpp"
#include "help/viewer.hpp"
#include "ui/key_input.hpp"
#include "platform/dos_drives.hpp"
#include "platform/term_cp437.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_drive.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

class KrfScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    drive.map();
    key_input_reset_all();
    operation_state_reset();
    reset_config_state();
    reset_help_state();
    std::snprintf(config_dir, sizeof config_dir, "C:\\");
    shots().clear();
    KeyHooks h = program_key_hooks();
    h.show_help = &show_help;
    h.dos_shell = &take_shot;
    key_set_hooks(h);
  }
  void TearDown() override {
    key_input_reset_all();
    ScreenTest::TearDown();
  }

  // Keys in order; a key equal to the one before it gets a pause in
  // between, so the key layer does not take the pair for a held key.
  void keys(std::initializer_list<KeyCode> list) {
    KeyCode last = 0;
    for (KeyCode k : list) {
      if (k == last) term.queue_pause_ticks(1);
      term.queue_key(k);
      last = k;
    }
  }
  void look() { term.queue_key(kKeyCtrlX); }

  // ---- files in the temporary drive ----
  std::string host(const std::string& rel) const { return drive.host(rel); }
  void write_file(const std::string& rel, const std::string& bytes) const { drive.write(rel, bytes); }
  std::string read_file(const std::string& rel) const { return drive.read(rel); }
  std::vector<std::string> dir_names() const {
    const auto names = drive.names();
    return {names.begin(), names.end()};
  }
  static std::string image_of(const ConfigRecord& r) {
    uint8_t img[kConfigRecordSize];
    config_to_bytes(r, img);
    return {reinterpret_cast<const char*>(img), sizeof img};
  }

  // ---- snapshots ----
  struct Shot {
    std::vector<uint16_t> cells;
    HelpContext help;
  };
  static std::vector<Shot>& shots() {
    static std::vector<Shot> s;
    return s;
  }
  static void take_shot() { shots().push_back({{video_memory, video_memory + kScreenCells}, ui_state.help}); }
  static std::string shot_text(size_t n, int row, int column, int length) {
    if (n >= shots().size()) return "<no snapshot " + std::to_string(n) + ">";
    std::string cp;
    for (int c = column; c < column + length && c < kScreenColumns; ++c)
      cp += char(shots()[n].cells[size_t(row * kScreenColumns + c)] & 0xFF);
    return cp437_to_utf8(cp);
  }
  static std::string shot_row(size_t n, int row) { return shot_text(n, row, 0, 80); }
  static uint8_t shot_attr(size_t n, int row, int column) {
    return n < shots().size() ? uint8_t(shots()[n].cells[size_t(row * kScreenColumns + column)] >> 8) : 0;
  }
  static std::string shot_dump(size_t n) {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) out += shot_row(n, r) + "\n";
    return out;
  }

  test::TempDrive drive{"krf_shell"};
  const std::string& root = drive.root();
};

}  // namespace krf
