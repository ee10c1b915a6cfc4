// Framed windows and the UI-state snapshot.
//
// A Window is owned by the screen that uses it (usually a local).  Each
// window keeps the screen area it covers while shown and an off-screen image
// of its interior, so text can be composed before showing it and the screen
// comes back exactly as it was when the window is hidden.  Windows must be
// hidden in the reverse order of showing.  A window still open when its
// record goes out of scope is hidden and closed then.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/video.hpp"

namespace krf {

enum OpenStyle : uint8_t {
  open_plain = 1,      // drawn at once
  open_exploding = 2,  // grows from its centre
};

// Frame character sets, CP437: top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical.
inline constexpr char frame_double[7] = "\xC9\xBB\xC8\xBC\xCD\xBA";    // the ordinary frame
inline constexpr char frame_tee_top[7] = "\xCB\xCB\xC8\xBC\xCD\xBA";   // hangs from a double line
inline constexpr char frame_tee_both[7] = "\xCC\xB9\xCC\xB9\xCD\xBA";  // joined above and below
inline constexpr char frame_blank[7] = "      ";                        // no visible frame

inline constexpr uint16_t kWindowValidMark = 0x1234;
inline constexpr int kWindowTextLimit = 199;  // printf-style output is cut here

struct Window {
  uint8_t state = 0;  // 1 created, 2 shown
  uint8_t open_style = open_plain;
  std::unique_ptr<char[]> title;
  uint8_t has_title = 0;
  std::string footer;  // CP437 text on the bottom frame line, from its third column
  uint8_t top = 0, left = 0, bottom = 0, right = 0;  // frame lines
  char frame[7] = {};
  uint16_t frame_attribute = 0;
  uint16_t interior_attribute = 0;
  uint8_t cursor_row = 0;  // relative to the interior
  uint8_t cursor_column = 0;
  std::unique_ptr<uint16_t[]> interior;    // interior rows x columns cells
  std::unique_ptr<uint16_t[]> background;  // the screen under the whole window
  uint16_t valid_mark = 0;

  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  int interior_rows() const { return bottom - top - 1 > 0 ? bottom - top - 1 : 0; }
  int interior_columns() const { return right - left - 1 > 0 ? right - left - 1 : 0; }
};

// Globals of the window layer.
struct WindowLayerState {
  Window* current = nullptr;
  uint16_t open_count = 0;
  std::vector<Window*> open;  // every open record, so stale pointers are never followed
};
extern WindowLayerState window_layer;

// Opens (creates, not shown) a window; corners are the frame lines, clipped
// to the screen.  The first open while none is open runs video_init.
// 0, or -2 when a buffer could not be allocated (the record still needs
// window_close).
int window_open(Window& w, int top, int left, int bottom, int right, OpenStyle style,
                const char* frame, uint8_t frame_attribute, uint8_t interior_attribute);
// Sets the title drawn centred on the top frame line (redrawn at once if the
// window is current).  0; -1 for a record that is not open; -2 out of memory.
int window_set_title(Window& w, const char* text);
// Sets a line of text drawn on the bottom frame line from its third column
// (redrawn at once if the window is current): UTF-8 text, such as a host
// file's name, shown in code page 437 ('?' for a character it lacks), cut
// with "..." where the frame ends.  Empty text takes it away.
int window_set_footer(Window& w, std::string_view utf8);

// For a file that shows under another name (an alias): when host_name is
// not the last part of dos_path, " LABEL<host_name> " in the bottom frame.
void window_name_host_file(Window& w, const char* dos_path, const std::string& host_name, std::string_view label = "");

// Shows the window and makes it current; returns the current window.
Window* window_show(Window& w);
// Puts back the screen under the window; no current window afterwards if it
// was current.  Does nothing for a window not shown.
void window_hide(Window& w);
// Frees the buffers and the title (does not touch the screen: hide first).
// A record that is not open is ignored.  Returns 0.
int window_close(Window& w);
// With a shown window: makes it current and puts the hardware cursor at its
// cursor.  Returns the current window either way (null: only returns it).
Window* window_select(Window* w);
// row x 256 + column.
uint16_t window_cursor(const Window& w);
// Clamps to the interior and stores; moves the hardware cursor if current.
void window_set_cursor(Window& w, int row, int column);

// Text output into a window's interior image (not the screen), at its cursor:
// NUL nothing; CR column 0; backspace one left (from column 0 to the last
// column of the row above, on the first row to its last column), erasing
// nothing; tab eight blanks; LF a new line, scrolling at the bottom; any
// other byte a cell, with a new line after the last column.
// The printf forms cut their output at 199 characters.  Pass user text only
// through the write forms or as a "%s" argument, never as the format.
int window_printf(Window& w, const char* format, ...) __attribute__((format(printf, 2, 3)));
int window_printf_attr(Window& w, uint8_t attribute, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int window_write(Window& w, std::string_view text);
int window_write_attr(Window& w, uint8_t attribute, std::string_view text);

// The same rules, written on the screen inside the current window (in its
// interior attribute or the given one).  -1 with no current window.
int screen_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int screen_printf_attr(uint8_t attribute, const char* format, ...) __attribute__((format(printf, 2, 3)));
int screen_write(std::string_view text);
int screen_write_attr(uint8_t attribute, std::string_view text);

// Copies the current window's interior image to the screen and places the
// cursor.  -1 with no current window.
int window_refresh();
// Blanks the current window's interior on the screen (not its image) and
// puts its cursor at 0,0.  -1 with no current window.
int window_clear();
// Blanks the whole screen in one attribute.
void screen_clear(uint8_t attribute);

// ---- UI-state snapshot ----

inline constexpr int kHelpSlots = 25;

// The help locations F1 shows now.
struct HelpContext {
  uint16_t count = 0;
  uint16_t locations[kHelpSlots] = {};
};

struct UiState {
  HelpContext help;
  Window* current_window = nullptr;
  uint16_t window_cursor = 0;  // row x 256 + column
  uint8_t window_cursor_column = 0;
  uint8_t window_cursor_row = 0;
  uint8_t cursor_column = 0;  // hardware cursor
  uint8_t cursor_row = 0;
  uint16_t cursor_visible = 1;
  uint16_t cursor_start_line = 6;
  uint16_t cursor_end_line = 7;
};
// The live record.  Its help context, cursor visibility and shape are always
// current; ui_save fills in the rest.
extern UiState ui_state;

// Takes the first min(count, 25) locations as the live help context.
void help_context_set(uint16_t count, const uint16_t* locations);

// Records the current window, its cursor and the hardware cursor in the live
// record and copies the record into `saved`.
void ui_save(UiState& saved);
// Copies `saved` back: the saved window is selected with its cursor (or the
// hardware cursor put back), then cursor shape and visibility restored.
void ui_restore(const UiState& saved);

// ui_save now, ui_restore when it goes out of scope.
struct ScopedUiState {
  UiState saved;
  ScopedUiState() { ui_save(saved); }
  ~ScopedUiState() { ui_restore(saved); }
  ScopedUiState(const ScopedUiState&) = delete;
  ScopedUiState& operator=(const ScopedUiState&) = delete;
};

}  // namespace krf
