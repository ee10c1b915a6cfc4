// Fuzz target: the key layer reading an arbitrary macro file.
//
// Input: byte 0 picks the macro key (a row of macro_key_names), byte 1 the
// number of keys typed ahead (x 8), the rest is the macro file.  The target
// looks the key up, plays the macro, checks the queue's bounds, and then
// takes the queued keys through get_key.  Then the macro menu lists the
// file and sorts it: the sort keeps the file's size and leaves its whole
// records in key order.  The headless terminal's script runs dry instead of
// waiting, so nothing here ever blocks.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/operation_state.hpp"
#include "ui/key_input.hpp"
#include "macros/macro_file.hpp"
#include "macros/macro_menu.hpp"
#include "macros/macro_record.hpp"
#include "platform/clock.hpp"
#include "platform/dos_drives.hpp"
#include "platform/term_headless.hpp"
#include "ui/screen.hpp"

namespace {

struct Harness {
  std::string dir;
  krf::HeadlessBackend term;
  Harness() {
    char pattern[] = "/tmp/krf_macro_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    krf::dos_reset("C=" + dir, dir);
    krf::clock_set_virtual(0x10000, 12 * 360000);
    krf::term_set_backend(&term);
  }
  ~Harness() {
    krf::term_set_backend(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "macro fuzz: %s\n", what);
    std::abort();
  }
}

void check_bounds() {
  const krf::MacroState& s = krf::macro_state;
  check(s.write_index <= krf::kKeyQueueSlots, "write index past the queue");
  check(s.read_index <= s.write_index || s.write_index == 0, "read index past the write index");
  check(s.current_macro.keystroke_count <= krf::kMacroMaxKeys, "keystroke count over 1000");
  check(s.key_counter <= krf::kKeyQueueSlots, "key counter past the queue");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  if (size < 2) return 0;
  const krf::KeyCode key = krf::macro_key_names[data[0] % krf::kMacroKeyCount].key;
  const int typed = data[1] * 8;
  {
    FILE* f = std::fopen((harness.dir + "/KRF.MAC").c_str(), "wb");
    if (!f) return 0;
    if (size > 2) std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);
  }

  krf::ui_reset_all();
  krf::key_input_reset_all();
  krf::operation_state_reset();
  harness.term.clear_script();
  // Keys typed ahead: they answer any box and wait behind the macro.
  for (int i = 0; i < typed; ++i) harness.term.queue_key(krf::KeyCode('a' + i % 26));

  try {
    // Drain the typed keys into the queue first, as a waiting screen would.
    if (typed) {
      krf::get_key();
      check_bounds();
    }
    if (krf::macro_find(key, krf::macro_file_name)) {
      check_bounds();
      krf::macro_play(key);
    }
    check_bounds();
    // Every queued key through get_key (macro keys inside the macro replay
    // it again: the count of reads is bounded).
    for (int i = 0; i < 4000 && krf::macro_state.read_index < krf::macro_state.write_index; ++i) {
      krf::get_key();
      check_bounds();
    }
  } catch (const krf::HeadlessScriptEmpty&) {
    // The keys ran out where a person would have typed one: fine.
  }
  check_bounds();

  // The listing, with keys for its pages, and the sort.
  const std::string path = harness.dir + "/KRF.MAC";
  const auto size_before = std::filesystem::file_size(path);
  harness.term.clear_script();
  for (int i = 0; i < 64; ++i) harness.term.queue_key('x');
  try {
    krf::macro_show(krf::macro_file_name);
  } catch (const krf::HeadlessScriptEmpty&) {
  }
  harness.term.clear_script();
  krf::macro_state.read_index = krf::macro_state.write_index = 0;
  krf::macro_state.playback = 0;
  check(krf::macro_sort(krf::macro_file_name) == 0, "the sort failed on a readable file");
  check(std::filesystem::file_size(path) == size_before, "the sort changed the file's size");
  FILE* f = std::fopen(path.c_str(), "rb");
  check(f != nullptr, "the sorted file is gone");
  uint8_t record[krf::kMacroRecordSize];
  unsigned last = 0;
  while (std::fread(record, 1, sizeof record, f) == sizeof record) {
    const unsigned k = krf::macro_record_key(record);
    check(k >= last, "records out of key order after the sort");
    last = k;
  }
  std::fclose(f);
  return 0;
}
