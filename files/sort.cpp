#include "files/sort.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "config/config_file.hpp"
#include "files/directory.hpp"
#include "files/file_list.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/message_box.hpp"
#include "ui/services.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

// The order of each key is the order of the text of the line from the key's
// column to its end, compared byte by byte, with two mends: dates compare
// whole years, and sizes compare the real size in kilobytes whatever unit
// the six-character column shows.  The figures of an entry give that order
// directly: the estimate columns are right-aligned numbers, and an entry
// already removed shows dashes, which sort where the text puts them (after
// a blank, before a digit).
struct SortKey {
  uint64_t a = 0, b = 0, c = 0, d = 0;
  bool operator<(const SortKey& o) const {
    if (a != o.a) return a < o.a;
    if (b != o.b) return b < o.b;
    if (c != o.c) return c < o.c;
    return d < o.d;
  }
};

SortKey key_of(char key, const FileEntry& e) {
  const bool removed = entry_removed(e);
  const uint64_t prop = uint64_t(uint32_t(std::max<int32_t>(0, e.prop_seconds)));
  const uint64_t des = uint64_t(uint32_t(std::max<int32_t>(0, e.des_seconds)));
  switch (key) {
    case 'F':
      // Dashes sort before every date.
      return {removed ? 0u : uint64_t(e.dos_date) + 1, 0, 0, 0};
    case 'S':
      // Dashes sort after " 9999K" and before "10000K".
      if (removed) return {9999, 1, 0, 0};
      return {uint64_t(std::max<int64_t>(0, e.size)) >> 10, 0, prop, des};
    case 'P':
      return removed ? SortKey{1, 0, 0, 0} : SortKey{0, prop, des, 0};
    case 'D':
      return removed ? SortKey{1, 0, 0, 0} : SortKey{0, des, 0, 0};
    default:
      return {};
  }
}

// Stable sort of entries [first, last) by the key, ascending or descending.
void sort_range(int first, int last, char key, bool ascending) {
  const int n = last - first;
  if (n < 2) return;
  FileEntry* base = file_list.entries + first;
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  if (key == 'N') {
    auto less = [&](int x, int y) {
      const int c = std::memcmp(base[x].line, base[y].line, kFileLineWidth);
      return ascending ? c < 0 : c > 0;
    };
    std::stable_sort(order.begin(), order.end(), less);
  } else {
    std::vector<SortKey> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys[size_t(i)] = key_of(key, base[i]);
    auto less = [&](int x, int y) {
      return ascending ? keys[size_t(x)] < keys[size_t(y)] : keys[size_t(y)] < keys[size_t(x)];
    };
    std::stable_sort(order.begin(), order.end(), less);
  }
  std::vector<FileEntry> moved(base, base + n);
  for (int i = 0; i < n; ++i) base[i] = moved[size_t(order[size_t(i)])];
}

bool is_sort_key(char key) { return key && std::strchr("NFSPD", key) != nullptr; }

}  // namespace

void sort_file_list_quietly(char key) {
  if (!is_sort_key(key) || !file_list.entries) return;
  const bool ascending = config_state.current_sort_direction == 'F';
  if (file_list.first_directory >= 1) sort_range(0, file_list.first_directory, key, ascending);
  if (file_list.first_drive - file_list.first_directory >= 2)
    sort_range(file_list.first_directory, file_list.first_drive, 'N', ascending);
}

void sort_file_list(char key) {
  ScopedUiState saved_ui;
  Window w;
  open_small_box(w, 11, 29, 13, 49, "\x10 Sorting \x11", "  Please wait...");
  window_show(w);
  cursor_underline();
  cursor_show();
  video_present(true);
  sort_file_list_quietly(key);
  window_hide(w);
  window_close(w);
}

void ask_sort_key() {
  char direction_line[] = "TglDir- Direction toggle is now F ";
  for (;;) {
    direction_line[32] = config_state.current_sort_direction;
    const MessageBoxSpec desc{"Directory Sort",
                              "NFSPDT",
                              "8",
                              {"Name  - Sort using the file's name", "FDate - Sort on file's modified date",
                               "Size  - Sort on the file's size", "Ptime - Sort on Prop enc/dec time",
                               "Dtime - Sort on DES enc/dec time", direction_line, "",
                               "Sort using (NFSPD or S)? "}};
    char answer[2] = {config_state.current_sort_field, '\0'};
    KeyCode key = message_box(box_option, 25, 1, 0, answer, kNoHelp, desc);
    if (key < 256) key = KeyCode(key >= 'a' && key <= 'z' ? key - 32 : key);
    if (key == kKeyEsc) {
      cancel_flag = 0;
      return;
    }
    if (key == 'T') {
      config_state.current_sort_direction = config_state.current_sort_direction == 'F' ? 'B' : 'F';
      continue;
    }
    if (key < 256 && is_sort_key(char(key))) {
      config_state.current_sort_field = char(key);
      sort_file_list(char(key));
      return;
    }
  }
}

}  // namespace krf
