#include "stats/file_stats.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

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
// Very long files give figures wider than their places; such a line gives
// up room step by step until it fits: the widest run of blanks between the
// figures (the last one of a tie) a blank at a time, down to one; then the
// blanks around each "=" and inside the brackets; then the left margin;
// then the word "File" before each figure; and only past all that (counts
// of tens of petabytes) its end.
std::string fitted(std::string line) {
  const auto too_long = [&] { return line.size() > kFigureLineFits; };
  while (too_long()) {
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
  // Each of these steps applies to the whole line, so that its figures
  // keep one look.
  for (const auto& [loose, tight] : {std::pair{" = ", "="}, std::pair{"[ ", "["}, std::pair{" ]", "]"}}) {
    if (!too_long()) break;
    const size_t n = std::strlen(loose);
    for (size_t at = line.find(loose); at != std::string::npos; at = line.find(loose, at)) line.replace(at, n, tight);
  }
  const size_t margin = line.find_first_not_of(' ');
  if (too_long() && margin != std::string::npos && margin > 1)
    line.erase(0, std::min(margin - 1, line.size() - kFigureLineFits));
  if (too_long())
    for (size_t at = line.find("File "); at != std::string::npos; at = line.find("File ", at)) line.erase(at, 5);
  if (too_long()) line.resize(kFigureLineFits);
  return line;
}

// The line of the total and the path: a path too long for it keeps its end.
std::string total_line(uint64_t total, const char* path) {
  const std::string head = "   " + std::to_string(total) + " characters in:  ";
  std::string p = path;
  if (head.size() + p.size() > kFigureLineFits) {
    const size_t room = kFigureLineFits > head.size() + 3 ? kFigureLineFits - head.size() - 3 : 0;
    p = "..." + p.substr(p.size() - std::min(room, p.size()));
  }
  return fitted(head + p);
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
  char text[kWindowTextLimit + 1];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  return text;
}

}  // namespace

std::array<std::string, 3> figure_lines(const ByteCounts& c, const StatsFigures& f, const char* path) {
  return {total_line(c.total, path),
          fitted(printed("   File mode = %d  (%02X hex)     File median = %" PRIu64 "     File mean = %" PRIu64 "%s",
                         f.mode, unsigned(f.mode), f.median, f.mean, f.half ? " 1/2 " : "     ")),
          fitted(printed("   File std dev = %" PRIu64 "     File range = %" PRIu64 "  [ min = %" PRIu64
                         "   max = %" PRIu64 " ]",
                         f.std_dev, f.range, f.min, f.max))};
}

std::array<std::string, 16> histogram_rows(const uint64_t (&sums)[16], uint64_t& scale) {
  uint64_t bmax = 0;
  for (uint64_t s : sums) bmax = std::max(bmax, s);
  // Every row's sum takes the width of the widest (seven at least), so the
  // bars start in one column; a bar never runs past the window.
  const int width = std::max<int>(7, int(std::to_string(bmax).size()));
  const size_t label = 18 + size_t(width);
  scale = histogram_scale_for(bmax);
  if (label + kHistogramBarMax > kFigureLineFits) {
    const uint64_t room = label < kFigureLineFits ? kFigureLineFits - label : 1;
    scale = std::max(scale, bmax / (room + 1) + 1);
  }
  std::array<std::string, 16> rows;
  for (int k = 0; k < 16; ++k)
    rows[size_t(k)] = fitted(printed("   %3u to %3u = %*" PRIu64 " \x10", unsigned(16 * k), unsigned(16 * k + 15),
                                     width, sums[k]) +
                             std::string(size_t(sums[k] / scale), k % 2 == 0 ? '\xB2' : '\xB0'));
  return rows;
}

namespace {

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
  for (const std::string& line : figure_lines(c, f, path)) screen_write("\n" + line);
}

void show_histogram(Window& w, const ByteCounts& c) {
  uint64_t sums[16];
  block_sums(c, sums);
  help_context_set(1, &kHelpHistogram);
  uint64_t e = 1;
  const std::array<std::string, 16> rows = histogram_rows(sums, e);
  set_scaled_title(w, "Scaled Picture of Data in 16 Character Blocks", e);
  window_clear();

  screen_write("\n\xD5" + bars(30) + " Histogram " + bars(34) + "\xB8");
  screen_write("\n\n  ASCII Value   #Occured         10        20        30        40       50");
  screen_write("\n  " + bars(11) + "   " + bars(8) + "     .    .    .    .    .    .    .    .    .   .");
  for (const std::string& row : rows) screen_write("\n" + row);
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
