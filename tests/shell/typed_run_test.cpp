// Encrypt / Decrypt / FileStat with typed names, and Clear Key, run through
// the command dispatch on a temporary drive C:.
#include <cstring>
#include <filesystem>
#include <string>

#include "config/operation_state.hpp"
#include "shell/dispatch.hpp"
#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

class TypedRunTest : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    set_default_config();
    // The throughput is taken as measured, so no timing window comes first.
    operation_state.timing_done = 1;
    operation_state.prop_rate = operation_state.des_rate = 1e6f;
  }
  void type(const std::string& text) {
    char last = 0;
    for (char c : text) {
      if (c == last) term.queue_pause_ticks(1);
      term.queue_key(KeyCode(uint8_t(c)));
      last = c;
    }
  }
  bool shot_shows(size_t n, const std::string& text) const { return shot_dump(n).find(text) != std::string::npos; }
};

TEST_F(TypedRunTest, EncryptThenDecryptIntoAnotherDirectory) {
  const std::string plain = "Quarterly figures\r\n" + std::string(5000, 'x');
  write_file("report.doc", plain);
  std::filesystem::create_directory(host("out"));

  // Encrypt: no key yet, so the form starts on the key; then the name.
  type("Secret");
  keys({kKeyEnter});
  type("report.doc");
  keys({kKeyF10});
  EXPECT_TRUE(run_command(202));
  EXPECT_EQ(menu_code, 203);
  EXPECT_TRUE(term.script_empty());
  EXPECT_EQ(read_file("REPORT.~00").size(), 128 + plain.size() + 2 * ((plain.size() + 2047) / 2048));

  // Decrypt: the key is kept, the form starts on the name; the destination
  // directory two fields up.
  type("report.~00");
  keys({kKeyUp, kKeyUp, kKeyCtrlHome});
  type("c:\\out");
  keys({kKeyF10});
  EXPECT_TRUE(run_command(302));
  EXPECT_EQ(menu_code, 303);
  // The real name comes back, as the host had it.
  EXPECT_EQ(read_file("out/report.doc"), plain);
  EXPECT_STREQ(operation_state.key, "Secret");

  // Clear Key empties it; its box goes with any key.
  keys({kKeyEsc});
  EXPECT_TRUE(run_command(303));
  EXPECT_STREQ(operation_state.key, "");
}

TEST_F(TypedRunTest, MissingFileIsReportedAndNothingRuns) {
  std::strcpy(operation_state.key, "Secret");
  struct Case {
    uint16_t code;
    const char* shown;
  } cases[] = {{202, "Couldn't find: C:\\NOPE.TXT"}, {302, "Couldn't find: C:\\NOPE.~00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    shots().clear();
    // With a key kept, the encrypt form starts on the destination name (the
    // source name is one up), the decrypt form on the source name.
    if (c.code == 202) keys({kKeyUp});
    keys({kKeyCtrlHome});
    type(c.code == 202 ? "nope.txt" : "nope.~00");
    keys({kKeyF10, kKeyCtrlX, kKeyEnter});
    EXPECT_TRUE(run_command(c.code));
    EXPECT_TRUE(term.script_empty());
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shot_shows(0, "► Error With File Name ◄")) << shot_dump(0);
    EXPECT_TRUE(shot_shows(0, c.shown)) << shot_dump(0);
    EXPECT_TRUE(dir_names().empty());
  }
}

TEST_F(TypedRunTest, StatisticsFileMustExist) {
  write_file("data.bin", "abc");
  // Missing: the box.
  type("gone.bin");
  keys({kKeyEnter, kKeyCtrlX, kKeyEnter});
  EXPECT_TRUE(run_command(402));
  EXPECT_EQ(menu_code, 402);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_TRUE(shot_shows(0, "Couldn't find: C:\\GONE.BIN")) << shot_dump(0);
  // Present: its statistics (Esc at the histogram prompt).
  keys({kKeyCtrlHome});
  type("data.bin");
  keys({kKeyEnter, kKeyCtrlX, kKeyEsc});
  EXPECT_TRUE(run_command(402));
  EXPECT_TRUE(term.script_empty());
  EXPECT_STREQ(statistics_name, "DATA.BIN");
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_TRUE(shot_shows(1, "3 characters in:  C:\\DATA.BIN")) << shot_dump(1);
}

}  // namespace
}  // namespace krf
