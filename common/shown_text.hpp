// The one rule for showing outside text -- a file name, a path, an argument,
// a name kept inside a file -- in a message on a terminal.
#pragma once
#include <string>
#include <string_view>

namespace krf {

// `text` as a message shows it.  Valid UTF-8 that prints passes through
// unchanged; everything that could move the cursor, change the terminal or
// turn the line around is written as an escape instead:
//   \xHH    a control character (00h-1Fh, 7Fh), or a byte that does not
//           start a valid UTF-8 sequence (raw 80h-9Fh included), one escape
//           a byte
//   \uHHHH  a C1 control written in UTF-8 (U+0080-U+009F), and the
//           bidirectional controls U+061C, U+200E, U+200F, U+202A-U+202E
//           and U+2066-U+2069
//   \\      a backslash
// with upper-case hexadecimal digits.  Every backslash shown starts one of
// these, so the bytes a shown name stands for can always be read back.
std::string shown(std::string_view text);

}  // namespace krf
