// The help viewer on any index and text: the first 600 bytes are the index,
// the rest the help text.  The locations of the first records are shown
// through the viewer, page by page, as F1 would show them.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_record.hpp"
#include "fuzz/fuzz_files.hpp"
#include "help/help_index.hpp"
#include "help/viewer.hpp"
#include "ui/key_input.hpp"
#include "platform/dos_drives.hpp"
#include "platform/term_headless.hpp"
#include "ui/screen.hpp"
#include "ui/window.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krf;
  static HeadlessBackend term;
  const std::string& dir = fuzz_work_dir();
  dos_reset("C=" + dir, dir);
  const size_t index_size = size < krf::kHelpIndexSize ? size : krf::kHelpIndexSize;
  fuzz_write_file(dir + "/KRF_HM.INX", data, index_size);
  fuzz_write_file(dir + "/KRF_HM.TXT", data + index_size, size - index_size);

  ui_reset_all();
  key_input_reset_all();
  term.clear_script();
  term_set_backend(&term);
  use_config(builtin_config(true));
  std::strcpy(config.help_path, "C:\\");
  load_help_files(config.help_path);

  uint16_t locations[3];
  for (size_t k = 0; k < 3; ++k) locations[k] = help_record_location(help_state.index, k);
  help_context_set(3, locations);
  term.queue_keys({'a', 'b', 'c'});  // distinct: a repeated key counts once
  show_help();
  term_set_backend(nullptr);
  return 0;
}
