// The configuration reader on any bytes: a file of that content is loaded
// the way start-up loads it, then the screen is drawn in the colours it
// brought, and every attribute byte is mapped the way a terminal shows it.
#include <cstdint>

#include "config/config_file.hpp"
#include "config/operation_state.hpp"
#include "platform/dos_drives.hpp"
#include "platform/term_colour.hpp"
#include "platform/term_headless.hpp"
#include "tests/support/temp_drive.hpp"
#include "ui/screen.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krf;
  static HeadlessBackend term;
  static test::TempDrive drive("krf_config_fuzz");
  drive.map();  // a path in the last file may have moved the current directory
  drive.write("KRF.CNF", data, size);
  ui_reset_all();
  term_set_backend(&term);
  reset_config_state();
  operation_state_reset();
  set_default_config();
  load_config(0);

  Window background, box;
  window_open(background, 0, 0, 24, 79, open_plain, frame_blank, attr_main_frame(), attr_main());
  window_show(background);
  window_open(box, 5, 5, 12, 60, open_exploding, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(box, config.help_path);
  window_write_attr(box, attr_highlight(), config.encrypt_source_path);
  window_write_attr(box, attr_secondary_text(), config.statistics_path);
  window_show(box);
  video_present(true);
  for (int i = 0; i < kScreenCells; ++i)
    for (ColourDepth d : {ColourDepth::mono, ColourDepth::eight, ColourDepth::sixteen, ColourDepth::direct})
      (void)map_attribute(uint8_t(video_memory[i] >> 8), d);
  window_hide(box);
  window_close(box);
  window_hide(background);
  window_close(background);
  term_set_backend(nullptr);
  drive.remove("KRF.CNF");
  return 0;
}
