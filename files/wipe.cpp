#include "files/wipe.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config/config_record.hpp"
#include "config/operation_state.hpp"
#include "engine/engine.hpp"
#include "files/wipe_tuning.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_file.hpp"
#include "platform/paths.hpp"
#include "ui/keys.hpp"
#include "ui/message_box.hpp"
#include "ui/window.hpp"

namespace krf {

WipeTuning wipe_tuning;

namespace {

struct Pattern {
  unsigned char byte;
  const char* name;
};
constexpr Pattern kPatterns[3] = {
    {0xAA, "10101010 (shows bit pattern)"},
    {0x55, "01010101 (shows bit pattern)"},
    {0xF6, "Formatted disk pattern"},
};

// Each pattern goes out in blocks of this size, one write per block.
constexpr int64_t kWipeBlock = int64_t(1) << 20;

// Why a file is not wiped.
enum class Refusal { none, missing, linked, changed };

// Opens the chosen file for writing in place: the name must still lead,
// without a link, to the regular file chosen.  A link is refused: writing
// through it would destroy the file it points to while only the link is
// deleted.  So is a file with a second name (a hard link), and one that is
// no longer as the run that read it left it.  Devices and FIFOs are never
// opened.
Refusal open_for_wipe(const ChosenFile& chosen, const SourceState* as_read, DosFile& file) {
  struct stat named;
  if (!chosen.bound() || ::lstat(chosen.host_path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      !(identity_of(named) == chosen.id))
    return Refusal::missing;
  if (dos_open_chosen(chosen, file, true) != DosErr::ok) return Refusal::missing;
  struct stat opened;
  if (::fstat(file.fd, &opened) != 0 || !(identity_of(opened) == chosen.id)) {
    file = DosFile();
    return Refusal::missing;
  }
  if (opened.st_nlink > 1) {
    file = DosFile();
    return Refusal::linked;
  }
  if (as_read && !source_unchanged(chosen.host_path, *as_read)) {
    file = DosFile();
    return Refusal::changed;
  }
  return Refusal::none;
}

// Writes `length` bytes of the block's byte from the start of the file and
// forces them to the disk.  Every block is attempted even after one failed,
// so as much as possible is overwritten; false when any write or the flush
// failed.
bool write_pattern(DosFile& file, int64_t length, const unsigned char* block) {
  bool ok = dos_seek(file, 0) == DosErr::ok;
  if (!ok) return false;
  for (int64_t done = 0; done < length;) {
    const size_t n = size_t(std::min(kWipeBlock, length - done));
    if (dos_write(file, block, n) != DosErr::ok) {
      ok = false;
      // The position after a failed write is not known: go on from where
      // the next block starts.
      if (dos_seek(file, done + int64_t(n)) != DosErr::ok) return false;
    }
    done += int64_t(n);
  }
  if (length > 0 && dos_commit(file) != DosErr::ok) ok = false;
  return ok;
}

}  // namespace

int wipe_file(const char* path) {
  ChosenFile chosen;
  if (dos_choose(path, chosen) != DosErr::ok) {
    // Nothing to bind: the window says so under the name given.
    chosen = ChosenFile{};
    chosen.dos_path = path;
  }
  return wipe_chosen(chosen, nullptr);
}

int wipe_run_source() {
  const RunRecord& run = last_run();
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
  // The real name of a file that shows under an alias.
  const std::string host_name = chosen.host_name();
  char shown[13] = {};
  path_name_part(shown, path);
  if (!host_name.empty() && host_name != shown) window_set_footer(w, " " + host_name + " ");
  window_show(w);

  int result = 0;
  DosFile file;
  const Refusal refusal = open_for_wipe(chosen, as_read, file);
  if (refusal != Refusal::none) {
    if (refusal == Refusal::linked) {
      screen_write("\n This file's data is also under another name (a hard link).");
      screen_write("\n Wiping it would destroy the data under that name too: it is left as it is.");
    } else if (refusal == Refusal::changed) {
      screen_write("\n The file changed after it was read: it is left as it is.");
    } else {
      screen_write("\n File does not exist or is read only.");
    }
    screen_printf("\n Unable to work with %s\n", path);
    beep();
  } else {
    screen_printf("\n Wiping: %s\n", path);
    int64_t length = 0;
    bool failed = dos_file_length(file, length) != DosErr::ok;
    const uint64_t kilobytes = (uint64_t(length) + 1023) / 1024;

    // One block of each pattern's byte, refilled per pattern.
    const size_t block_size = size_t(std::clamp<int64_t>(length, 1, kWipeBlock));
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[block_size]);
    if (!block) {
      dos_close(file);
      out_of_memory_box();
      failed = true;
    } else {
      const int passes = operation_state.wipe_passes;
      // A failed write is remembered and the passes go on, overwriting all
      // they can.
      for (int pass = 1; pass <= passes; ++pass) {
        for (const Pattern& p : kPatterns) {
          screen_printf("\n On pass %d of %d  Length: %" PRIu64 "K  Pattern: %s", pass, passes, kilobytes, p.name);
          video_present(true);  // each line shows while its pattern is written
          std::memset(block.get(), p.byte, block_size);
          if (!write_pattern(file, length, block.get())) failed = true;
          if (wipe_tuning.after_pattern) wipe_tuning.after_pattern(file.fd, pass, p.byte);
        }
        screen_write("\n");
      }
      if (dos_close(file) != DosErr::ok) failed = true;
    }
    // A wipe that could not overwrite everything keeps the file, so the
    // user can see it is still there and try again; so does a name that
    // no longer leads to the file overwritten.
    bool deleted = false;
    if (!failed) {
      screen_printf("\n Deleting %s", path);
      struct stat now;
      deleted = ::lstat(chosen.host_path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && identity_of(now) == chosen.id &&
                dos_delete_chosen(chosen) == DosErr::ok;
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
