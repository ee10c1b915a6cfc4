// Terminal input bytes -> PC key codes, for xterm-compatible terminals, tmux
// and the Linux console.  Pure: both backends and the tests feed it bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/term_keycodes.hpp"

namespace krf {

enum class TermEventKind : uint8_t {
  key,                  // `key` holds the KeyCode
  mouse_left_release,   // a left button let go
  mouse_right_release,  // a right button let go
  wheel_up,
  wheel_down,
  refused,              // a typed character code page 437 lacks (answer with the beep)
};

struct TermEvent {
  TermEventKind kind = TermEventKind::key;
  KeyCode key = 0;
  bool operator==(const TermEvent&) const = default;
};

struct KeyDecoder {
  std::string pending;  // bytes fed but not yet taken
  // Extra sequences learnt from the terminal description at run time
  // (Ctrl+Home, Ctrl+End, ...); consulted before the built-in rules.
  std::vector<std::pair<std::string, KeyCode>> extra;
  int mouse_button = -1;  // button of the last press in the old mouse protocol
};

void decoder_feed(KeyDecoder& d, std::string_view bytes);
// Adds a sequence the terminal description names for a key; ignores empty
// sequences and ones that do not start with Esc.
void decoder_add_sequence(KeyDecoder& d, std::string_view seq, KeyCode key);
// Takes the next event from the bytes fed so far.  Returns false when nothing
// complete is there: either nothing is pending or a sequence has only begun.
// With `timed_out` (no byte came for the escape delay) an unfinished
// sequence is decided as it stands: a lone Esc is the Esc key, Esc and one
// character is Alt with it, anything else is dropped.  Unknown sequences are
// always dropped whole, never leaving a stray key.
bool decoder_next(KeyDecoder& d, bool timed_out, TermEvent& out);

// All events of a byte string, the end taken as a pause.
std::vector<TermEvent> decode_all(std::string_view bytes);

// The escape delay in ms: $ESCDELAY when it is a number 1-10000, else 25.
int escape_delay_ms();

}  // namespace krf
