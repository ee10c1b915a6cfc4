// Test support: a GoogleTest fixture that runs screen code on the headless
// terminal with a virtual clock.
//
//   class MyScreen : public krf::ScreenTest {};
//   TEST_F(MyScreen, AsksAgain) {
//     term.queue_text("y");
//     term.queue_key(krf::kKeyEnter);
//     ... run the screen ...
//     EXPECT_EQ(text(10, 21, 14), "\u2554 Out of ...");   // what a person sees
//     EXPECT_EQ(attr(10, 21), 0x13);
//   }
//
// If the screen code waits for a key after the script is used up, the test
// fails at once with HeadlessScriptEmpty and a dump of the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/term_headless.hpp"
#include "ui/key_input.hpp"

namespace krf {

// The key hooks the program installs that tests keep as they are: macros
// found in the macro file, and the kept key emptied when the screen blanks.
// Fixtures add their own help, shell and macro-menu stand-ins.
KeyHooks program_key_hooks();

class ScreenTest : public ::testing::Test {
 protected:
  // Resets every record of the kit, sets `config` to the colour defaults,
  // starts the virtual clock (ticks 0x10000, noon) and installs `term`.
  void SetUp() override;
  void TearDown() override;

  HeadlessBackend term;

  // A stretch of a row as UTF-8 (CP437 glyphs), read from video memory.
  std::string text(int row, int column, int length) const;
  std::string row(int r) const { return text(r, 0, 80); }
  // CP437 character and attribute of one cell.
  uint8_t ch(int row, int column) const;
  uint8_t attr(int row, int column) const;
  // The whole screen's cells, to compare before and after.
  std::vector<uint16_t> cells() const;
  // The whole screen as UTF-8 rows (for failure messages).
  std::string dump() const;
};

}  // namespace krf
