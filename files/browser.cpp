/*
 * Runs a keyboard-driven list over the shared file_list table and returns the index the user
 * settles on. show_file_list writes time estimates into the display lines and sorts, then opens
 * three windows and loops: draw, take a key, change top or row, recompute current as top + row.
 * Rows are drawn straight from the entries, so a new tag or removal appears once its row is
 * redrawn. Enter on a file hands its name, directory and host-file binding to the state of the
 * given mode. Esc is reported through cancel_flag alone, so the caller must clear that flag
 * beforehand.
 */
#include "files/browser.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_file.hpp"
#include "config/operation_state.hpp"
#include "engine/timing.hpp"
#include "files/directory.hpp"
#include "files/file_list.hpp"
#include "files/remove.hpp"
#include "files/sort.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/look.hpp"
#include "ui/services.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

constexpr int kPage = 15;    // list rows
constexpr int kMargin = 1;   // rows kept between the bar and the edge while the list can scroll
constexpr KeyCode kKeyCtrlT = 20;
constexpr KeyCode kKeyCtrlU = 21;

// Saturates at 2,147,483,647 so that a huge estimate cannot wrap to a negative number in the
// 32-bit seconds fields.
int32_t clamp_seconds(int64_t s) { return s > INT32_MAX ? INT32_MAX : int32_t(s); }

// The estimate texts of a file line: columns 32-50 and 53-73.
void write_estimates(FileEntry& e) {
  char text[40];
  // 11 digits plus " seconds" make exactly 19 characters, and 13 plus 8 make 21 below. A clamped
  // value has at most 10 digits, so neither text outgrows its column, and memcpy leaves out the
  // NUL that would cut the line short.
  std::snprintf(text, sizeof text, "%11ld seconds", long(e.prop_seconds));
  std::memcpy(e.line + 32, text, 19);
  std::snprintf(text, sizeof text, "%13ld seconds", long(e.des_seconds));
  std::memcpy(e.line + 53, text, 21);
}

// The directory may be the very field it is stored in.
void copy_field(char* dest, size_t size, const char* text) {
  if (dest == text) return;
  // The text is copied first because snprintf has undefined behaviour when its source and
  // destination overlap.
  const std::string copy = text;
  std::snprintf(dest, size, "%s", copy.c_str());
}

// The footer text last written, kept so that show_host_name touches the frame only when the text
// changes.
std::string shown_host_name;

struct ListView {
  Window* list = nullptr;
  int count = 0;

  // One list row: the entry (highlighted or not), or blanks below the last.
  void draw(int row, int index, bool bar) const {
    window_set_cursor(*list, row, 0);
    // In an empty list even the bar's row takes this path, so no entry is read.
    if (index < 0 || index >= count) {
      screen_write_attr(attr_window_text(), std::string(77, ' '));
      return;
    }
    const FileEntry& e = file_list.entries[index];
    std::string text;
    text.reserve(77);
    // Both forms are 77 characters wide (1+1+74+1 with the bar, 2+74+1 without), so redrawing a
    // row overwrites every trace of the other form.
    if (bar) {
      text += e.tagged ? 'T' : ' ';
      text += '\x10';
      text.append(e.line, kFileLineWidth);
      text += '\x11';
      screen_write_attr(attr_highlight(), text);
    } else {
      text += e.tagged ? "T " : "  ";
      text.append(e.line, kFileLineWidth);
      text += ' ';
      screen_write_attr(attr_window_text(), text);
    }
  }
};

bool is_file(int index) { return index >= 0 && index < file_list.first_directory; }
// Tagging and removal need a file that is still there; directories, drives and removed entries
// fail this test.
bool usable_file(int index) { return is_file(index) && !entry_removed(file_list.entries[index]); }

// The file chosen goes to the operation with its binding to the host file.
void store_choice(char mode, const FileEntry& e, const char* directory) {
  char name[13];
  entry_name(e, name);
  if (mode == 'E') {
    copy_field(operation_state.encrypt_source_name, sizeof operation_state.encrypt_source_name, name);
    copy_field(operation_state.encrypt_source_dir, sizeof operation_state.encrypt_source_dir, directory);
    operation_state.encrypt_source = e.file;
  } else if (mode == 'D') {
    copy_field(operation_state.decrypt_source_name, sizeof operation_state.decrypt_source_name, name);
    copy_field(operation_state.decrypt_source_dir, sizeof operation_state.decrypt_source_dir, directory);
    operation_state.decrypt_source = e.file;
  } else if (mode == 'S') {
    copy_field(statistics_name, sizeof statistics_name, name);
    copy_field(statistics_dir, sizeof statistics_dir, directory);
    config_state.statistics_file = e.file;
  }
}

// The highlighted file's real name, on the list's bottom frame line, when it
// is not the name the list shows.
void show_host_name(Window& list, int index) {
  std::string text;
  if (is_file(index) && !entry_removed(file_list.entries[index])) {
    const FileEntry& e = file_list.entries[index];
    char name[13];
    entry_name(e, name);
    const std::string host = e.file.host_name();
    if (!host.empty() && host != name) text = " " + host + " ";
  }
  if (text != shown_host_name) {
    window_set_footer(list, text);
    shown_host_name = text;
  }
}

}  // namespace

void measure_and_estimate(uint16_t count) {
  measure_throughput();
  // Without a table the limit is 0 and the loop is skipped; otherwise a count above the capacity
  // is cut to 1000.
  const int n = std::min<int>(count, file_list.entries ? kFileListCapacity : 0);
  for (int i = 0; i < n; ++i) {
    FileEntry& e = file_list.entries[i];
    const uint64_t bytes = e.size > 0 ? uint64_t(e.size) : 0;
    e.prop_seconds = clamp_seconds(estimate_seconds(bytes, operation_state.prop_rate));
    e.des_seconds = clamp_seconds(estimate_seconds(bytes, operation_state.des_rate));
    e.age_seconds = clamp_seconds(estimate_seconds(bytes, operation_state.age_rate));
  }
}

int show_file_list(int count, char mode, const char* directory) {
  ScopedUiState saved_ui;
  help_context_set(3, kHelpBrowser);

  count = std::clamp(count, 0, int(file_list.count));
  const int files = file_list.first_directory;
  measure_and_estimate(uint16_t(files));
  // Removed entries are passed over so that the dashes in their time columns stay.
  for (int i = 0; i < files; ++i)
    if (!entry_removed(file_list.entries[i])) write_estimates(file_list.entries[i]);
  sort_file_list(config_state.current_sort_field);
  cursor_hide();

  // The windows share their border rows: 0-4, 4-20 and 20-24. The list's inside is therefore rows
  // 5 to 19, the 15 rows of kPage, and a change to one of these numbers must be carried to the
  // others.
  Window header, footer, list;
  window_open(header, 0, 0, 4, 79, open_plain, frame_double, attr_window_frame(), attr_window_text());
  char title[128];
  if (std::strlen(directory) < 50)
    std::snprintf(title, sizeof title, "\x10 Directory of %s with %d file(s) \x11", directory, files);
  else
    std::snprintf(title, sizeof title, "\x10 %s  %d file(s) \x11", directory, files);
  window_set_title(header, title);
  window_show(header);
  std::string underline = "  ";
  // These widths repeat the layout of a file line: with two blanks between them they start at
  // columns 0, 14, 24, 32 and 53. The two leading blanks stand over the tag and bar positions.
  for (int width : {12, 8, 6, 19, 21}) {
    if (underline.size() > 2) underline += "  ";
    underline.append(size_t(width), '\x16');
  }
  screen_write("                  Date     File   Level 0 Time Using    Level 1 Time Using\n");
  screen_write("  Name of File  MM/DD/YY   Size   Proprietary Methods  the SECURE DES Method\n");
  screen_write(underline);

  window_open(footer, 20, 0, 24, 79, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_show(footer);
  screen_write("  Use the up arrow, down arrow, PgDn, PgUp, Home, End, ^Home, and ^End keys\n");
  screen_write("  to move around within the directory.   Use F1 to obtain more information.\n");
  screen_write("  D->DirSort T->Tag U->Untag ^T->TagAll ^U->UntagAll Space->TglTag R->Remove");

  window_open(list, 4, 0, 20, 79, open_plain, frame_tee_both, attr_window_frame(), attr_window_text());
  window_show(list);

  ListView view{&list, count};
  // The new window has no footer yet; text remembered from an earlier listing could otherwise
  // suppress the first one.
  shown_host_name.clear();
  const int n = count;
  const int last = n - 1;
  int top = 0, row = 0, current = 0;
  // 999 differs from the starting top of 0, so the first pass paints the whole page. Later code
  // sets it again to force a full repaint.
  int drawn_top = 999, previous_row = 0, previous_index = 0;
  KeyCode pending = 0;
  int result = 0;

  for (;;) {
    window_select(&list);
    // While the page has not scrolled, two rows are enough. The old row goes first: when the bar
    // did not move, both calls hit the same row and the highlighted one must win.
    if (top == drawn_top) {
      view.draw(previous_row, previous_index, false);
      view.draw(row, current, true);
    } else {
      for (int r = 0; r < kPage; ++r) view.draw(r, top + r, top + r == current);
      drawn_top = top;
    }
    previous_row = row;
    previous_index = current;
    show_host_name(list, current);

    // A pending key replaces one read from the keyboard and is used once.
    const KeyCode key = pending ? pending : get_key_upper();
    pending = 0;
    bool leave = false;
    if (n <= 0 && key != kKeyEsc) {
      beep();
      continue;
    }
    switch (key) {
      case kKeyUp:
        // The bar stops one row below the top edge while entries remain above; it enters row 0
        // only when top is 0.
        if (row > kMargin) --row;
        else if (top > 0) --top;
        else if (row > 0) --row;
        break;
      case kKeyDown:
        if (row < kPage - kMargin - 1 && current < n - 2) {
          ++row;
        } else {
          // With 20 entries, top 5 and row 13 (entry 18), r is 13 and 18 < 19, so top becomes 6
          // and the bar lands on entry 19. Another press computes r = 20-6-1 = 13 and changes
          // nothing.
          const int r = top + (kPage - kMargin - 1) >= last ? n - top - 1 : kPage - kMargin - 1;
          if (top + r < last) ++top;
          row = r;
        }
        break;
      case kKeyPgUp:
        top = std::max(0, top - kPage);
        break;
      case kKeyPgDn:
        // The bar keeps its row where it can. With 32 entries, top 15 and row 5, a full page would
        // put the bar past the end, so top becomes 32-5-1 = 26 and the bar rests on entry 31, the
        // last.
        if (n - kPage > top) top = n - row > top + kPage ? top + kPage : n - row - 1;
        if (top > last) top = n - row - 1;
        top = std::max(0, top);
        if (top + row > last) row = n - top - 1;
        break;
      case kKeyHome:
        row = 0;
        break;
      case kKeyEnd:
        row = kPage - 1;
        if (top + row > last) row = n - top - 1;
        break;
      case kKeyCtrlHome:
        top = row = 0;
        break;
      case kKeyCtrlEnd:
        top = std::max(0, n - kPage);
        row = n - top - 1;
        break;
      case kKeyLeft:
      case kKeyRight:
        break;
      case 'T':
      case 'U':
      case ' ':
        if (usable_file(current)) {
          uint8_t& tag = file_list.entries[current].tagged;
          tag = key == 'T' ? 1 : key == 'U' ? 0 : uint8_t(!tag);
          // A simulated Down moves on to the next file, so repeated presses tag a run of files. On
          // the last file the bar stays put instead of moving into the directories.
          if (current < files - 1) pending = kKeyDown;
        } else {
          beep();
        }
        break;
      case kKeyCtrlT:
      case kKeyCtrlU:
        for (int i = 0; i < files; ++i)
          file_list.entries[i].tagged = key == kKeyCtrlT && !entry_removed(file_list.entries[i]);
        drawn_top = 999;
        break;
      case 'D':
        ask_sort_key();
        // Sorting can put another entry under the bar, so the view restarts at the first one.
        top = row = 0;
        drawn_top = 999;
        break;
      case 'R':
        if (usable_file(current)) {
          remove_files(directory, current, files);
          // A tagged removal can change any visible row, not just the bar's. Entries are marked in
          // place, so current and files remain valid.
          drawn_top = 999;
        } else {
          beep();
        }
        break;
      case kKeyEnter:
        // A removed entry's line holds a marker instead of a name, so it must not reach
        // store_choice.
        if (is_file(current) && entry_removed(file_list.entries[current])) {
          beep();
          break;
        }
        result = current;
        // For a directory or drive nothing is stored; the caller acts on the index.
        if (is_file(current)) store_choice(mode, file_list.entries[current], directory);
        leave = true;
        break;
      case kKeyEsc:
        cancel_flag = 1;
        leave = true;
        break;
      default:
        beep();
        break;
    }
    current = top + row;
    if (leave) break;
  }

  window_hide(list);
  window_close(list);
  window_hide(footer);
  window_close(footer);
  window_hide(header);
  window_close(header);
  return result;
}

}  // namespace krf
