// Raw keys, mouse, cursor shape, ticks and the beep.  Screens read keys
// through the macro-aware key input built on these, never directly.
#pragma once
#include <cstdint>

#include "platform/term_keycodes.hpp"

namespace krf {

// One global record.  The pending-key slot holds a key a non-blocking check
// already took from the mouse, so that the next read returns it.
struct InputState {
  KeyCode pending_key = 0;
  uint16_t mouse_present = 0;
  uint16_t mouse_vertical = 0;    // thresholds, in text rows / columns
  uint16_t mouse_horizontal = 0;
};
extern InputState input_state;

// The mouse pointer's rest cell: it is put back here after each arrow key.
inline constexpr int kMouseRestRow = 6;
inline constexpr int kMouseRestColumn = 50;

// The next key, waiting for one: the pending key first, then the mouse, then
// the keyboard.  The screen is presented before waiting.
KeyCode key_read_raw();
// Nonzero if input waits, without taking a keyboard key: the pending key, or
// a mouse key (parked in the pending slot), or 1 for a waiting keyboard key.
KeyCode key_peek_raw();
// Reads and drops everything waiting.
void key_flush();
// Waits until input is waiting or `ticks` ticks pass, whichever is first;
// returns key_peek_raw().  This is how a wait loop idles without spinning.
// (Headless: an empty script fails the test; a scripted pause passes its time.)
KeyCode key_wait_raw(uint16_t ticks);

// Nonzero if the terminal reports a mouse; sets the pointer on its rest cell
// and clears the button counters.
int mouse_init();
// A key from the mouse, or 0: left release Enter, right release Esc (one per
// poll, left first), wheel Up / Down, then the pointer beyond a threshold
// from its rest cell: Up, Down, Left or Right, and the pointer goes back.
KeyCode mouse_poll();
void mouse_set_sensitivity(uint16_t vertical, uint16_t horizontal);

// Cursor: visibility and shape are kept in the live UiState.
void cursor_show();
void cursor_hide();
void cursor_block();      // insert mode
void cursor_underline();  // overwrite mode and normal
void cursor_half();       // around the DOS shell; not kept in the UiState

// Waits until the tick counter has moved on by more than n ticks (n to n+1
// ticks), across a wrap of its low 16 bits.  Presents the screen first.
void delay_ticks(uint16_t n);
// The error beep: only when ui_look.sound is 'Y' -- the terminal bell for the
// 350 Hz tone and a one-tick wait.  Otherwise returns at once.
void beep();

}  // namespace krf
