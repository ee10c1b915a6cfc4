#include "files/wipe.hpp"

#include <cinttypes>
#include <string>

#include "config/config_record.hpp"
#include "config/operation_state.hpp"
#include "engine/engine.hpp"
#include "files/wipe_tuning.hpp"
#include "filerun/wipe_core.hpp"
#include "ui/keys.hpp"
#include "ui/window.hpp"

namespace krf {

WipeTuning wipe_tuning;

namespace {

// The wipe window's lines, pattern by pattern.
struct WindowFace : WipeFace {
  void pattern_begins(int pass, int passes, const WipePattern& p, uint64_t kilobytes) override {
    screen_printf("\n On pass %d of %d  Length: %" PRIu64 "K  Pattern: %s", pass, passes, kilobytes, p.name);
    video_present(true);  // each line shows while its pattern is written
  }
  void pattern_done(int fd, int pass, unsigned char byte) override {
    if (wipe_tuning.after_pattern) wipe_tuning.after_pattern(fd, pass, byte);
  }
  void pass_done(int) override { screen_write("\n"); }
};

}  // namespace

int wipe_file(const char* path) {
  ChosenFile chosen;
  if (dos_choose(path, chosen) != DosErr::ok) {
    // Nothing to bind: the window says so under the name given.
    chosen.dos_path = path;
  }
  return wipe_chosen(chosen, nullptr);
}

int wipe_run_source(const RunRecord& run) {
  return wipe_chosen(run.source, &run.as_read);
}

int wipe_chosen(const ChosenFile& chosen, const SourceState* as_read) {
  const char* path = chosen.dos_path.c_str();
  ScopedUiState saved_ui;
  help_context_set(0, nullptr);
  cursor_underline();
  cursor_show();

  Window w;
  window_open(w, 3, 0, 21, 79, open_plain, frame_double,
              make_attr(config.secondary_background, config.border_text_color),
              make_attr(config.secondary_background, config.main_text_color));
  window_set_title(w, "\x10 Wipe File \x11");
  window_name_host_file(w, path, chosen.host_name());
  window_show(w);

  int result = 0;
  WipeTarget target;
  const WipeRefusal refusal = wipe_open(chosen.host_path, chosen.id, as_read, target);
  if (refusal != WipeRefusal::none) {
    if (refusal == WipeRefusal::linked) {
      screen_write("\n This file's data is also under another name (a hard link).");
      screen_write("\n Wiping it would destroy the data under that name too: it is left as it is.");
    } else if (refusal == WipeRefusal::changed) {
      screen_write("\n The file changed after it was read: it is left as it is.");
    } else {
      screen_write("\n File does not exist or is read only.");
    }
    screen_printf("\n Unable to work with %s\n", path);
    beep();
  } else {
    screen_printf("\n Wiping: %s\n", path);
    WindowFace face;
    // A wipe that could not overwrite everything keeps the file, so the
    // user can see it is still there and try again; so does a name that
    // no longer leads to the file overwritten.
    const bool overwritten = wipe_overwrite(target, operation_state.wipe_passes, face) == 0;
    bool deleted = false;
    if (overwritten) {
      screen_printf("\n Deleting %s", path);
      deleted = wipe_delete(target);
    }
    if (!deleted) {
      screen_write("\n Error occured!  Operation not successfuly completed!");
      beep();
      delay_ticks(10);
    } else {
      result = 1;
    }
  }

  if (wipe_tuning.final_pause) delay_ticks(50);
  window_hide(w);
  window_close(w);
  return result;
}

}  // namespace krf
