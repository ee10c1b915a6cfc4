#include "config/config_file.hpp"

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <optional>

#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

class ConfigFileTest : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    set_default_config();
  }
  // A record that differs from the defaults in every kind of field.
  static ConfigRecord changed_record() {
    ConfigRecord r = builtin_config(true);
    r.main_text_color = 15;
    r.sound = 'N';
    std::strcpy(r.help_path, "C:\\HELP");
    r.sort_field = 'S';
    r.wipe_after_encrypt = 'Y';
    r.wipe_passes = 7;
    return r;
  }
};

TEST_F(ConfigFileTest, DefaultsSeedCurrentSettingsAndWorkingLocations) {
  EXPECT_EQ(config, builtin_config(true));
  EXPECT_EQ(config_edit, config);
  const OperationState& op = operation_state;
  for (const char* dir : std::initializer_list<const char*>{op.encrypt_source_dir, op.encrypt_dest_dir,
                                                            op.decrypt_source_dir, op.decrypt_dest_dir, statistics_dir})
    EXPECT_STREQ(dir, "C:\\");
  EXPECT_STREQ(encrypt_mask, "*.*");
  EXPECT_STREQ(decrypt_mask, "*.~*");
  EXPECT_STREQ(statistics_mask, "*.*");
  EXPECT_EQ(operation_state.wipe_passes, 3);
  EXPECT_EQ(operation_state.decipher_level, 1);
  EXPECT_EQ(config_state.current_sort_field, 'N');

  // A display without colour gets the monochrome record.
  HeadlessBackend mono(false);
  term_set_backend(&mono);
  set_default_config();
  EXPECT_EQ(config, builtin_config(false));
  term_set_backend(&term);
}

// Files that are not taken: silently at start-up, with "Bad Read" from the
// menu except for a foreign first byte; pending changes dropped when the
// file opened, kept when it did not.
TEST_F(ConfigFileTest, FilesThatAreNotTaken) {
  const std::string good = image_of(changed_record());
  std::string marker1 = good;
  marker1[0] = 1;
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // none: no file
    bool bad_read;
    bool pending_kept;
  };
  const Case cases[] = {
      {"381 bytes", good.substr(0, 381), true, false},
      {"383 bytes", good + "x", true, false},
      {"first byte 1", marker1, false, false},
      {"no file", std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(host("KRF.CNF"));
    if (c.bytes) write_file("KRF.CNF", *c.bytes);
    for (int interactive : {0, 1}) {
      set_default_config();
      config_edit.sound = 'N';  // an install change not yet saved
      shots().clear();
      const int bells = term.bells();
      if (interactive) {
        keys({kKeyEnter});  // the location dialog as it stands
        if (c.bad_read) {
          look();
          keys({'x'});
        }
      }
      load_config(interactive);
      EXPECT_TRUE(term.script_empty());
      EXPECT_EQ(config, builtin_config(true));
      EXPECT_EQ(config_edit.sound, c.pending_kept ? 'N' : 'Y');
      const bool boxed = interactive && c.bad_read;
      EXPECT_EQ(term.bells() - bells, boxed ? 1 : 0);
      if (boxed) {
        ASSERT_EQ(shots().size(), 1u);
        const std::string screen = shot_dump(0);
        EXPECT_NE(screen.find("Bad Read"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Disk error or bad configuration file/path!  Couldn't read:"), std::string::npos);
        EXPECT_NE(screen.find("C:\\KRF.CNF"), std::string::npos);
        EXPECT_NE(screen.find("Correct the problem and try to read again!"), std::string::npos);
        EXPECT_EQ(shots()[0].help.count, 1);
        EXPECT_EQ(shots()[0].help.locations[0], 70);
      }
    }
  }
}

TEST_F(ConfigFileTest, A382ByteFileIsTakenAsItStands) {
  ConfigRecord r = changed_record();
  r.main_background = 9;   // out of range: used unchanged
  r.border_text_color = 200;
  r.reserved7 = 0xAB;
  r.reserved8 = 0xBEEF;
  std::strcpy(r.encrypt_source_path, "D:\\PLAIN");
  std::strcpy(r.statistics_path, "D:\\STATS\\");
  write_file("KRF.CNF", image_of(r));
  operation_state.wipe_after_encrypt = 'N';
  std::strcpy(operation_state.decrypt_source_dir, "C:\\ELSEWHERE\\");

  load_config(0);
  EXPECT_EQ(config, r);
  EXPECT_EQ(config_edit, r);
  // Current settings follow the record; configured paths that are not empty
  // replace their working directories, the others stay.
  EXPECT_EQ(operation_state.wipe_after_encrypt, 'Y');
  EXPECT_EQ(operation_state.wipe_passes, 7);
  EXPECT_EQ(config_state.current_sort_field, 'S');
  EXPECT_STREQ(operation_state.encrypt_source_dir, "D:\\PLAIN");
  EXPECT_STREQ(statistics_dir, "D:\\STATS\\");
  EXPECT_STREQ(operation_state.decrypt_source_dir, "C:\\ELSEWHERE\\");
  EXPECT_STREQ(operation_state.encrypt_dest_dir, "C:\\");

  // Drawn with those colours, nothing goes out of bounds; the attribute byte
  // is what the record says and the terminal masks what it cannot show.
  Window background;
  window_open(background, 0, 0, 24, 79, open_plain, frame_blank, attr_main_frame(), attr_main());
  window_show(background);
  video_present(true);
  EXPECT_EQ(attr(5, 5), uint8_t(9 * 16 + 15));
  EXPECT_EQ(term.frame().size(), size_t(kScreenCells));
  window_hide(background);
  window_close(background);
}

TEST_F(ConfigFileTest, InteractiveLoadUsesTheDialogsLocationAndClearsTheScreen) {
  std::filesystem::create_directory(host("CFG"));
  write_file("CFG/MINE.CNF", image_of(changed_record()));
  video_memory[100] = make_cell('z', 7);
  keys({kKeyUp});  // from the name field to the directory field
  term.queue_text("CFG");
  keys({kKeyEnter});  // to the name field
  for (int i = 0; i < 7; ++i) keys({kKeyBackspace}), term.queue_pause_ticks(1);
  term.queue_text("mine.cnf\r");
  load_config(1);
  EXPECT_STREQ(config_dir, "C:\\CFG");
  EXPECT_STREQ(config_name, "MINE.CNF");
  EXPECT_EQ(config, changed_record());
  EXPECT_EQ(video_cell(1, 20), make_cell(' ', attr_main()));  // cleared in the new colours
}

TEST_F(ConfigFileTest, EscInTheLocationDialog) {
  // Load&Use: nothing loaded, the help index reloaded anyway.
  write_file("KRF.CNF", image_of(changed_record()));
  help_state.index.bytes.fill(0x55);
  keys({kKeyEsc});
  load_config(1);
  EXPECT_EQ(config, builtin_config(true));
  EXPECT_EQ(help_state.index.bytes[0], 0);

  // Save: the change stays pending, and a change made to the other field
  // before Esc is kept.
  std::filesystem::remove(host("KRF.CNF"));
  config_edit.sound = 'N';
  keys({kKeyBackspace});
  term.queue_text("X");
  keys({kKeyUp, kKeyEsc});
  save_config();
  EXPECT_STREQ(config_name, "KRF.CNX");
  EXPECT_EQ(config.sound, 'Y');
  EXPECT_EQ(config_edit.sound, 'N');
  EXPECT_TRUE(dir_names().empty());
}

TEST_F(ConfigFileTest, SaveWritesTheEditCopyAndPutsItInForce) {
  config_edit = changed_record();
  operation_state.wipe_after_encrypt = 'N';  // changed on a setup form meanwhile
  std::strcpy(operation_state.encrypt_source_dir, "C:\\WORK\\");
  keys({kKeyF10});
  save_config();
  EXPECT_EQ(read_file("KRF.CNF"), image_of(changed_record()));
  EXPECT_EQ(dir_names(), std::vector<std::string>{"KRF.CNF"});  // no temporary left
  EXPECT_EQ(config, changed_record());
  EXPECT_EQ(operation_state.wipe_after_encrypt, 'Y');
  EXPECT_EQ(operation_state.wipe_passes, 7);
  EXPECT_STREQ(operation_state.encrypt_source_dir, "C:\\WORK\\");  // a save leaves working directories alone

  // Saving again replaces the file.
  config_edit.wipe_passes = 9;
  keys({kKeyEnter});
  save_config();
  EXPECT_EQ(uint8_t(read_file("KRF.CNF")[381]), 9);
  EXPECT_EQ(dir_names().size(), 1u);
}

// The disk fills up after 100 bytes: the save fails and no file is left,
// neither the new one nor a temporary; an older file keeps its contents.
TEST_F(ConfigFileTest, AFailedSaveLeavesNoFile) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  auto failing_save = [&] {
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save_config();
    setrlimit(RLIMIT_FSIZE, &saved);
  };

  config_edit = changed_record();
  keys({kKeyEnter});
  look();
  keys({'x'});
  failing_save();
  EXPECT_TRUE(dir_names().empty());
  EXPECT_EQ(config, builtin_config(true));
  EXPECT_EQ(config_edit, changed_record());  // still pending
  ASSERT_EQ(shots().size(), 1u);
  const std::string screen = shot_dump(0);
  EXPECT_NE(screen.find("Bad Save"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Couldn't write:"), std::string::npos);
  EXPECT_NE(screen.find("C:\\KRF.CNF"), std::string::npos);
  EXPECT_NE(screen.find("Are you out of disk space?  Do you have a write protect on"), std::string::npos);
  EXPECT_EQ(shots()[0].help.locations[0], 75);

  const std::string old = image_of(builtin_config(true));
  write_file("KRF.CNF", old);
  keys({kKeyEnter, 'x'});
  failing_save();
  EXPECT_EQ(read_file("KRF.CNF"), old);
  EXPECT_EQ(dir_names().size(), 1u);

  // A directory that does not exist fails the same way.
  std::strcpy(config_dir, "C:\\NOWHERE");
  keys({kKeyEnter, 'x'});
  save_config();
  EXPECT_FALSE(std::filesystem::exists(host("NOWHERE")));
  EXPECT_EQ(config, builtin_config(true));
  std::signal(SIGXFSZ, old_handler);
}

}  // namespace
}  // namespace krf
