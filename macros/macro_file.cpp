/*
 * Looks a macro up by reading the file from its start in whole records, stopping at the first one
 * whose key matches and decoding it into the shared current macro, from which macro_play queues
 * the keys.
 */
#include "macros/macro_file.hpp"

#include <cstdio>
#include <memory>
#include <new>

#include "macros/macro_record.hpp"
#include "platform/dos_file.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/message_box.hpp"
#include "ui/window.hpp"

namespace krf {

int macro_find(KeyCode key, const char* file_name) {
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[kMacroRecordSize]);
  if (!work) {
    out_of_memory_box();
    return 0;
  }
  bool found = false, failed = false;
  {
    ScopedUiState saved;
    cursor_underline();
    cursor_show();
    Window w;
    open_small_box(w, 11, 20, 13, 58, "\x10 Reading Macros \x11", " Searching keyboard macros in file.");
    window_show(w);

    DosFile file;
    if (dos_open_read(file_name ? file_name : "", file) != DosErr::ok) {
      failed = true;
    } else {
      for (;;) {
        size_t got = 0;
        if (dos_read(file, work.get(), kMacroRecordSize, got) != DosErr::ok) {
          failed = true;
          break;
        }
        if (got < kMacroRecordSize) break;  // the end, or a record cut short: skipped
        // The key is compared in the raw image, so the current macro stays untouched until there
        // is a match; of two records with the same key, the first in the file wins.
        if (macro_record_key(work.get()) == key) {
          macro_record_from_bytes(work.get(), macro_state.current_macro);
          found = true;
          break;
        }
      }
      if (dos_close(file) != DosErr::ok) failed = true;
    }
    work.reset();
    window_hide(w);
    window_close(w);
  }
  // A failed close sets this too, so 0 can come back after the current macro has already been
  // filled.
  if (failed) {
    char name_line[kMacroFileNameSize + 8];
    std::snprintf(name_line, sizeof name_line, "File: %s", file_name ? file_name : "");
    const MessageBoxSpec desc{"File Error", "", "2", {"File error while trying to read macro file.", name_line}};
    beep();
    message_box(box_ack, 25, 1, 0, nullptr, kNoHelp, desc);
    return 0;
  }
  return found ? 1 : 0;
}

}  // namespace krf
