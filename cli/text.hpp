// Text helpers of the command line: UTF-8 read strictly, and names made
// safe to show on a terminal.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace krf::cli {

// Decodes the UTF-8 sequence at s[i]: the code point, and in `length` its
// bytes.  -1 (length 1) for a byte that starts no valid sequence (overlong
// forms and surrogates included).
long utf8_next(std::string_view s, size_t i, size_t& length);

// A host name or path as a message shows it: valid UTF-8 as it is, control
// characters and bytes that are not UTF-8 as \xNN, so that no name can
// move the cursor or change the terminal.
std::string shown(std::string_view name);

}  // namespace krf::cli
