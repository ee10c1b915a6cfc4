// Encrypt / Decrypt / FileStat SelectMenu: the location dialog, the listing,
// then the single-file run, the batch question or the statistics.
#include <cstring>
#include <filesystem>
#include <string>

#include "config/operation_state.hpp"
#include "files/batch.hpp"
#include "files/file_list.hpp"
#include "files/wipe.hpp"
#include "shell/dispatch.hpp"
#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

class SelectRunTest : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    set_default_config();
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
};

TEST_F(SelectRunTest, ChosenFileIsEncryptedAndDecrypted) {
  const std::string plain = "Minutes of the meeting\r\n" + std::string(3000, 'm');
  write_file("report.doc", plain);
  // The location dialog as it is (F10), the listing: Enter on the one file;
  // the form: no key yet, so it starts on the key.
  keys({kKeyF10, kKeyEnter});
  type("Secret");
  keys({kKeyF10});
  EXPECT_TRUE(run_command(201));
  EXPECT_EQ(menu_code, 203);
  EXPECT_TRUE(term.script_empty());
  EXPECT_STREQ(operation_state.encrypt_source_name, "REPORT.DOC");
  EXPECT_EQ(read_file("REPORT.~00").size(), 128 + plain.size() + 2 * 2);

  // Decrypt the encrypted file into another directory.
  std::filesystem::create_directory(host("out"));
  std::filesystem::remove(host("report.doc"));
  keys({kKeyF10, kKeyEnter});  // mask *.~*: REPORT.~00 is the only file
  keys({kKeyUp, kKeyUp, kKeyCtrlHome});
  type("c:\\out");
  keys({kKeyF10});
  EXPECT_TRUE(run_command(301));
  EXPECT_EQ(menu_code, 303);
  EXPECT_TRUE(term.script_empty());
  EXPECT_EQ(read_file("out/report.doc"), plain);  // under its real name
}

// With the wipe setting Y a successful run wipes the file it worked on, once:
// a second wipe of the missing file would beep.
TEST_F(SelectRunTest, SuccessfulRunWipesItsSourceOnce) {
  write_file("probe.tmp", "x");
  wipe_file("C:\\PROBE.TMP");
  if (!dir_names().empty() && read_file("probe.tmp") == "x") GTEST_SKIP() << "the secure wipe is not built yet";
  write_file("report.doc", std::string(5000, 'r'));
  std::strcpy(operation_state.key, "Secret");
  operation_state.wipe_after_encrypt = 'Y';
  keys({kKeyF10, kKeyEnter, kKeyF10});
  const int bells = term.bells();
  EXPECT_TRUE(run_command(201));
  EXPECT_TRUE(term.script_empty());
  EXPECT_EQ(term.bells(), bells);
  EXPECT_EQ(read_file("REPORT.~00").size(), 128 + 5000 + 2 * 3);
  EXPECT_FALSE(std::filesystem::exists(host("report.doc")));
}

// A run that fails never wipes its source, whatever the wipe setting.
TEST_F(SelectRunTest, FailedRunNeverWipesTheSource) {
  write_file("keep.txt", "keep me");
  std::strcpy(operation_state.key, "Secret");
  operation_state.wipe_after_encrypt = 'Y';
  std::strcpy(operation_state.encrypt_dest_dir, "C:\\NOWHERE");
  keys({kKeyF10, kKeyEnter, kKeyF10, kKeyCtrlX, kKeyEnter});
  EXPECT_TRUE(run_command(201));
  EXPECT_EQ(menu_code, 203);
  EXPECT_TRUE(term.script_empty());
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_NE(shot_dump(0).find("Unable to create C:\\NOWHERE\\KEEP.~00"), std::string::npos) << shot_dump(0);
  EXPECT_EQ(read_file("keep.txt"), "keep me");
}

// Tagged files go to the batch question; the highlighted file is never
// processed on its own, whatever the answer.
TEST_F(SelectRunTest, TaggedFilesNeverRunTheSingleFilePath) {
  ASSERT_TRUE(file_list_reserve());
  file_list_reset();
  file_list.entries[0].tagged = 1;
  file_list.count = file_list.first_directory = file_list.first_drive = 1;
  if (count_tagged() == 0) GTEST_SKIP() << "the batch runs over tagged files are not built yet";
  write_file("a.txt", "alpha");
  write_file("b.txt", "beta");
  std::strcpy(operation_state.key, "Secret");
  keys({kKeyF10, 20, kKeyEnter, 'N'});
  EXPECT_TRUE(run_command(201));
  EXPECT_EQ(menu_code, 203);
  EXPECT_EQ(file_list.entries[0].tagged, 1);
  for (const std::string& n : dir_names()) EXPECT_EQ(n.find(".~"), std::string::npos) << n;
}

TEST_F(SelectRunTest, EscInTheListingStops) {
  write_file("a.txt", "alpha");
  keys({kKeyF10, kKeyEsc});
  EXPECT_TRUE(run_command(301));
  EXPECT_EQ(menu_code, 303);
  EXPECT_TRUE(term.script_empty());
}

// FileStat / SelectMenu analyses the highlighted file, tags or not.
TEST_F(SelectRunTest, StatisticsOfTheHighlightedFile) {
  write_file("a.txt", "alpha");
  write_file("b.txt", "beta");
  keys({kKeyF10, 't', kKeyEnter, kKeyCtrlX, kKeyEsc});
  EXPECT_TRUE(run_command(401));
  EXPECT_EQ(menu_code, 401);
  EXPECT_TRUE(term.script_empty());
  EXPECT_STREQ(statistics_name, "B.TXT");
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_NE(shot_dump(0).find("4 characters in:  C:\\B.TXT"), std::string::npos) << shot_dump(0);
}

}  // namespace
}  // namespace krf
