// Message and confirmation boxes: every error report, notice, yes/no
// question, option choice and one-line prompt is one call of message_box
// with a constant description of the box.
#pragma once
#include <cstdint>

#include "platform/term_keycodes.hpp"

namespace krf {

enum BoxKind : uint8_t {
  box_ack,      // any key; result: the key
  box_yes_no,   // 'Y', 'N' or Esc
  box_option,   // a key of the key set (upper-cased) or Esc; empty set: any key
  box_char,     // one-character field; Esc, or the character (0 if none)
  box_string,   // a field of the given width; Esc (buffer unchanged) or 0
  box_notice,   // about 50 ticks, ended early by a waiting key (left unread); 0
};

// Title (undecorated), key set / allowed characters, the number of lines as
// decimal digits, then the lines.  A line may point at a caller's buffer.
struct MessageBoxSpec {
  const char* title;
  const char* keys;
  const char* count;
  const char* lines[20];
};

// A help list: a count and that many locations (at most 25 are taken).
struct HelpList {
  uint16_t count;
  uint16_t locations[25];
};
inline constexpr HelpList kNoHelp{0, {}};

// row 0-22 puts the top frame there, any other value (25) centres the box;
// scheme 1 on secondary_background, 2 on alternate_background; width is the
// field width of box_string; buffer is the field's text in and out (for
// box_string it must hold the field width and a NUL, or its initial text if
// that is longer; box_char writes two bytes).
KeyCode message_box(BoxKind kind, int row, int scheme, int width, char* buffer, const HelpList& help,
                    const MessageBoxSpec& desc);

// The error report most screens use: beep, then a centred acknowledge box
// on the secondary background with count (1-20) lines.
void report_box(const char* title, const HelpList& help, const char* const* lines, int count);

// The kit's own box: beep, then "Out of Memory" (help location 1000).
void out_of_memory_box();

}  // namespace krf
