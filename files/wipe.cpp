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
#include "files/wipe_tuning.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_file.hpp"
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

// The host file behind a DOS path, as it is when looked at: a name in its
// directory that is a regular file itself, never a link to one.
struct HostFile {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
};

bool plain_file_at(const char* path, HostFile& out) {
  if (dos_resolve(path, out.path) != DosErr::ok) return false;
  struct stat st;
  if (::lstat(out.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  return true;
}

// True when the name still leads, without a link, to the file opened.
bool still_same_file(const HostFile& h, int fd) {
  struct stat named, opened;
  if (::lstat(h.path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
  if (::fstat(fd, &opened) != 0) return false;
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino && named.st_dev == h.dev &&
         named.st_ino == h.ino;
}

// Opens the file for writing in place.  A link is refused: writing through
// it would destroy the file it points to while only the link is deleted.
// Devices and FIFOs are never opened (the DOS layer does not find them).
bool open_for_wipe(const char* path, HostFile& host, DosFile& file) {
  if (!plain_file_at(path, host)) return false;
  if (dos_open_update(path, file) != DosErr::ok) return false;
  if (!still_same_file(host, file.fd)) {
    file = DosFile();
    return false;
  }
  return true;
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
  ScopedUiState saved_ui;
  help_context_set(0, nullptr);
  cursor_underline();
  cursor_show();

  Window w;
  window_open(w, 3, 0, 21, 79, open_plain, frame_double,
              make_attr(config.secondary_background, config.border_text_color),
              make_attr(config.secondary_background, config.main_text_color));
  window_set_title(w, "\x10 Wipe File \x11");
  window_show(w);

  int result = 0;
  HostFile host;
  DosFile file;
  if (!open_for_wipe(path, host, file)) {
    screen_write("\n File does not exist or is read only.");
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
      HostFile now;
      deleted = plain_file_at(path, now) && now.dev == host.dev && now.ino == host.ino &&
                dos_delete(path) == DosErr::ok;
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
