/*
 * Feeds short manual sources to compile_manual and checks the text bytes, the index records and
 * the errors it returns. In a source, "@@" with a number opens a page, ";;" starts a comment and
 * braces hold colour markup. The result is one text with a "#" mark after each page, plus an index
 * whose offsets point into it. A source counts as good when the error list is empty.
 */
#include "help/manual_compiler.hpp"

#include <gtest/gtest.h>

#include <string>

namespace krf {
namespace {

// Returns a page's bytes with its last CR LF but without the mark. Stopping at the first "#" is
// enough because the compiler refuses that character in page text.
std::string page_bytes(const ManualBuild& b, size_t page) {
  const uint32_t from = b.pages.at(page).offset;
  std::string s;
  for (uint32_t i = from; i < b.text.size() && b.text[i] != '#'; ++i) s += static_cast<char>(b.text[i]);
  return s;
}

std::string lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\n";
  return s;
}

// Comments, titles, trailing blanks and trailing empty lines leave no bytes, and "{{" gives one
// brace. The second page starts at 20: 15 characters, CR LF, then "#" CR LF.
TEST(CompileManual, WritesPagesWithCrLfAndAMarkAndIndexesThem) {
  const ManualBuild b = compile_manual(
      ";; a comment\n"
      "@@ 20 The menu\n"
      "Use the arrows.   \n"
      "\n"
      "@@ 21 More\r\n"
      "{em}Esc{/em} and {hl}Home{/hl}; {{braces}\r\n"
      "\n\n");
  ASSERT_TRUE(b.errors.empty()) << b.errors.front();
  const std::string want_text =
      "Use the arrows.\r\n#\r\n"
      "\x1E" "Esc\x1E and \x1FHome\x1F; {braces}\r\n#\r\n";
  EXPECT_EQ(std::string(b.text.begin(), b.text.end()), want_text);
  EXPECT_EQ(help_record_location(b.index, 0), 20);
  EXPECT_EQ(help_record_offset(b.index, 0), 0u);
  EXPECT_EQ(help_record_location(b.index, 1), 21);
  EXPECT_EQ(help_record_offset(b.index, 1), 20u);
  for (size_t k = 2; k < kHelpIndexRecords; ++k) {
    EXPECT_EQ(help_record_location(b.index, k), kHelpUnusedLocation);
    EXPECT_EQ(help_record_offset(b.index, k), kHelpUnusedOffset);
  }
}

// Each character becomes one byte, however many its UTF-8 form takes.
TEST(CompileManual, ConvertsToCodePage437) {
  const ManualBuild b = compile_manual("@@ 1 x\nCafé ► ◄ █ ½ ≥ ⌂ ▬\n");
  ASSERT_TRUE(b.errors.empty()) << b.errors.front();
  EXPECT_EQ(page_bytes(b, 0), "Caf\x82 \x10 \x11 \xDB \xAB \xF2 \x7F \x16\r\n");
}

// Width is counted as displayed: 9 tabs are 72 columns, so 5 more characters make 77 and 6 are too
// many. The raw triangle is refused because its CP437 code is 1Eh, the text colour switch.
TEST(CompileManual, PageLimitsAreThoseOfTheHelpWindow) {
  const std::string w77(77, 'x');
  struct Case {
    const char* name;
    std::string source;
    bool good;
  } cases[] = {
      {"77 columns", "@@ 1 x\n" + w77 + "\n", true},
      {"78 columns", "@@ 1 x\n" + w77 + "x\n", false},
      {"tabs count eight", "@@ 1 x\n" + std::string(9, '\t') + "12345\n", true},
      {"tabs count eight, one over", "@@ 1 x\n" + std::string(9, '\t') + "123456\n", false},
      {"markup takes no room", "@@ 1 x\n{em}" + w77 + "{/em}\n", true},
      {"22 lines", "@@ 1 x\n" + lines(22, "a"), true},
      {"23 lines", "@@ 1 x\n" + lines(23, "a"), false},
      {"trailing empty lines do not count", "@@ 1 x\n" + lines(22, "a") + "\n\n\n", true},
      {"hash in the text", "@@ 1 x\nPass #2\n", false},
      {"no CP437 code", "@@ 1 x\nPrice 5 \xE2\x82\xAC\n", false},
      {"a control character", "@@ 1 x\nbell\x07\n", false},
      {"a colour switch typed raw", "@@ 1 x\nA\xE2\x96\xB2 is not allowed\n", false},
      {"bad UTF-8", "@@ 1 x\n\xC3(\n", false},
      {"{em} left open", "@@ 1 x\n{em}loud\n", false},
      {"{/hl} closing nothing", "@@ 1 x\nquiet{/hl}\n", false},
      {"unknown markup", "@@ 1 x\n{bold}x{/bold}\n", false},
      {"an empty page", "@@ 1 x\n\n@@ 2 y\ntext\n", false},
      {"same location twice", "@@ 1 x\na\n@@ 1 y\nb\n", false},
      {"location 0", "@@ 0 x\na\n", false},
      {"location FFFFh", "@@ 65535 x\na\n", false},
      {"header without a number", "@@ menu\na\n", false},
      {"text before the first page", "hello\n@@ 1 x\na\n", false},
      {"nothing at all", "", false},
  };
  for (const Case& c : cases) {
    const ManualBuild b = compile_manual(c.source);
    // front() is called only when there is an error, as it is undefined on an empty list.
    EXPECT_EQ(b.errors.empty(), c.good) << c.name << (b.errors.empty() ? "" : ": " + b.errors.front());
  }
}

// The index has 100 records, one for each page. The numbers all differ, so page 101 fails for the
// count and not as a duplicate.
TEST(CompileManual, HoldsAtMostAHundredPages) {
  std::string source;
  for (int i = 1; i <= 100; ++i) source += "@@ " + std::to_string(i) + " p\ntext\n";
  EXPECT_TRUE(compile_manual(source).errors.empty());
  source += "@@ 101 p\ntext\n";
  EXPECT_FALSE(compile_manual(source).errors.empty());
}

TEST(CompileManual, ErrorsNameTheSourceLine) {
  const ManualBuild b = compile_manual("@@ 1 x\nfine\nbad # here\n");
  ASSERT_EQ(b.errors.size(), 1u);
  // rfind with position 0 tests for a prefix. Lines count from 1 and the header is one of them.
  EXPECT_EQ(b.errors[0].rfind("line 3:", 0), 0u) << b.errors[0];
}

}  // namespace
}  // namespace krf
