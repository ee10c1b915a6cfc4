// Turns the manual's source (help/manual.txt) into the bytes of KRF_HM.TXT
// and KRF_HM.INX.  Used by the krf_helpc build tool and by its tests.
//
// Source format (UTF-8):
//   ;; comment                 a line starting with ";;" is skipped anywhere
//   @@ 20050 Quick start       starts the page of location 20050; the words
//                              after the number are a label for the editor
//   {em}...{/em}               secondary text colour (byte 1Eh at each end)
//   {hl}...{/hl}               secondary background (byte 1Fh at each end)
//   {{                         a literal "{"
// Every other character must exist in code page 437.  Trailing blanks and
// trailing empty lines of a page are dropped.  A page holds at most 22 lines
// of at most 77 columns (a tab counts 8), no "#", and markup closed by the
// end of the page.  At most 100 pages; each location once.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_index.hpp"

namespace krf {

inline constexpr int kHelpPageMaxLines = 22;
inline constexpr int kHelpPageMaxColumns = 77;

struct ManualPage {
  uint16_t location = 0;
  std::string label;
  int source_line = 0;  // line of its "@@" header, from 1
  uint32_t offset = 0;  // where it begins in the text file
};

struct ManualBuild {
  std::vector<ManualPage> pages;
  std::vector<uint8_t> text;  // KRF_HM.TXT
  HelpIndex index;            // KRF_HM.INX
  std::vector<std::string> errors;  // "line N: ..." ; the build is good when empty
};

ManualBuild compile_manual(std::string_view source);

// The code-page-437 byte for a Unicode code point that stands for itself in
// page text, or nothing.  Controls and the bytes the page format reserves
// (08h-0Ah, 0Dh, 1Eh, 1Fh, "#") have none.
std::optional<uint8_t> cp437_from_unicode(char32_t c);

}  // namespace krf
