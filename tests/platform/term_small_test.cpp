#include "platform/term_small.hpp"

#include <gtest/gtest.h>

#include <string>

namespace krf {
namespace {

TEST(SmallWindow, OnlyTheKeysTheNoticeNamesAct) {
  const struct {
    KeyCode key;
    SmallWindowKey action;
  } cases[] = {
      {'q', SmallWindowKey::leave},          {'Q', SmallWindowKey::leave},
      {kKeyEsc, SmallWindowKey::leave},      {'g', SmallWindowKey::ask_to_grow},
      {'G', SmallWindowKey::ask_to_grow},    {0x0003, SmallWindowKey::ignored},  // Ctrl+C
      {0x001C, SmallWindowKey::ignored},     {0x001A, SmallWindowKey::ignored},  // Ctrl+\, Ctrl+Z
      {kKeyCtrlD, SmallWindowKey::ignored},  {0x4400, SmallWindowKey::ignored},  // F10
      {kKeyEnter, SmallWindowKey::ignored},  {'x', SmallWindowKey::ignored},
      {0x1071, SmallWindowKey::ignored},     {0x2200, SmallWindowKey::ignored},  // Alt+Q, Alt+G
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(small_window_key(c.key), c.action);
  }
}

TEST(SmallWindow, TheNoticeSaysTheSizeHowToGrowAndHowToLeave) {
  const std::string notice = small_window_notice(80, 24);
  EXPECT_EQ(notice,
            "Krypsafe needs a window of at least 80x25 characters (this one is 80x24).\n"
            "Make the window larger, or press g to ask the terminal to make it 80x25.\n"
            "Press q or Esc to leave krf (nothing is saved).\n"
            "Keys typed until then are ignored.");
  EXPECT_NE(small_window_notice(40, 10).find("(this one is 40x10)"), std::string::npos);
  EXPECT_EQ(std::string(kGrowRequest), "\x1b[8;25;80t");
}

}  // namespace
}  // namespace krf
