// The one small interface between the screen kit and a terminal.  The kit
// keeps the 80x25 "video memory" itself; a backend only shows finished
// frames, hands out keys and mouse actions, rings the bell and steps aside
// for a shell.  Backends: the ncursesw one for real terminals
// (term_ncurses.hpp) and the headless one for tests (term_headless.hpp).
#pragma once
#include <cstdint>

#include "platform/term_keycodes.hpp"

namespace krf {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenCells = kScreenRows * kScreenColumns;

// One finished frame: 80x25 cells (CP437 character low byte, PC attribute high
// byte), row by row, and the text cursor.  Scan lines 0-7 on colour, 0-13 on
// monochrome; a start line below the end line's half is a block cursor.
struct ScreenImage {
  const uint16_t* cells = nullptr;
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;
  int cursor_start_line = 6;
  int cursor_end_line = 7;
};

// What a mouse driver keeps: release counters of the left (0) and right (1)
// buttons since they were last read, wheel turns, and the pointer's text cell.
// The backend fills it from the terminal's reports; the kit reads and resets.
struct MouseDevice {
  bool present = false;
  uint16_t releases[2] = {0, 0};
  uint16_t wheel_up = 0;
  uint16_t wheel_down = 0;
  int row = 0;
  int column = 0;
};

struct TermBackend {
  virtual ~TermBackend() = default;
  // Shows the frame (the backend may skip cells it already shows).
  virtual void present(const ScreenImage& image) = 0;
  // Non-blocking: takes in what the terminal has sent; true if a key waits.
  virtual bool key_waiting() = 0;
  // Takes the next key, waiting for one if none waits.
  virtual KeyCode key_read() = 0;
  // Waits until a key or a mouse action arrives, or max_ms pass; true if
  // input arrived.  A headless backend with nothing scripted fails the test.
  virtual bool wait_input(uint32_t max_ms) = 0;
  virtual MouseDevice& mouse() = 0;
  // Typed characters the code page lacks, dropped since the last call: the
  // kit answers each with its beep.
  virtual int take_refused() = 0;
  virtual void bell() = 0;
  // False on a terminal that cannot show colour: attributes are then shown
  // the monochrome way.
  virtual bool has_colour() const = 0;
  // Gives the terminal back as it was found (for a shell), and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

// The backend in use.  Null until one is set: the kit then draws into its
// memory only, and a read of a key returns Esc.
TermBackend* term_backend();
void term_set_backend(TermBackend* backend);

}  // namespace krf
