// A terminal window smaller than the 80x25 screen: the notice shown in its
// place, and the few keys that act while it shows.  Every other key is read
// and dropped, as it would act on a screen nobody sees.
#pragma once
#include <string>

#include "platform/term_keycodes.hpp"

namespace krf {

enum class SmallWindowKey {
  ignored,
  leave,        // q or Esc: krf ends, the terminal given back, nothing saved
  ask_to_grow,  // g: the terminal is asked for 80x25 (kGrowRequest)
};

SmallWindowKey small_window_key(KeyCode key);

// The xterm window-size request for 25 rows of 80 columns; terminals that do
// not take it ignore it.  Sent only when the user asks with g.
inline constexpr char kGrowRequest[] = "\x1b[8;25;80t";

// The notice for a window of columns x rows: a sentence a line, each line
// to be wrapped to the window's width.
std::string small_window_notice(int columns, int rows);

}  // namespace krf
