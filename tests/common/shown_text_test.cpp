// The rule for showing outside text on a terminal.
#include "common/shown_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "common/file_names.hpp"

namespace krf {
namespace {

using namespace std::string_literals;

TEST(ShownText, HostileNamesAreEscapedAndPlainOnesPassUnchanged) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      // Printable text, ASCII or not, as it is.
      {"report.txt", "report.txt"},
      {"パスワード.txt", "パスワード.txt"},
      {"Grüße, Señor – ½ €", "Grüße, Señor – ½ €"},
      {"no-break\xC2\xA0space", "no-break\xC2\xA0space"},  // U+00A0, just past the C1 controls
      {"", ""},
      // C0 controls and DEL: title, colours, screen, and the rest.
      {"t\x1B]2;owned\x07.txt", "t\\x1B]2;owned\\x07.txt"},
      {"\x1B[41mred\x1B[0m", "\\x1B[41mred\\x1B[0m"},
      {"wipe\x1B[2J", "wipe\\x1B[2J"},
      {"a\nb\rc\td\x08"s + '\0' + "e", "a\\x0Ab\\x0Dc\\x09d\\x08\\x00e"},
      {"del\x7F", "del\\x7F"},
      // C1 controls: as raw bytes (not UTF-8) and written in UTF-8.
      {"csi\x9B" "31m", "csi\\x9B31m"},
      {"csi\xC2\x9B" "31m", "csi\\u009B31m"},
      {"\xC2\x80\xC2\x85\xC2\x9F", "\\u0080\\u0085\\u009F"},
      // Bidirectional controls.
      {"o\xE2\x80\xAEtxt.exe", "o\\u202Etxt.exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202A\\u202B\\u202C\\u202D"},
      {"\xE2\x81\xA6" "abc\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u2066abc\\u2067\\u2068\\u2069"},
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200E\\u200F\\u061C"},
      // Bytes that are not UTF-8: cut short, overlong, a surrogate, past
      // U+10FFFF, a lone continuation byte; one escape a byte.
      {"bad\xC3(", "bad\\xC3("},
      {"\xE2\x80", "\\xE2\\x80"},
      {"\xC0\xAF", "\\xC0\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"\x80" "x\xFF", "\\x80x\\xFF"},
      // A backslash is escaped, so that typed text never reads as an escape.
      {"back\\slash", "back\\\\slash"},
      {"\\x1B", "\\\\x1B"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.name), c.shown) << c.shown;
}

// The bytes a shown text stands for, read back from its escapes.
std::string read_back(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
    } else if (s[i + 1] == '\\') {
      out += '\\';
      i += 1;
    } else if (s[i + 1] == 'x') {
      out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      const uint32_t c = uint32_t(std::stoi(s.substr(i + 2, 4), nullptr, 16));
      if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
      } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
      }
      out += char(0x80 | (c & 0x3F));
      i += 5;
    }
  }
  return out;
}

// Random mixtures of controls, bidirectional marks, backslashes, broken and
// whole UTF-8 and plain letters: what is shown holds nothing a terminal acts
// on, and reads back to exactly the bytes given.
TEST(ShownText, AnyBytesShowSafelyAndReadBackExactly) {
  const std::string pieces[] = {"a", "Z", " ", "\\", "\\x41", "é", "パ", "\xC2\x9B", "\xE2\x80\xAE", "\xE2\x81\xA6",
                                "\xD8\x9C", "\xC2\xA0", "\xE2\x80", "\xF0\x9F\x94\x91"};
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int parts = int(rng() % 12);
    for (int p = 0; p < parts; ++p)
      text += rng() % 3 ? pieces[rng() % std::size(pieces)] : std::string(1, char(rng()));
    const std::string s = shown(text);
    ASSERT_EQ(read_back(s), text) << s;
    for (size_t i = 0; i < s.size();) {
      uint32_t c = 0;
      const size_t n = utf8_sequence(s, i, c);
      ASSERT_NE(n, 0u) << s;
      ASSERT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << s;
      ASSERT_FALSE(c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                   (c >= 0x2066 && c <= 0x2069))
          << s;
      i += n;
    }
  }
}

}  // namespace
}  // namespace krf
