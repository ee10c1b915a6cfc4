/*
 * Manages windows as records that go from created to shown, back to created when hidden, and then
 * closed. Text goes either into a window's interior image, which showing or refreshing copies to
 * video memory, or straight onto the screen inside the current window; both ways use the same
 * formatter, writer and window cursor. Showing saves the cells underneath and hiding puts them
 * back, so overlapping windows must be hidden last shown first. window_layer tracks the open
 * records and the current one, and ui_save and ui_restore carry that choice and the cursor state
 * across nested screens.
 */
#include "ui/window.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/dos_drives.hpp"
#include "platform/paths.hpp"
#include "platform/term_cp437.hpp"
#include "ui/keys.hpp"
#include "ui/services.hpp"

namespace krf {

WindowLayerState window_layer;
UiState ui_state;

namespace {

// The list is searched by address before valid_mark is read, so a pointer to a record that is no
// longer listed is not dereferenced.
bool is_open(const Window* w) {
  return w && std::find(window_layer.open.begin(), window_layer.open.end(), w) != window_layer.open.end() &&
         w->valid_mark == kWindowValidMark;
}

uint16_t blank(const Window& w) { return make_cell(' ', uint8_t(w.interior_attribute)); }

void draw_title(const Window& w) {
  if (!w.has_title || !w.title) return;
  const int length = int(std::strlen(w.title.get()));
  // With left 10, right 30 and length 6 the title starts at 10 + (20 - 6 + 2) / 2 = 18. A length
  // of 30 gives column 6, and the loop then drops what falls on or beyond the corners, cutting
  // both ends.
  int column = w.left + ((w.right - w.left) - length + 2) / 2;
  for (int i = 0; i < length; ++i, ++column) {
    if (column <= w.left || column >= w.right) continue;  // never over the corners or outside
    video_memory[w.top * kScreenColumns + column] = make_cell(uint8_t(w.title[i]), uint8_t(w.frame_attribute));
  }
  video_touch();
}

void draw_footer(const Window& w) {
  // Text may use columns left + 2 to right - 2, which is the right - left - 3 cells
  // window_set_footer cuts to.
  int column = w.left + 2;
  for (size_t i = 0; i < w.footer.size() && column < w.right - 1; ++i, ++column)
    video_memory[w.bottom * kScreenColumns + column] = make_cell(uint8_t(w.footer[i]), uint8_t(w.frame_attribute));
  video_touch();
}

void draw_frame_and_title(const Window& w) {
  video_frame(w.top, w.left, w.bottom, w.right, uint8_t(w.frame_attribute), w.frame);
  draw_title(w);
  draw_footer(w);
}

// Interior image -> screen, all of it.
void copy_interior(const Window& w) {
  if (!w.interior) return;
  const int rows = w.interior_rows(), cols = w.interior_columns();
  for (int r = 0; r < rows; ++r)
    std::copy_n(w.interior.get() + r * cols, cols, video_memory + (w.top + 1 + r) * kScreenColumns + w.left + 1);
  video_touch();
}

// Draws ever larger rectangles from the centre, one row and three columns further on each side per
// step, clamped to the window. For rows 5 to 15 and columns 10 to 50 it starts at rows 9-10,
// columns 29-30, and the right side, with 20 columns to go, needs 7 steps.
void show_exploding(const Window& w) {
  const int rows = w.interior_rows(), cols = w.interior_columns();
  const int centre_row = w.top + (w.bottom - w.top) / 2;
  const int centre_column = w.left + (w.right - w.left) / 2;
  int t = std::max<int>(centre_row - 1, w.top), b = centre_row;
  int l = std::max<int>(centre_column - 1, w.left), r = centre_column;
  bool drawn = false;
  while (t != w.top || b != w.bottom || l != w.left || r != w.right) {
    const int pt = t, pb = b, pl = l, pr = r;
    t = std::max<int>(t - 1, w.top);
    b = std::min<int>(b + 1, w.bottom);
    l = std::max<int>(l - 3, w.left);
    r = std::min<int>(r + 3, w.right);
    video_frame(t, l, b, r, uint8_t(w.frame_attribute), w.frame);
    if (w.interior) {
      for (int row = t + 1; row < b; ++row)
        for (int col = l + 1; col < r; ++col) {
          // Cells strictly inside the previous rectangle already hold the interior. Those under
          // the previous frame line do not, so they are copied now, or old frame lines would stay
          // behind inside the window.
          const bool was_inside = row > pt && row < pb && col > pl && col < pr;
          if (was_inside) continue;
          const int ir = row - w.top - 1, ic = col - w.left - 1;
          if (ir >= 0 && ir < rows && ic >= 0 && ic < cols)
            video_memory[row * kScreenColumns + col] = w.interior[ir * cols + ic];
        }
    }
    drawn = true;
  }
  // Only a one-cell window gets here, because its starting rectangle is already the final one.
  if (!drawn) {  // a window too small to grow is simply drawn
    copy_interior(w);
    video_frame(w.top, w.left, w.bottom, w.right, uint8_t(w.frame_attribute), w.frame);
  }
  draw_title(w);
}

// One writer for both targets: the interior image, or the screen inside the
// window.
struct TextTarget {
  Window& w;
  uint8_t attribute;
  bool screen;
  // Relative to the interior. They start from the window's cursor and are written back by
  // write_text once the text is done.
  int row, column;

  int rows() const { return w.interior_rows(); }
  int cols() const { return w.interior_columns(); }

  void put(uint8_t c) {
    const uint16_t cell = make_cell(c, attribute);
    if (screen)
      video_memory[(w.top + 1 + row) * kScreenColumns + w.left + 1 + column] = cell;
    else if (w.interior)
      w.interior[row * cols() + column] = cell;
    // Wrapping happens as soon as the last column is filled, not at the next character. In a
    // 10-column window ten characters and a LF therefore leave an empty row, and filling the
    // bottom right cell scrolls at once.
    if (++column >= cols()) new_line();
  }

  void new_line() {
    column = 0;
    if (++row >= rows()) {
      row = rows() - 1;
      scroll();
    }
  }

  void scroll() {
    const int n = rows(), width = cols();
    if (!screen) {
      if (!w.interior) return;
      uint16_t* img = w.interior.get();
      // Source and destination overlap, hence memmove. With a single row it moves nothing and the
      // fill below blanks that row.
      std::memmove(img, img + width, sizeof(uint16_t) * size_t(width) * size_t(n - 1));
      std::fill_n(img + (n - 1) * width, width, blank(w));
      return;
    }
    const int top = w.top + 1, left = w.left + 1;
    // The rows go through a temporary buffer, one row up. A single row has nothing to move and is
    // only blanked.
    if (n > 1) {
      std::unique_ptr<uint16_t[]> tmp(new (std::nothrow) uint16_t[size_t(n - 1) * size_t(width)]);
      if (!tmp) return;  // no memory: the screen is not scrolled
      video_save(top + 1, left, top + n - 1, left + width - 1, tmp.get());
      video_restore(top, left, top + n - 2, left + width - 1, tmp.get());
    }
    video_fill(top + n - 1, left, top + n - 1, left + width - 1, blank(w));
  }

  void write(const char* text, size_t length) {
    // Without an interior there is no valid cell, and put would write outside it.
    if (rows() <= 0 || cols() <= 0) return;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t c = uint8_t(text[i]);
      switch (c) {
        case 0x00: break;
        case 0x0D: column = 0; break;
        case 0x08:
          if (column > 0) {
            --column;
          } else {
            column = cols() - 1;
            if (row > 0) --row;
          }
          break;
        case 0x09:
          // A fixed run of blanks, not a tab stop: from column 3 the cursor goes to 11, not 8. The
          // blanks wrap and scroll like other characters.
          for (int k = 0; k < 8; ++k) put(' ');
          break;
        case 0x0A: new_line(); break;
        default: put(c); break;
      }
    }
  }
};

// Continues at the window's cursor and stores the end position there, so successive calls join up.
// As both targets share this cursor, image text written after screen text starts where the screen
// text stopped.
int write_text(Window& w, uint8_t attribute, bool screen, const char* text, size_t length) {
  TextTarget t{w, attribute, screen, w.cursor_row, w.cursor_column};
  t.write(text, length);
  if (screen) {
    video_touch();
    window_set_cursor(w, t.row, t.column);  // the hardware cursor follows the text
  } else {
    w.cursor_row = uint8_t(t.row);
    w.cursor_column = uint8_t(t.column);
  }
  return 0;
}

int vformat_into(Window* w, bool has_attribute, uint8_t attribute, bool screen, const char* format, va_list ap) {
  // The screen forms pass the current window unchecked, so null means there is none.
  if (!w) return -1;
  char buf[kWindowTextLimit + 1];
  int n = std::vsnprintf(buf, sizeof buf, format ? format : "", ap);
  if (n < 0) n = 0;
  // vsnprintf returns the length the full text would have had: 250 characters give n = 250, but
  // only 199 are in buf.
  if (n > kWindowTextLimit) n = kWindowTextLimit;
  return write_text(*w, has_attribute ? attribute : uint8_t(w->interior_attribute), screen, buf, size_t(n));
}

}  // namespace

Window::~Window() {
  if (valid_mark != kWindowValidMark) return;
  // Hiding must come first, since window_close frees the saved background. Both calls check the
  // open list, so a record that was dropped from it is left alone.
  if (state == 2) window_hide(*this);
  window_close(*this);
}

int window_open(Window& w, int top, int left, int bottom, int right, OpenStyle style, const char* frame,
                uint8_t frame_attribute, uint8_t interior_attribute) {
  if (is_open(&w)) {  // opening an open record again starts it afresh
    window_hide(w);
    window_close(w);
  }
  if (window_layer.open_count == 0) {
    video_init();
    window_layer.current = nullptr;
  }
  top = std::clamp(top, 0, kScreenRows - 1);
  left = std::clamp(left, 0, kScreenColumns - 1);
  // The lower bound is the already clamped top, so the corners cannot end up inverted: top 30 and
  // bottom 40 both become 24.
  bottom = std::clamp(bottom, top, kScreenRows - 1);
  right = std::clamp(right, left, kScreenColumns - 1);
  w.state = 1;
  w.open_style = style;
  w.title.reset();
  w.has_title = 0;
  w.top = uint8_t(top);
  w.left = uint8_t(left);
  w.bottom = uint8_t(bottom);
  w.right = uint8_t(right);
  // Exactly six characters are read, so a caller's frame must have at least that many.
  std::memcpy(w.frame, frame ? frame : frame_double, 6);
  w.frame[6] = 0;
  w.frame_attribute = frame_attribute;
  w.interior_attribute = interior_attribute;
  w.cursor_row = 0;
  w.cursor_column = 0;
  // Rows 5 to 15 and columns 10 to 50 give 9 x 39 = 351 interior cells and 11 x 41 = 451 for the
  // background. A window without an interior asks for zero cells, which still yields a non-null
  // pointer and counts as success.
  const size_t inner = size_t(w.interior_rows()) * size_t(w.interior_columns());
  const size_t outer = size_t(bottom - top + 1) * size_t(right - left + 1);
  w.interior.reset(new (std::nothrow) uint16_t[inner]);
  w.background.reset(new (std::nothrow) uint16_t[outer]);
  if (w.interior) std::fill_n(w.interior.get(), inner, blank(w));
  w.valid_mark = kWindowValidMark;
  // The record is listed even if an allocation failed, so that window_close can free the other
  // buffer and keep the count right. Drawing and saving skip a null buffer.
  ++window_layer.open_count;
  window_layer.open.push_back(&w);
  return w.interior && w.background ? 0 : -2;
}

int window_set_title(Window& w, const char* text) {
  if (!is_open(&w)) return -1;
  // The old title goes first, so after -2 the window has none. The text must not point into that
  // old title.
  w.title.reset();
  w.has_title = 0;
  if (text) {
    const size_t n = std::strlen(text);
    w.title.reset(new (std::nothrow) char[n + 1]);
    if (!w.title) return -2;
    std::memcpy(w.title.get(), text, n + 1);
    w.has_title = 1;
  }
  // The whole frame is redrawn so that a shorter title leaves no remains of a longer one.
  if (window_layer.current == &w) draw_frame_and_title(w);
  return 0;
}

void window_name_host_file(Window& w, const char* dos_path, const std::string& host_name, std::string_view label) {
  char shown[kDosMaxPath + 1] = {};
  path_name_part(shown, dos_path);
  // When the names agree, an earlier footer stays as it is.
  if (!host_name.empty() && host_name != shown) window_set_footer(w, " " + std::string(label) + host_name + " ");
}

int window_set_footer(Window& w, std::string_view utf8) {
  if (!is_open(&w)) return -1;
  std::string text = utf8_shown_in_cp437(utf8);
  // For left 0 and right 20 there is room for 17 characters, and a text of 25 becomes 13
  // characters plus "... ". The width test keeps a narrow window's negative difference from
  // turning into a huge size_t.
  const size_t room = w.right - w.left > 4 ? size_t(w.right - w.left - 3) : 0;
  if (text.size() > room) text = room > 4 ? text.substr(0, room - 4) + "... " : text.substr(0, room);
  w.footer = std::move(text);
  if (window_layer.current == &w) draw_frame_and_title(w);
  return 0;
}

Window* window_show(Window& w) {
  // Showing a shown window again would save its own cells as the background, and hiding it would
  // then leave it on the screen.
  if (!is_open(&w) || w.state == 2) return window_layer.current;
  // Set before drawing, because window_set_cursor below moves the hardware cursor only for the
  // current window.
  window_layer.current = &w;
  w.state = 2;
  // Must run before anything is drawn, while video memory still holds what lies underneath.
  video_save(w.top, w.left, w.bottom, w.right, w.background.get());
  if (w.open_style == open_exploding) {
    show_exploding(w);
  } else {
    copy_interior(w);
    draw_frame_and_title(w);
  }
  window_set_cursor(w, w.cursor_row, w.cursor_column);
  video_present();
  return window_layer.current;
}

void window_hide(Window& w) {
  if (!is_open(&w) || w.state != 2) return;
  w.state = 1;
  // Copies the background back blindly. If A is covered by B and A is hidden first, hiding B
  // afterwards puts A's cells back on the screen.
  video_restore(w.top, w.left, w.bottom, w.right, w.background.get());
  // No earlier window takes over: the screen output functions return -1 until one is selected or
  // shown.
  if (window_layer.current == &w) window_layer.current = nullptr;
  video_present();
}

int window_close(Window& w) {
  if (!is_open(&w)) return 0;
  w.interior.reset();
  w.background.reset();
  w.title.reset();
  w.has_title = 0;
  w.valid_mark = 0;
  w.state = 0;
  if (window_layer.open_count > 0) --window_layer.open_count;
  std::erase(window_layer.open, &w);
  if (window_layer.current == &w) window_layer.current = nullptr;
  return 0;
}

Window* window_select(Window* w) {
  if (w && is_open(w) && w->state == 2) {
    window_layer.current = w;
    // The extra 1 steps over the frame line, as the stored cursor is relative to the interior.
    cursor_set_position(w->top + w->cursor_row + 1, w->left + w->cursor_column + 1);
  }
  return window_layer.current;
}

uint16_t window_cursor(const Window& w) { return uint16_t(w.cursor_row << 8 | w.cursor_column); }

void window_set_cursor(Window& w, int row, int column) {
  // With no interior the bound would be -1, below the lower limit, which std::clamp does not
  // allow; max keeps it at 0.
  row = std::clamp(row, 0, std::max(w.interior_rows() - 1, 0));
  column = std::clamp(column, 0, std::max(w.interior_columns() - 1, 0));
  w.cursor_row = uint8_t(row);
  w.cursor_column = uint8_t(column);
  if (window_layer.current == &w) cursor_set_position(w.top + row + 1, w.left + column + 1);
}

int window_printf(Window& w, const char* format, ...) {
  if (!is_open(&w)) return -1;
  va_list ap;
  va_start(ap, format);
  int r = vformat_into(&w, false, 0, false, format, ap);
  va_end(ap);
  return r;
}

int window_printf_attr(Window& w, uint8_t attribute, const char* format, ...) {
  if (!is_open(&w)) return -1;
  va_list ap;
  va_start(ap, format);
  int r = vformat_into(&w, true, attribute, false, format, ap);
  va_end(ap);
  return r;
}

int window_write(Window& w, std::string_view text) {
  if (!is_open(&w)) return -1;
  return write_text(w, uint8_t(w.interior_attribute), false, text.data(), text.size());
}

int window_write_attr(Window& w, uint8_t attribute, std::string_view text) {
  if (!is_open(&w)) return -1;
  return write_text(w, attribute, false, text.data(), text.size());
}

int screen_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vformat_into(window_layer.current, false, 0, true, format, ap);
  va_end(ap);
  return r;
}

int screen_printf_attr(uint8_t attribute, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vformat_into(window_layer.current, true, attribute, true, format, ap);
  va_end(ap);
  return r;
}

int screen_write(std::string_view text) {
  Window* w = window_layer.current;
  if (!w) return -1;
  return write_text(*w, uint8_t(w->interior_attribute), true, text.data(), text.size());
}

int screen_write_attr(uint8_t attribute, std::string_view text) {
  Window* w = window_layer.current;
  if (!w) return -1;
  return write_text(*w, attribute, true, text.data(), text.size());
}

int window_refresh() {
  Window* w = window_layer.current;
  if (!w) return -1;
  // Text from the screen output functions is not in the image, so this overwrites it.
  copy_interior(*w);
  window_set_cursor(*w, w->cursor_row, w->cursor_column);
  return 0;
}

int window_clear() {
  Window* w = window_layer.current;
  if (!w) return -1;
  if (w->interior_rows() > 0 && w->interior_columns() > 0)
    video_fill(w->top + 1, w->left + 1, w->bottom - 1, w->right - 1, blank(*w));
  window_set_cursor(*w, 0, 0);
  return 0;
}

void screen_clear(uint8_t attribute) {
  video_fill(0, 0, kScreenRows - 1, kScreenColumns - 1, make_cell(' ', attribute));
}

void help_context_set(uint16_t count, const uint16_t* locations) {
  HelpContext& h = ui_state.help;
  h = HelpContext{};
  // The count is kept even when locations is null; the slots are then all 0.
  h.count = std::min<uint16_t>(count, kHelpSlots);
  if (locations) std::copy_n(locations, h.count, h.locations);
}

void ui_save(UiState& saved) {
  Window* w = window_select(nullptr);
  ui_state.current_window = w;
  ui_state.window_cursor = w ? window_cursor(*w) : 0;
  ui_state.window_cursor_column = w ? w->cursor_column : 0;
  ui_state.window_cursor_row = w ? w->cursor_row : 0;
  ui_state.cursor_column = video_state.cursor_column;
  ui_state.cursor_row = video_state.cursor_row;
  saved = ui_state;
}

void ui_restore(const UiState& saved) {
  ui_state = saved;
  Window* w = saved.current_window;
  // The window may have been closed since the save, so it is checked before use; otherwise only
  // the hardware cursor is put back.
  if (w && is_open(w)) {
    // The cursor is stored first because window_select places the hardware cursor from it.
    window_set_cursor(*w, saved.window_cursor_row, saved.window_cursor_column);
    window_select(w);
  } else {
    cursor_set_position(saved.cursor_row, saved.cursor_column);
  }
  // The starting shape 6 to 7 fails the test (7 < 7) and selects cursor_underline; 0 to 7 passes
  // (1 < 7) and selects cursor_block.
  if (saved.cursor_start_line + 1 < saved.cursor_end_line)
    cursor_block();
  else
    cursor_underline();
  if (saved.cursor_visible)
    cursor_show();
  else
    cursor_hide();
}

}  // namespace krf
