// Fuzz target: the key layer playing macros from an arbitrary macro file.
//
// Input: byte 0 picks the macro key (a row of macro_key_names), byte 1 the
// number of keys typed ahead (x 8), the rest is the macro file.  The target
// looks the key up, plays the macro, checks the queue's bounds, and then
// takes the queued keys through get_key.  The headless terminal's script
// runs dry instead of waiting, so nothing here ever blocks.
//
// The macro file stays in memory: the lookup the key layer makes through
// its find_macro hook (for the first key and for macro keys met inside a
// macro) scans the input's records the way macro_find scans the file --
// whole 2060-byte records in order, the first with the key wins, a record
// cut short at the end is skipped.  macro_find's own reading of the file
// is covered by the key-input tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "config/operation_state.hpp"
#include "ui/key_input.hpp"
#include "macros/macro_record.hpp"
#include "platform/clock.hpp"
#include "platform/term_headless.hpp"
#include "ui/screen.hpp"

namespace {

struct Harness {
  krf::HeadlessBackend term;
  Harness() {
    krf::clock_set_virtual(0x10000, 12 * 360000);
    krf::term_set_backend(&term);
  }
  ~Harness() { krf::term_set_backend(nullptr); }
};

// The macro file of the current input, and the lookups made in it.
const uint8_t* macro_file = nullptr;
size_t macro_file_size = 0;
int lookups = 0;
// A macro key inside a macro plays that macro again from the start, so a
// macro holding its own key never runs dry; past this many lookups an input
// has shown what it can, and the rest would only repeat it.
constexpr int kMaxLookups = 16;

int find_in_memory(krf::KeyCode key, const char*) {
  ++lookups;
  for (size_t at = 0; at + krf::kMacroRecordSize <= macro_file_size; at += krf::kMacroRecordSize) {
    if (krf::macro_record_key(macro_file + at) == key) {
      krf::macro_record_from_bytes(macro_file + at, krf::macro_state.current_macro);
      return 1;
    }
  }
  return 0;
}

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
  macro_file = data + 2;
  macro_file_size = size - 2;
  lookups = 0;

  krf::ui_reset_all();
  krf::key_input_reset_all();
  krf::operation_state_reset();
  krf::KeyHooks hooks;
  hooks.find_macro = find_in_memory;
  krf::key_set_hooks(hooks);
  harness.term.clear_script();
  // Keys typed ahead: they answer any box and wait behind the macro.
  for (int i = 0; i < typed; ++i) harness.term.queue_key(krf::KeyCode('a' + i % 26));

  try {
    // Drain the typed keys into the queue first, as a waiting screen would.
    if (typed) {
      krf::get_key();
      check_bounds();
    }
    if (find_in_memory(key, krf::macro_file_name)) {
      check_bounds();
      krf::macro_play(key);
    }
    check_bounds();
    // Every queued key through get_key (macro keys inside the macro replay
    // it again: the count of reads and of lookups is bounded).
    for (int i = 0; i < 4000 && lookups < kMaxLookups && krf::macro_state.read_index < krf::macro_state.write_index;
         ++i) {
      krf::get_key();
      check_bounds();
    }
  } catch (const krf::HeadlessScriptEmpty&) {
    // The keys ran out where a person would have typed one: fine.
  }
  check_bounds();
  return 0;
}
