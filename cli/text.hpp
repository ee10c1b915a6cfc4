// Names made safe to show on a terminal.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace krf::cli {

// A host name or path as a message shows it: valid UTF-8 as it is, control
// characters and bytes that are not UTF-8 as \xNN, so that no name can
// move the cursor or change the terminal.
std::string shown(std::string_view name);

}  // namespace krf::cli
