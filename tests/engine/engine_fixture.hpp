// Engine screen tests: the dialog fixture with a temporary directory mapped
// as drive C:, a kept key, measured rates already in place, and F1 bound to a
// look at both the screen and the directory (queue F1 where the look should
// happen, for example while a box is up in the middle of a run).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/io_faults.hpp"
#include "engine/engine.hpp"
#include "engine/engine_tuning.hpp"
#include "config/operation_state.hpp"
#include "platform/dos_drives.hpp"
#include "tests/support/recording_backend.hpp"
#include "tests/support/dialog_fixture.hpp"
#include "tests/support/random_bytes.hpp"
#include "tests/support/temp_drive.hpp"

namespace krf {

class EngineTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    term_set_backend(&screen);
    root() = drive.root();
    engine_tuning = EngineTuning{};
    listings().clear();
    KeyHooks h = program_key_hooks();
    h.show_help = &look;
    key_set_hooks(h);
    operation_state.timing_done = 1;
    operation_state.prop_rate = 1000;
    operation_state.des_rate = 100;
    operation_state.age_rate = 1000;
    std::strcpy(operation_state.key, "Secret key 1");
    for (char* d : {operation_state.encrypt_source_dir, operation_state.encrypt_dest_dir, operation_state.decrypt_source_dir, operation_state.decrypt_dest_dir})
      std::strcpy(d, "C:\\");
  }
  void TearDown() override {
    io_fault_disarm();
    engine_tuning = EngineTuning{};
    DialogTest::TearDown();
  }

  test::TempDrive drive{"krf_engine"};  // C: and the current directory

  // The drive's host directory, for the static look() taken on F1.
  static std::string& root() {
    static std::string r;
    return r;
  }
  static std::string host(const std::string& name) { return root() + "/" + name; }

  // Every name in the directory (hidden temporaries included).
  static std::set<std::string> names() {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root())) out.insert(e.path().filename().string());
    return out;
  }
  // Each look's directory: name -> size.
  static std::vector<std::map<std::string, uintmax_t>>& listings() {
    static std::vector<std::map<std::string, uintmax_t>> l;
    return l;
  }
  static std::map<std::string, uintmax_t> sizes() {
    std::map<std::string, uintmax_t> out;
    for (const auto& e : std::filesystem::directory_iterator(root()))
      out[e.path().filename().string()] = e.is_regular_file() ? e.file_size() : 0;
    return out;
  }
  static void look() {
    take_shot();
    listings().push_back(sizes());
  }

  static void put(const std::string& name, const std::string& content) {
    std::ofstream(host(name), std::ios::binary) << content;
  }
  static std::string slurp(const std::string& name) {
    std::ifstream in(host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string pattern(size_t n, unsigned seed = 1) { return pattern_text(n, seed); }

  int encrypt(const char* source, const char* dest, uint8_t level = kLevelProp) {
    operation_state.mode = 'E';
    operation_state.encrypt_level = level;
    std::strcpy(operation_state.encrypt_source_name, source);
    std::strcpy(operation_state.encrypt_dest_name, dest);
    return run_file_operation(nullptr, &ran);
  }
  int decrypt(const char* source) {
    operation_state.mode = 'D';
    std::strcpy(operation_state.decrypt_source_name, source);
    return run_file_operation(nullptr, &ran);
  }
  RunRecord ran;  // what the last successful encrypt() or decrypt() read and wrote

  // BIG.DAT alone in the directory: a sparse file of `size` bytes.  False,
  // with why, where the file system holds no file that large.
  bool sparse_source(uint64_t size, std::string* why = nullptr) {
    for (const auto& n : names()) std::filesystem::remove(host(n));
    put("BIG.DAT", "");
    std::error_code ec;
    std::filesystem::resize_file(host("BIG.DAT"), size, ec);
    if (ec && why) *why = ec.message();
    return !ec;
  }
  // BIG.DAT encrypted, the run abandoned at its first look at the keys
  // (which fails it): the frame that last showed the progress, -1 for none.
  long abandoned_progress() {
    screen.forget();
    screen.queue_key('x');
    screen.queue_pause_ticks(1);
    screen.queue_key('y');
    EXPECT_EQ(encrypt("BIG.DAT", "BIG.~00"), 0);
    return screen.last_with("Time left:");
  }

  // The whole screen of a snapshot, one line per row.
  static std::string shot_screen(size_t n) {
    std::string s;
    for (int r = 0; r < 25; ++r) s += shot_text(n, r, 0, 80) + "\n";
    return s;
  }
  // A row of the progress window's interior (screen rows 6-18, columns
  // 5-74) in the last frame that showed `text`.
  std::string progress_row(const std::string& text, int interior_row) const {
    const long n = screen.last_with(text);
    if (n < 0) return "<never shown: " + text + ">";
    return screen.text(size_t(n), 6 + interior_row, 5, 70);
  }

  RecordingBackend screen;  // in place of the fixture's terminal: queue keys here
};

}  // namespace krf
