#include "config/install.hpp"

#include <cstring>
#include <string>

#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

class InstallScreens : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    set_default_config();
  }
  // Runs a screen; it must use all the keys and leave the screen and the
  // record in force as they were.
  void run(void (*screen)()) {
    const std::vector<uint16_t> before = cells();
    const ConfigRecord in_force = config;
    screen();
    EXPECT_TRUE(term.script_empty());
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(config, in_force);
  }
  // Keys as typed; a key repeating the one before gets a pause, or the key
  // input would take it for a held key's copy.
  void type_keys(const std::vector<KeyCode>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0 && list[i] == list[i - 1]) term.queue_pause_ticks(1);
      term.queue_key(list[i]);
    }
  }
  void type(const char* text) {
    std::vector<KeyCode> list;
    for (const char* p = text; *p; ++p) list.push_back(KeyCode(uint8_t(*p)));
    type_keys(list);
  }
  // Screen row r of snapshot n from column 1, without the blanks at its end.
  static std::string line(size_t n, int r) {
    std::string t = shot_text(n, r, 1, 78);
    return t.erase(t.find_last_not_of(' ') + 1);
  }
  bool shows(size_t n, const std::string& text) const { return shot_dump(n).find(text) != std::string::npos; }
};

// Rows 1-3 are backgrounds (0-7), the others foregrounds (0-15); a value
// out of range beeps and the old one stays; an emptied field is 0.  Enter
// and Down move on, Up back, both wrapping.
TEST_F(InstallScreens, ColorsKeysAndLimits) {
  const int bells = term.bells();
  keys({kKeyCtrlEnd});
  type("15");
  keys({kKeyEnter});  // row 0 border text: 15
  type("9");
  keys({kKeyDown});  // row 1 main background: 9 is refused
  keys({kKeyCtrlEnd, kKeyEnter});  // row 2 secondary background: emptied, 0
  type("7");
  keys({kKeyEnter});  // row 3 alternate background: 7
  type("16");
  keys({kKeyEnter});  // row 4 main text: 16 is refused
  look();             // on row 5
  type("12");
  keys({kKeyDown});  // row 5 secondary text: 12, then round to row 0
  keys({kKeyUp});    // back to row 5
  look();
  keys({kKeyUp, kKeyF10});  // row 4, finished
  run(colors_screen);

  EXPECT_EQ(term.bells() - bells, 2);
  EXPECT_EQ(config_edit.border_text_color, 15);
  EXPECT_EQ(config_edit.main_background, 0);
  EXPECT_EQ(config_edit.secondary_background, 0);
  EXPECT_EQ(config_edit.alternate_background, 7);
  EXPECT_EQ(config_edit.main_text_color, 14);
  EXPECT_EQ(config_edit.secondary_text_color, 12);

  ASSERT_EQ(shots().size(), 2u);
  EXPECT_NE(shot_row(0, 0).find("► Install Colors ◄"), std::string::npos) << shot_row(0, 0);
  EXPECT_EQ(shot_text(0, 1, 1, 44), "  Defined colors are (use F1 for more info):");
  // The values shown, the marker on row 5 (screen row 10), swatches on the
  // window background in force (blue) whatever was typed.
  EXPECT_EQ(line(0, 5), "  Window border text color               15          0  Black           **");
  EXPECT_EQ(line(0, 6), "  Main background color                  0           1  Blue            **");
  EXPECT_EQ(line(0, 8), "  Alternate background color             7           3  Cyan            **");
  EXPECT_EQ(line(0, 9), "  Main text color                        14          4  Red             **");
  EXPECT_EQ(line(0, 20), "               keys to position the  ►    ◄         15  White           **");
  EXPECT_EQ(shot_text(0, 10, 40, 6), "► 3▬ ◄");  // editing the 3 of row 5
  EXPECT_EQ(shot_text(1, 10, 40, 6), "► 12 ◄");
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(shot_attr(0, 5 + k, 73), 0x10 + k) << k;
    EXPECT_EQ(shot_attr(0, 5 + k, 74), 0x10 + k) << k;
  }
  EXPECT_EQ(line(0, 21), "               over the desired color.  When       (Background range is 0-7)");
  EXPECT_EQ(line(0, 22), "               done press Ctrl+D to display        (Foreground range is 0-15)");
  EXPECT_EQ(shot_attr(0, 22, 27), 0x4E);
  EXPECT_EQ(shot_text(0, 23, 53, 24), "Press F10 when finished.");
  EXPECT_EQ(shots()[0].help.count, 2);
  EXPECT_EQ(shots()[0].help.locations[0], 60);
  EXPECT_EQ(shots()[0].help.locations[1], 61);
}

// Ctrl+D shows the edited colours in the sample window and stays on the row.
TEST_F(InstallScreens, ColorsSampleWindow) {
  type("1");  // border text 1 (blue)
  keys({kKeyDown});
  type("2");  // main background 2 (green)
  keys({kKeyCtrlD});
  look();
  keys({kKeyEnter});  // leaves the sample window
  type("3");          // still on row 1: main background 3
  keys({kKeyEsc});
  run(colors_screen);
  EXPECT_EQ(config_edit.border_text_color, 1);
  EXPECT_EQ(config_edit.main_background, 2);  // the edit in progress at Esc is dropped

  ASSERT_EQ(shots().size(), 1u);
  EXPECT_NE(shot_row(0, 12).find("► Installed Colors Will Look Like This ◄"), std::string::npos) << shot_dump(0);
  EXPECT_EQ(shot_attr(0, 12, 0), 0x11);  // the frame: border text on the alternate background
  EXPECT_EQ(shot_text(0, 14, 1, 22), " Main Krypsafe colors:");
  EXPECT_EQ(shot_text(0, 15, 1, 24), " ═══════════════════════");
  const struct {
    int row;
    const char* text;
    uint8_t attribute;
  } lines[] = {
      {16, " This is the main text color on the main background color", 0x2E},
      {17, " This is the main text color on the secondary background color", 0x4E},
      {18, " This is the main text color on the alternate background color", 0x1E},
      {19, " This is the secondary text color on the main background color", 0x23},
      {20, " This is the secondary text color on the secondary background color", 0x43},
      {21, " This is the secondary text color on the alternate background color", 0x13},
  };
  for (const auto& l : lines) {
    EXPECT_EQ(shot_text(0, l.row, 1, int(std::strlen(l.text))), l.text);
    EXPECT_EQ(shot_attr(0, l.row, 2), l.attribute) << l.row;
  }
  EXPECT_EQ(shot_text(0, 23, 1, 27), " Press any key to continue.");
  EXPECT_EQ(shots()[0].help.count, 1);
  EXPECT_EQ(shots()[0].help.locations[0], 65);
}

TEST_F(InstallScreens, Sound) {
  const struct {
    KeyCode key;
    char was, becomes;
  } cases[] = {{'n', 'Y', 'N'}, {kKeyEsc, 'N', 'N'}, {'Y', 'N', 'Y'}};
  for (const auto& c : cases) {
    config_edit.sound = c.was;
    shots().clear();
    look();
    keys({c.key});
    run(sound_screen);
    EXPECT_EQ(config_edit.sound, c.becomes);
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shows(0, std::string("Current default is ") + c.was + ".  (Y/N Y=yes beep on errors)"))
        << shot_dump(0);
    EXPECT_TRUE(shows(0, "Should Krypsafe beep to warn you of errors (Y/N)?")) << shot_dump(0);
    EXPECT_TRUE(shows(0, "Sounds (beeps)"));
    EXPECT_EQ(shots()[0].help.locations[0], 55);
  }
}

// 1-99 is taken, at once also as the count the next wipe uses; 0, nothing
// and Esc change nothing, without a word.
TEST_F(InstallScreens, WipePass) {
  const struct {
    std::vector<KeyCode> keys;
    int becomes;
  } cases[] = {
      {{'7', kKeyEnter}, 7},
      {{'9', '9', kKeyEnter}, 99},
      {{'0', kKeyCtrlEnd, kKeyEnter}, 99},  // 0 over the first 9, the rest cut
      {{'0', '0', kKeyEnter}, 99},
      {{kKeyCtrlHome, kKeyEnter}, 99},
      {{'1', kKeyEsc}, 99},
      {{'x', '1', kKeyEnter}, 19},  // x cannot be typed (a beep); 1 over the 9
  };
  for (const auto& c : cases) {
    operation_state.wipe_passes = config_edit.wipe_passes;
    shots().clear();
    look();
    type_keys(c.keys);
    run(wipepass_screen);
    EXPECT_EQ(config_edit.wipe_passes, c.becomes);
    EXPECT_EQ(operation_state.wipe_passes, c.becomes);
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shows(0, "Passes for Secure Wipe")) << shot_dump(0);
    EXPECT_TRUE(shows(0, "How many passes (1-99)? ")) << shot_dump(0);
    EXPECT_EQ(shots()[0].help.locations[0], 53);
  }
  EXPECT_EQ(config.wipe_passes, 3);
}

// Letters of the set only, stored upper-cased; an emptied field keeps the
// old letter; Enter never leaves, only F10 or Esc.
TEST_F(InstallScreens, DirSort) {
  const int bells = term.bells();
  keys({'x', 's', kKeyEnter});           // field 0: x refused, s
  keys({'n', 'b', kKeyEnter});           // field 1: n refused, b; Enter wraps to 0
  keys({kKeyDel, kKeyEnter, kKeyEnter});  // field 0 emptied: stays S
  look();
  keys({kKeyUp, 'p', kKeyF10});  // Up from field 0 wraps to 1: p refused
  run(dirsort_screen);
  EXPECT_EQ(term.bells() - bells, 3);
  EXPECT_EQ(config_edit.sort_field, 'S');
  EXPECT_EQ(config_edit.sort_direction, 'B');
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_NE(shot_row(0, 4).find("► Install Directory Sort Options ◄"), std::string::npos);
  // The second prompt is written from the first field's place on: its first
  // blank lies under the field.
  EXPECT_EQ(line(0, 14), "   Default sort field (NFSPD)? S         Default direction (F or B)? B");
  EXPECT_EQ(shots()[0].help.locations[0], 405);

  keys({'d', kKeyEsc});
  run(dirsort_screen);
  EXPECT_EQ(config_edit.sort_field, 'S');
}

TEST_F(InstallScreens, AutoWipe) {
  keys({'y', kKeyEnter});  // field 0, on to field 1
  look();
  keys({'x', 'y', kKeyEnter});  // x refused; Enter on field 1 ends
  run(autowipe_screen);
  EXPECT_EQ(config_edit.wipe_after_encrypt, 'Y');
  EXPECT_EQ(config_edit.wipe_after_decrypt, 'Y');
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_NE(shot_row(0, 6).find("► Secure Automatic Source Deletion ◄"), std::string::npos);
  EXPECT_EQ(line(0, 8), " Encryption - Automatically wipe the source file after encryption?");
  EXPECT_EQ(line(0, 9), "   --> Y");
  EXPECT_EQ(shots()[0].help.count, 0);

  keys({kKeyDown, 'n', kKeyF10});  // Down from 0 to 1; F10 ends
  run(autowipe_screen);
  EXPECT_EQ(config_edit.wipe_after_decrypt, 'N');
  keys({kKeyUp, kKeyUp, 'n', kKeyEsc});
  run(autowipe_screen);
  EXPECT_EQ(config_edit.wipe_after_encrypt, 'Y');
}

TEST_F(InstallScreens, Paths) {
  type("c:\\work");
  keys({kKeyDown, kKeyDown});
  type("x y");  // the blank cannot be typed
  keys({kKeyUp, kKeyUp, kKeyUp});  // from field 2 round to field 5
  type("d:\\help\\");
  look();
  keys({kKeyEnter});  // Enter on the last field ends
  run(paths_screen);
  EXPECT_STREQ(config_edit.encrypt_source_path, "C:\\WORK");
  EXPECT_STREQ(config_edit.decrypt_source_path, "XY");
  EXPECT_STREQ(config_edit.help_path, "D:\\HELP\\");
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_NE(shot_row(0, 2).find("► Install Paths ◄"), std::string::npos);
  EXPECT_EQ(line(0, 4), " Where are your unencrypted files located?  Source encryption path:");
  EXPECT_EQ(line(0, 5), "   --> C:\\WORK");
  EXPECT_EQ(line(0, 20), "              * Press F10 to immediately finish and accept all defaults. *");
  EXPECT_EQ(shots()[0].help.locations[0], 50);

  // F10 on any field ends at once.
  keys({kKeyDown});
  type("e:");
  keys({kKeyF10});
  run(paths_screen);
  EXPECT_STREQ(config_edit.encrypt_dest_path, "E:");
}

}  // namespace
}  // namespace krf
