#include "stats/file_stats.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "config/config_file.hpp"
#include "platform/dos_chosen.hpp"
#include "platform/dos_file.hpp"
#include "platform/paths.hpp"
#include "stats/byte_counts.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/look.hpp"
#include "ui/message_box.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

// " <text> " between the triangles.
void set_scaled_title(Window& w, const char* text, uint64_t scale) {
  const std::string title = "\x10 " + std::string(text) + " - Scale x" + std::to_string(scale) + " \x11";
  window_set_title(w, title.c_str());
}

void normal_cursor() {
  cursor_underline();
  cursor_show();
}

void wait_after(const char* format, const char* path) {
  beep();
  normal_cursor();
  screen_printf(format, path);
  screen_write("\n\n Press any key to continue.");
  get_key();
}

// A line longer than the window's inside would wrap and push the screen up.
// Very long files give figures wider than their places: then the widest
// run of blanks between them (the last one of a tie) gives a blank at a
// time, down to one, until the line fits.
std::string fitted(std::string line) {
  constexpr size_t kFits = 77;  // a text in the last of 78 columns ends the line itself
  while (line.size() > kFits) {
    size_t best = 0, best_length = 1;
    for (size_t i = 1; i < line.size(); ++i) {  // leading blanks stay: they hold the left margin
      if (line[i] != ' ' || line[i - 1] == ' ') continue;
      size_t j = i;
      while (j < line.size() && line[j] == ' ') ++j;
      if (j - i >= best_length) {
        best = i;
        best_length = j - i;
      }
    }
    if (best_length <= 1) break;
    line.erase(best, 1);
  }
  return line;
}

// "\n" and the formatted line, fitted.
__attribute__((format(printf, 1, 2))) void print_fitted(const char* format, ...) {
  char text[kWindowTextLimit + 1];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  screen_write("\n" + fitted(text));
}

// A line of n double horizontal bars.
std::string bars(int n) { return std::string(size_t(n), '\xCD'); }

void print_table(const ByteCounts& c, const StatsFigures& f) {
  screen_write("\n\n   ");
  screen_write_attr(attr_highlight(), "     0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F");
  for (int v = 0; v < 256; ++v) {
    if (v % 16 == 0) {
      screen_write("\n   ");
      screen_printf_attr(attr_highlight(), "%c0", "0123456789ABCDEF"[v / 16]);
    }
    screen_printf("%4" PRIu64, c.counts[v] / f.table_scale);
  }
}

void print_figures(const ByteCounts& c, const StatsFigures& f, const char* path) {
  screen_printf("\n   %" PRIu64 " characters in:  %s", c.total, path);
  print_fitted("   File mode = %d  (%02X hex)     File median = %" PRIu64 "     File mean = %" PRIu64 "%s", f.mode,
               unsigned(f.mode), f.median, f.mean, f.half ? " 1/2 " : "     ");
  print_fitted("   File std dev = %" PRIu64 "     File range = %" PRIu64 "  [ min = %" PRIu64 "   max = %" PRIu64 " ]",
               f.std_dev, f.range, f.min, f.max);
}

void show_histogram(Window& w, const ByteCounts& c) {
  uint64_t sums[16];
  block_sums(c, sums);
  uint64_t bmax = 0;
  for (uint64_t s : sums) bmax = std::max(bmax, s);
  help_context_set(1, &kHelpHistogram);
  const uint64_t e = histogram_scale_for(bmax);
  set_scaled_title(w, "Scaled Picture of Data in 16 Character Blocks", e);
  window_clear();

  screen_write("\n\xD5" + bars(30) + " Histogram " + bars(34) + "\xB8");
  screen_write("\n\n  ASCII Value   #Occured         10        20        30        40       50");
  screen_write("\n  " + bars(11) + "   " + bars(8) + "     .    .    .    .    .    .    .    .    .   .");
  for (int k = 0; k < 16; ++k) {
    char label[64];
    std::snprintf(label, sizeof label, "   %3u to %3u = %7" PRIu64 " \x10", unsigned(16 * k), unsigned(16 * k + 15),
                  sums[k]);
    screen_write("\n" + fitted(label + std::string(size_t(sums[k] / e), k % 2 == 0 ? '\xB2' : '\xB0')));
  }
  screen_write("\n");
  screen_write("\n \xD4" + bars(23) + " Press any key to continue " + bars(23) + "\xBE");
  get_key();
}

// Reads the open file and shows the report; the work areas live for this
// call only.
void report_file(Window& w, DosFile& file, const char* path) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kStatsReadBlock]);
  std::unique_ptr<ByteCounts> counts(new (std::nothrow) ByteCounts);
  if (!buffer || !counts) {
    out_of_memory_box();
    return;
  }
  int64_t length = -1;
  if (dos_file_length(file, length) != DosErr::ok) length = -1;
  screen_write("  Reading the file ...");
  video_present();  // seen while a long file is read
  if (count_file(file, buffer.get(), kStatsReadBlock, length, *counts) != CountResult::ok) {
    wait_after("\n\n\n Error reading %s (zero length?)", path);
    return;
  }
  buffer.reset();

  screen_write("  Calculating file statistics ...");
  const StatsFigures f = compute_figures(*counts);
  screen_write("  Adjusting scale ...");
  set_scaled_title(w, "Distribution by ASCII Order", f.table_scale);
  print_table(*counts, f);
  print_figures(*counts, f, path);

  screen_write("\n \xD4" + bars(17) + " Press any key to display the histogram " + bars(17) + "\xBE");
  if (get_key() == kKeyEsc) return;
  show_histogram(w, *counts);
}

}  // namespace

void show_file_statistics() {
  char path[kFullPathSize];
  join_path(path, statistics_dir, statistics_name);
  show_file_statistics_at(path);
}

namespace {

// The statistics screen over a file opened by `open`; path names it.
template <typename Open>
void statistics_screen(const char* path, Open open) {
  ScopedUiState saved_ui;
  help_context_set(3, kHelpStatistics);

  Window w;
  if (window_open(w, 0, 0, 24, 79, open_plain, frame_double, attr_window_frame(), attr_window_text()) != 0) {
    out_of_memory_box();
    return;
  }
  set_scaled_title(w, "Distribution by ASCII Order", 1);
  window_show(w);
  cursor_hide();

  DosFile file;
  if (!path[0] || open(file) != DosErr::ok)
    wait_after("\n\n Unable to open file %s", path);
  else
    report_file(w, file, path);

  dos_close(file);
  window_hide(w);
  window_close(w);
}

}  // namespace

void show_file_statistics_at(const char* path) {
  statistics_screen(path, [&](DosFile& file) { return dos_open_read(path, file); });
}

void show_file_statistics_of(const ChosenFile& chosen) {
  statistics_screen(chosen.dos_path.c_str(), [&](DosFile& file) { return dos_open_chosen(chosen, file); });
}

}  // namespace krf
