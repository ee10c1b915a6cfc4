#include "shell/dispatch.hpp"

#include <cstring>

#include "shell/menu.hpp"
#include "shell/startup.hpp"
#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

class DispatchTest : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    build_menu_tree();
    set_default_config();
  }
};

// Where the menu comes back after each command, Esc in its first dialog
// included.
TEST_F(DispatchTest, NextHighlight) {
  const uint16_t cases[][2] = {{201, 203}, {202, 203}, {203, 203}, {301, 303}, {302, 303}, {303, 303},
                               {401, 401}, {402, 402}, {502, 502}, {505, 505}, {507, 507}};
  for (const auto& c : cases) {
    menu_code = 100;
    if (c[0] < 500) keys({kKeyEsc});  // leaves the command's first dialog or box
    else keys({kKeyEsc, kKeyEsc});    // leaves the install screen, then the save dialog
    EXPECT_TRUE(run_command(c[0]));
    EXPECT_EQ(menu_code, c[1]) << c[0];
  }
  EXPECT_FALSE(run_command(601));

  std::strcpy(operation_state.key, "SECRET KEY");
  keys({kKeyEsc});  // the "Erasing Key" box
  EXPECT_TRUE(run_command(303));
  EXPECT_STREQ(operation_state.key, "");
}

// Each install screen is followed by the save dialog: saved, the change is
// in force and in the file; Esc there leaves it pending in config_edit.
TEST_F(DispatchTest, InstallScreensAreFollowedByTheSave) {
  const struct {
    uint16_t code;
    std::vector<KeyCode> screen_keys;  // ending the screen, with a change or not
  } cases[] = {
      {502, {'2', kKeyF10}}, {503, {'N'}},   {504, {kKeyF10}},
      {505, {kKeyF10}},      {506, {kKeyF10}}, {507, {'7', kKeyEnter}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::filesystem::remove(host("KRF.CNF"));
    shots().clear();
    for (KeyCode k : c.screen_keys) keys({k});
    look();
    keys({kKeyEnter});  // the save dialog as it stands: C:\KRF.CNF
    EXPECT_TRUE(run_command(c.code));
    EXPECT_EQ(menu_code, c.code);
    EXPECT_TRUE(term.script_empty());
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_NE(shot_dump(0).find("Save Configuration File"), std::string::npos) << shot_dump(0);
    EXPECT_EQ(read_file("KRF.CNF"), image_of(config_edit));
    EXPECT_EQ(config, config_edit);
  }
  EXPECT_EQ(config.border_text_color, 2);
  EXPECT_EQ(config.sound, 'N');
  EXPECT_EQ(uint8_t(read_file("KRF.CNF")[381]), 7);
  EXPECT_EQ(operation_state.wipe_passes, 7);

  // Esc in the save dialog: pending, not in force, nothing written.
  std::filesystem::remove(host("KRF.CNF"));
  keys({'Y', kKeyEsc});
  EXPECT_TRUE(run_command(503));
  EXPECT_EQ(config_edit.sound, 'Y');
  EXPECT_EQ(config.sound, 'N');
  EXPECT_FALSE(std::filesystem::exists(host("KRF.CNF")));
}

TEST_F(DispatchTest, ManualItemsShowTheirPages) {
  const struct {
    uint16_t code;
    const char* status;
  } cases[] = {
      {101, "Location 20050 page 1 of 2."},
      {102, "Location 20100 page 1 of 1."},
      {103, "Location 20200 page 1 of 3."},
      {104, "Location 20500 page 1 of 1."},
  };
  for (const auto& c : cases) {
    shots().clear();
    look();
    keys({kKeyEsc});
    EXPECT_TRUE(run_command(c.code));
    EXPECT_EQ(menu_code, c.code);
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_NE(shot_text(0, 23, 0, 80).find(c.status), std::string::npos) << shot_text(0, 23, 0, 80);
    EXPECT_EQ(ui_state.help.count, 0);  // the context was the item's only while it ran
  }
}

TEST_F(DispatchTest, RetainSavesAndLoadAndUseLoads) {
  config_edit.sound = 'N';
  keys({kKeyEnter});
  EXPECT_TRUE(run_command(501));
  EXPECT_EQ(menu_code, 501);
  EXPECT_EQ(config.sound, 'N');
  EXPECT_EQ(read_file("KRF.CNF"), image_of(config));

  set_default_config();
  keys({kKeyEnter});
  EXPECT_TRUE(run_command(508));
  EXPECT_EQ(menu_code, 508);
  EXPECT_EQ(config.sound, 'N');
}

// The loop from the menu: Manual / Qk Start, then Quit / Exit-DOS.
TEST_F(DispatchTest, LoopRunsUntilExitDos) {
  // Qk Start, leave the viewer, look, close the drop-down, Quit / Exit-DOS.
  keys({'M', 'Q', kKeyEsc, kKeyCtrlX, kKeyEsc, 'Q', 'E'});
  command_loop();
  ASSERT_EQ(shots().size(), 1u);
  // The menu came back on Manual / Qk Start.
  EXPECT_NE(shot_text(0, 23, 0, 80).find("Quick start information"), std::string::npos);
  EXPECT_TRUE(term.script_empty());
}

TEST_F(DispatchTest, TitleScreen) {
  for (const char* line : kTitleLetters) {
    EXPECT_LE(std::strlen(line), 77u);
    for (const char* p = line; *p; ++p) ASSERT_TRUE(*p == ' ' || *p == '\xDB') << line;
  }
  term.queue_pause_ticks(1);  // keys typed before the screen are dropped: these come after
  look();
  keys({kKeyF1});
  look();
  keys({kKeyEsc});  // leaves the help
  keys({'x'});      // ends the title screen
  const auto before = cells();
  show_title_screen();
  EXPECT_EQ(cells(), before);
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_EQ(shot_text(0, 2, 0, 1), "╔");
  EXPECT_EQ(shot_text(0, 21, 79, 1), "╝");
  EXPECT_EQ(shot_text(0, 3, 1, 78), cp437_to_utf8(std::string(kTitleLetters[0]) +
                                                   std::string(78 - std::strlen(kTitleLetters[0]), ' ')));
  EXPECT_EQ(shot_text(0, 12, 1, 67), "          Secure file protection using multiple encryption methods.");
  EXPECT_EQ(shot_attr(0, 12, 11), make_attr(config.alternate_background, config.secondary_text_color));
  EXPECT_EQ(shot_text(0, 14, 1, 75),
            "    Press function key F1 for help at any time.  Press any key to continue.");
  EXPECT_EQ(shots()[0].help.count, 1);
  EXPECT_EQ(shots()[0].help.locations[0], 1);
  // F1 showed the viewer on location 1.
  EXPECT_NE(shot_text(1, 23, 0, 80).find("Location 1 page 1 of 1."), std::string::npos);
}

TEST_F(DispatchTest, ClearKeyWipesTheKeptKeyAndSaysSo) {
  std::strcpy(operation_state.key, "SECRET KEY");
  look();
  keys({'x'});
  clear_key_command();
  for (char c : operation_state.key) EXPECT_EQ(c, 0);
  ASSERT_EQ(shots().size(), 1u);
  const std::string screen = shot_dump(0);
  EXPECT_NE(screen.find("► Erasing Key ◄"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Your key is now protected.  Krypsafe has erased your key."), std::string::npos);
  EXPECT_NE(screen.find("It will not show up on any encrypt or decrypt screens."), std::string::npos);
}

}  // namespace
}  // namespace krf
