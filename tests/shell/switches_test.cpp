/*
 * Feeds argument lists to parse_switches and compares its return value, its console output and the
 * globals config_dir, config_name and macro_file_name with what is expected. Those globals outlive
 * a call, so the table-driven test puts them into a known state before each row. The other tests
 * pin the exact text of the invalid-switch message, the lowest accepted DOS version, and the
 * verdict and text of memory_check.
 */
#include "shell/switches.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_file.hpp"
#include "ui/key_input.hpp"

namespace krf {
namespace {

// The pointers are borrowed: some rows take c_str() of strings local to the test, which therefore
// have to outlive the table.
struct SwitchCase {
  const char* what;
  std::vector<std::string> args;
  const char* dir;
  const char* name;
  const char* macro;
  int invalid;
};

TEST(Switches, Cases) {
  // 3 + 56 + 1 = 60 characters; dir61 has one D more, so the two rows stand on either side of the
  // length limit.
  const std::string dir60 = "C:\\" + std::string(56, 'D') + "\\";  // 60 characters
  const std::string dir61 = "C:\\" + std::string(57, 'D') + "\\";
  const std::string mac127 = std::string(127, 'M');
  const SwitchCase cases[] = {
      {"/C= with a directory", {"/C=D:\\CFG\\MY.CNF"}, "D:\\CFG\\", "MY.CNF", "KRF.MAC", 0},
      {"/c= the same", {"/c=D:\\CFG\\MY.CNF"}, "D:\\CFG\\", "MY.CNF", "KRF.MAC", 0},
      {"no directory: the current one", {"/c=MY.CNF"}, "", "MY.CNF", "KRF.MAC", 0},
      {"not upper-cased here", {"/c=d:my.cnf"}, "d:", "my.cnf", "KRF.MAC", 0},
      {"a trailing backslash: no name", {"/c=D:\\CFG\\"}, "D:\\CFG\\", "", "KRF.MAC", 0},
      {"/c= alone is invalid", {"/c="}, "C:\\START", "KRF.CNF", "KRF.MAC", 1},
      {"a minus sign is invalid", {"-x"}, "C:\\START", "KRF.CNF", "KRF.MAC", 1},
      {"another letter is ignored", {"/x=anything at all"}, "C:\\START", "KRF.CNF", "KRF.MAC", 0},
      {"/m= takes the whole value", {"/m=A:\\KEYS.MAC"}, "C:\\START", "KRF.CNF", "A:\\KEYS.MAC", 0},
      {"later switches win", {"/c=A.CNF", "/M=X.MAC", "/C=B.CNF"}, "", "B.CNF", "X.MAC", 0},
      {"a 60-character directory fits", {"/c=" + dir60 + "A.CNF"}, dir60.c_str(), "A.CNF", "KRF.MAC", 0},
      {"a 61-character directory is refused", {"/c=" + dir61 + "A.CNF"}, "C:\\START", "KRF.CNF", "KRF.MAC", 1},
      {"a 13-character name is refused", {"/c=ABCDEFGHI.CNF"}, "C:\\START", "KRF.CNF", "KRF.MAC", 1},
      {"a 127-character macro file fits", {"/m=" + mac127}, "C:\\START", "KRF.CNF", mac127.c_str(), 0},
      {"a 128-character macro file is refused", {"/m=" + mac127 + "M"}, "C:\\START", "KRF.CNF", "KRF.MAC", 1},
      {"an invalid one does not stop the rest", {"-x", "/c=MY.CNF"}, "", "MY.CNF", "KRF.MAC", 1},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    reset_config_state();
    // Set after the reset, so the parser starts from this marker whatever the reset does. A row
    // expecting C:\START shows the directory was left alone, while one expecting "" shows a /c=
    // without a directory cleared it.
    std::strcpy(config_dir, "C:\\START");
    key_input_reset_all();
    std::vector<const char*> argv{"krf"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    const int invalid = parse_switches(int(argv.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(invalid, c.invalid);
    EXPECT_STREQ(config_dir, c.dir);
    EXPECT_STREQ(config_name, c.name);
    EXPECT_STREQ(macro_file_name, c.macro);
    // Comparing two booleans checks both directions: a row with invalid switches must print the
    // message, and a row with none must not.
    EXPECT_EQ(out.find("INVALID COMMAND SWITCH") != std::string::npos, c.invalid > 0) << out;
  }
}

TEST(Switches, InvalidSwitchMessage) {
  const char* argv[] = {"krf", "-x"};
  testing::internal::CaptureStdout();
  parse_switches(2, argv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n\n INVALID COMMAND SWITCH: -x"
            "\n Valid switches are:  /c=configuration file  (ex: krf /c=krf.cnf)"
            "\n                      /m=macro file  (ex: krf /m=krf.mac)"
            "\n Press any key to continue...");

  // An argument that would drive the terminal is shown escaped.
  const char* hostile[] = {"krf", "-\x1b]2;owned\x07\xe2\x80\xae"};
  testing::internal::CaptureStdout();
  parse_switches(2, hostile);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("INVALID COMMAND SWITCH: -\\x1B]2;owned\\x07\\u202E\n"),
            std::string::npos);
}

// 2.11 fails although its minor number exceeds 10, and 5.0 passes although its minor is 0, so the
// major number has to decide first.
TEST(StartupChecks, DosVersion) {
  EXPECT_FALSE(dos_version_supported(2, 11));
  EXPECT_FALSE(dos_version_supported(3, 0));
  EXPECT_TRUE(dos_version_supported(3, 10));
  EXPECT_TRUE(dos_version_supported(3, 30));
  EXPECT_TRUE(dos_version_supported(5, 0));
}

TEST(StartupChecks, MemoryShortfall) {
  char buf[1024] = {};
  // The stream gets one byte less than the zeroed buffer, so the text stays terminated however
  // much is written.
  std::FILE* out = fmemopen(buf, sizeof buf - 1, "w");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(memory_check(31, out));
  EXPECT_FALSE(memory_check(30, out));
  // Closing flushes the stream; buf may lack the text before this.
  std::fclose(out);
  const std::string text = buf;
  // rfind with position 0 can match only at the start, so nothing may precede the message.
  EXPECT_EQ(text.rfind("\n\aKrypsafe requires about 256K", 0), 0u) << text;
  EXPECT_NE(text.find("\n34K of free RAM to run Krypsafe."), std::string::npos) << text;
  EXPECT_NE(text.find("\n\nStoping execution!\n"), std::string::npos);
}

}  // namespace
}  // namespace krf
