// The PC services the program calls directly, on a terminal.
#pragma once
#include <cstdint>

namespace krf {

// True unless the terminal cannot show colour (the monochrome screen).
bool is_colour_mode();
// Available memory in KB, at most 32767.
int free_memory_kb();

// The hardware cursor on the screen (0-based, clamped to 80x25).
void cursor_set_position(int row, int column);
void cursor_get_position(int& row, int& column);

// Program-wide: 1 when the user left a field, dialog, listing or prompt with
// Esc.  Callers clear it before asking and test it afterwards.
extern uint16_t cancel_flag;

}  // namespace krf
