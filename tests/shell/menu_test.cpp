/*
 * Plays scripted keys into run_menu and checks the code it returns, the screens it draws on the
 * way and the number of beeps. The hundreds of a code pick the bar entry and the rest the item in
 * its drop-down, so 203 is the third item of the second entry and 100 is the first entry with
 * nothing open. Keys and snapshots are queued before the call, because run_menu does not return
 * until an item is chosen. Snapshots are then read back in the order they were queued.
 */
#include "shell/menu.hpp"

#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

class MenuTest : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    // run_menu gets its entries from menu_tree, so the tree is built before a test starts.
    build_menu_tree();
  }
  // Both attributes are worked out from config at the time of the call, so expectations follow the
  // colours in force. They differ only in the background.
  uint8_t window_attr() const { return make_attr(config.alternate_background, config.main_text_color); }
  uint8_t highlight() const { return make_attr(config.secondary_background, config.main_text_color); }
};

// The screen is copied before the call and compared after it, which shows that the menu restores
// what it covered.
TEST_F(MenuTest, Code100ShowsTheBarWithManualHighlightedAndNoDropDown) {
  const auto before = cells();
  look();
  keys({kKeyDown, kKeyEnter});
  EXPECT_EQ(run_menu(100, menu_tree), 101);
  ASSERT_EQ(shots().size(), 1u);
  // Bar: columns 8-70, the title on its top line, labels from column 13 every 9.
  EXPECT_EQ(shot_text(0, 0, 8, 63),
            "╔══════════════════════► Krypsafe v2.10 ◄═════════════════════╗");
  EXPECT_EQ(shot_text(0, 1, 8, 63),
            "║    Manual   Encrypt  Decrypt  FileStat Install  Quit        ║");
  EXPECT_EQ(shot_text(0, 2, 8, 63),
            "╚═════════════════════════════════════════════════════════════╝");
  // The highlight is 8 columns wide, 13 to 20: the six letters of Manual and two blanks. Column 21
  // is the gap and 22 starts the next label, 13 + 9.
  EXPECT_EQ(shot_attr(0, 1, 13), highlight());
  EXPECT_EQ(shot_attr(0, 1, 20), highlight());
  EXPECT_EQ(shot_attr(0, 1, 21), window_attr());
  EXPECT_EQ(shot_attr(0, 1, 22), window_attr());
  EXPECT_EQ(shot_attr(0, 0, 8), make_attr(config.alternate_background, config.border_text_color));
  EXPECT_EQ(shot_text(0, 3, 0, 80), std::string(80, ' '));  // no drop-down
  // Description box: rows 22-24.
  EXPECT_EQ(shot_text(0, 22, 0, 80),
            "╔════════════════════════► Help for selected menu item ◄═══════════════════════╗");
  EXPECT_EQ(shot_text(0, 23, 0, 80),
            "║ On-Line manual.  Use F1 in specific areas for more information.              ║");
  // Everything it drew is gone again.
  EXPECT_EQ(cells(), before);
}

// Enter is the only key, so the returned 203 shows that the start code alone opened the drop-down
// and set the highlight. The box starts two columns left of its bar label, 22 - 2 = 20, and item n
// is on row 2 + n, which puts Clear Key on row 5.
TEST_F(MenuTest, Code203OpensEncryptWithClearKeyHighlighted) {
  look();
  keys({kKeyEnter});
  EXPECT_EQ(run_menu(203, menu_tree), 203);
  // The drop-down hangs from the bar's bottom line: columns 20-33, rows 2-6.
  EXPECT_EQ(shot_text(0, 2, 8, 63),
            "╚═══════════╦════════════╦════════════════════════════════════╝");
  EXPECT_EQ(shot_text(0, 3, 20, 14), "║ SelectMenu ║");
  EXPECT_EQ(shot_text(0, 4, 20, 14), "║ Type Name  ║");
  EXPECT_EQ(shot_text(0, 5, 20, 14), "║ Clear Key  ║");
  EXPECT_EQ(shot_text(0, 6, 20, 14), "╚════════════╝");
  EXPECT_EQ(shot_attr(0, 1, 22), highlight());  // "Encrypt " on the bar
  EXPECT_EQ(shot_attr(0, 1, 13), window_attr());
  EXPECT_EQ(shot_attr(0, 5, 21), window_attr());  // the blank before the label
  EXPECT_EQ(shot_attr(0, 5, 22), highlight());
  EXPECT_EQ(shot_attr(0, 4, 22), window_attr());
  EXPECT_EQ(shot_text(0, 23, 0, 80),
            "║ Clear your default encryption/decryption key from the menu screens.          ║");
}

// Key sequences and the code each returns, with the beeps on the way.
TEST_F(MenuTest, KeyRules) {
  // Each case gives a start code, the keys, the code expected back and the beeps heard. For
  // example, Z, D, T from 100: Z beeps and moves nothing, D opens Decrypt, and T chooses its
  // second item, 302.
  struct Case {
    const char* what;
    uint16_t start;
    std::vector<KeyCode> keys;
    uint16_t chosen;
    int beeps;
  };
  const Case cases[] = {
      {"letters open and choose", 100, {'E', 'S'}, 201, 0},
      {"lower-case letters too", 100, {'e', 's'}, 201, 0},
      {"last match wins among drop-down items", 100, {'i', 'l'}, 508, 0},
      {"a letter nothing starts with beeps", 100, {'Z', 'D', 'T'}, 302, 1},
      {"Up on the bar beeps and changes nothing", 100, {kKeyUp, kKeyDown, kKeyEnter}, 101, 1},
      {"Down on the bar opens at the first item", 300, {kKeyDown, kKeyEnter}, 301, 0},
      {"Enter on the bar opens at the first item", 400, {kKeyEnter, kKeyEnter}, 401, 0},
      {"Left from the first bar item wraps to the last", 100, {kKeyLeft, kKeyDown, kKeyEnter}, 601, 0},
      {"Right from the last wraps to the first", 600, {kKeyRight, kKeyDown, kKeyEnter}, 101, 0},
      {"Left moves an open drop-down, at its first item", 203, {kKeyLeft, kKeyEnter}, 101, 0},
      {"Right moves an open drop-down, at its first item", 203, {kKeyRight, kKeyEnter}, 301, 0},
      {"Space on the bar is Right", 100, {' ', kKeyEnter, kKeyEnter}, 201, 0},
      {"Space in a drop-down is Down", 101, {' ', kKeyEnter}, 102, 0},
      {"Down wraps from the last item", 203, {kKeyDown, kKeyEnter}, 201, 0},
      {"Up wraps from the first item", 501, {kKeyUp, kKeyEnter}, 508, 0},
      {"Home closes the drop-down and goes to Manual", 508, {kKeyHome, kKeyEnter, kKeyEnter}, 101, 0},
      {"Home on the bar goes to Manual", 400, {kKeyHome, kKeyDown, kKeyEnter}, 101, 0},
      {"Esc on the bar opens Quit at Exit-DOS", 100, {kKeyEsc, kKeyEnter}, 601, 0},
      {"... and E leaves", 300, {kKeyEsc, 'e'}, 601, 0},
      {"Esc closes a drop-down, then goes to Quit", 203, {kKeyEsc, kKeyEsc, kKeyEnter}, 601, 0},
      {"one-item drop-down keeps its item", 601, {kKeyUp, kKeyDown, ' ', kKeyEnter}, 601, 0},
      {"a key with no meaning beeps", 101, {kKeyF10, kKeyEnter}, 101, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyCode last = 0;
    for (KeyCode k : c.keys) {
      // Equal keys in a row get a one-tick pause between them: Enter, Enter is queued as Enter,
      // pause, Enter. The first key gets none, as last starts at 0.
      if (k == last) term.queue_pause_ticks(1);
      term.queue_key(k);
      last = k;
    }
    // The bell counter runs on through all cases, so each case compares the difference.
    const int bells = term.bells();
    EXPECT_EQ(run_menu(c.start, menu_tree), c.chosen);
    EXPECT_EQ(term.bells() - bells, c.beeps);
    // A menu that returned too early could still give the right code. The empty script shows that
    // it used every key, and that none is left for the next case.
    EXPECT_TRUE(term.script_empty());
  }
}

// The five snapshots show Manual on the bar, its first item after Down, the Exit-DOS item after
// Left wraps with the drop-down open, Quit on the bar after Esc closes it, and Manual again after
// Right wraps. An entry on the bar and an item below it have their own descriptions, hence the two
// different Quit lines.
TEST_F(MenuTest, DescriptionFollowsTheHighlight) {
  look();
  keys({kKeyDown});
  look();
  keys({kKeyLeft});
  look();
  keys({kKeyEsc});
  look();
  keys({kKeyRight});
  look();
  keys({kKeyEsc, kKeyEnter});
  EXPECT_EQ(run_menu(100, menu_tree), 601);
  const char* expected[] = {
      " On-Line manual.  Use F1 in specific areas for more information.",
      " Quick start information to get you quickly started using Krypsafe.",
      " Exit Krypsafe and return to DOS.",
      " Quit and exit to DOS.",
      " On-Line manual.  Use F1 in specific areas for more information.",
  };
  // This has to stop the test on a mismatch, since the loop and the help checks index the
  // snapshots directly.
  ASSERT_EQ(shots().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    std::string line = expected[i];
    // Padding to 78 covers the whole inside of the box, columns 1 to 78, so text left over from a
    // longer description would fail the comparison.
    line.resize(78, ' ');
    EXPECT_EQ(shot_text(i, 23, 1, 78), line) << "snapshot " << i;
  }
  // The help context is the menu's own while it runs, and comes back after.
  EXPECT_EQ(shots()[0].help.count, 2);
  EXPECT_EQ(shots()[0].help.locations[0], 20);
  EXPECT_EQ(shots()[0].help.locations[1], 21);
  EXPECT_EQ(ui_state.help.count, 0);
}

}  // namespace
}  // namespace krf
