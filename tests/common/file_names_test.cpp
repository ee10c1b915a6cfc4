// The one plain-file-name rule and the DOS name characters both programs use.
#include "common/file_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace krf {
namespace {

TEST(FileNames, PlainNames) {
  for (const char* ok : {"A", "REPORT.~00", "...", ".hidden", "na me", "-x", "caf\xC3\xA9", "a`b", "a+b;c"})
    EXPECT_TRUE(is_plain_file_name(ok)) << ok;
  // Wildcards are refused too: a stored name must name exactly one file.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc", "a\\b", "C:X", "C:", "a\x01", "\x7F", "tab\tx",
                          "*.*", "a?", "?", "*"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

TEST(FileNames, DosNameCharacters) {
  std::string taken;
  for (int c = 1; c < 256; ++c)
    if (dos_name_char(char(c))) taken += char(c);
  EXPECT_EQ(taken, "!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~");
}

}  // namespace
}  // namespace krf
