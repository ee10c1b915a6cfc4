// The help viewer on any index and text: the first 600 bytes are the index,
// the rest the help text.  The locations of the first records are shown
// through the viewer, page by page, as F1 would show them.  Everything stays
// in memory: the index is read from the input through a memory stream and
// the viewer reads its pages from the input's bytes (the files' own reading
// is the help index target's).
#include <stdio.h>

#include <cstdint>
#include <span>

#include "config/config_record.hpp"
#include "help/help_index.hpp"
#include "help/viewer.hpp"
#include "platform/term_headless.hpp"
#include "ui/key_input.hpp"
#include "ui/screen.hpp"
#include "ui/window.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krf;
  static HeadlessBackend term;
  const size_t index_size = size < kHelpIndexSize ? size : kHelpIndexSize;

  ui_reset_all();
  key_input_reset_all();
  term.clear_script();
  term_set_backend(&term);
  use_config(builtin_config(true));
  reset_help_state();
  if (index_size) {
    if (FILE* index = fmemopen(const_cast<uint8_t*>(data), index_size, "rb")) {
      load_help_index(help_state.index, index);
      fclose(index);
    }
  }
  use_help_text_in_memory(std::span<const uint8_t>(data + index_size, size - index_size));

  uint16_t locations[3];
  for (size_t k = 0; k < 3; ++k) locations[k] = help_record_location(help_state.index, k);
  help_context_set(3, locations);
  term.queue_keys({'a', 'b', 'c'});  // distinct: a repeated key counts once
  show_help();
  term_set_backend(nullptr);
  return 0;
}
