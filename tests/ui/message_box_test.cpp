/*
 * Checks the kinds of message box by queuing the answer first and then calling message_box, which
 * returns once it has one. F1 takes a picture while the box is up, without closing it, and the
 * layout, colours and help list are read from that picture. Some tests also compare the screen
 * before and after, because a box must put back what it covered. The buffer passed in matters only
 * to the string and character kinds, which edit it in place.
 */
#include "ui/message_box.hpp"

#include <cstring>

#include "config/config_record.hpp"
#include "platform/clock.hpp"
#include "tests/support/dialog_fixture.hpp"

namespace krf {
namespace {

class MessageBoxTest : public DialogTest {};

// The second string is the set of accepted answers; an empty one accepts any key.
const MessageBoxSpec kError{"Error", "", "1", {"Disk full."}};

// Row 25 is one past the last screen row and centres the box: five rows leave ten above and ten
// below, so it covers rows 10 to 14. The key that closes the box comes back unchanged, as a
// lower-case q.
TEST_F(MessageBoxTest, AckIs35ColumnsWideAndCentred) {
  fill_background();
  const auto before = cells();
  term.queue_keys({kKeyF1, 'q'});
  EXPECT_EQ(message_box(box_ack, 25, 1, 0, nullptr, kNoHelp, kError), 'q');
  ASSERT_EQ(shots().size(), 1u);
  // "35 columns": left frame on column 21, right frame on column 56.
  EXPECT_EQ(shot_text(0, 10, 21, 36), "╔═════════════► Error ◄════════════╗");
  EXPECT_EQ(shot_text(0, 11, 21, 36), "║ Disk full.                       ║");
  EXPECT_EQ(shot_text(0, 12, 21, 36), "║                                  ║");
  EXPECT_EQ(shot_text(0, 13, 21, 36), "║ Press any key to continue ...    ║");
  EXPECT_EQ(shot_text(0, 14, 21, 36), "╚══════════════════════════════════╝");
  EXPECT_NE(shot_text(0, 9, 21, 1), "═");
  // Scheme 1: the secondary background; frame in the border colour.
  EXPECT_EQ(shot_attr(0, 10, 21), make_attr(config.secondary_background, config.border_text_color));
  EXPECT_EQ(shot_attr(0, 11, 23), make_attr(config.secondary_background, config.main_text_color));
  // The patterned background under the box must return cell for cell.
  EXPECT_EQ(cells(), before);
}

// A row on the screen is used as the top row as it is. Five lines, a blank, the prompt and two
// frame rows need nine rows, but only 21 to 24 exist.
TEST_F(MessageBoxTest, RowPlacesTheTopAndScheme2UsesTheWindowBackground) {
  const MessageBoxSpec tall{"Tall", "", "5", {"one", "two", "three", "four", "five"}};
  term.queue_keys({kKeyF1, 'x'});
  message_box(box_ack, 21, 2, 0, nullptr, kNoHelp, tall);
  EXPECT_EQ(shot_text(0, 21, 21, 1), "╔");
  EXPECT_EQ(shot_text(0, 24, 21, 1), "╚");  // cut at the last row
  EXPECT_EQ(shot_attr(0, 21, 21), make_attr(config.alternate_background, config.border_text_color));
}

TEST_F(MessageBoxTest, HelpListIsTheLiveContextWhileUp) {
  const HelpList help{2, {600, 601}};
  // The caller's own list, which must be back in force once the box has closed.
  ui_state.help = HelpContext{1, {42}};
  term.queue_keys({kKeyF1, 'x'});
  message_box(box_ack, 25, 1, 0, nullptr, help, kError);
  EXPECT_EQ(shots()[0].help.count, 2);
  EXPECT_EQ(shots()[0].help.locations[1], 601);
  EXPECT_EQ(ui_state.help.count, 1);
  EXPECT_EQ(ui_state.help.locations[0], 42);
}

// Letters are matched without regard to case and returned in upper case. Esc is accepted without a
// beep even when it is not in the answer set. With an empty set a function key comes back as it
// is, while the menu refuses the same key with a beep.
TEST_F(MessageBoxTest, AnswerKeysAndBeeps) {
  const MessageBoxSpec ask{"Overwrite", "", "1", {"OK to overwrite"}};
  const MessageBoxSpec menu{"Macro Menu", "RWSCNE", "2", {"R  Record a Macro", "Your selection (RWSCNE)? "}};
  const MessageBoxSpec any{"Any", "", "1", {"Press a key"}};
  struct Case {
    BoxKind kind;
    const MessageBoxSpec* desc;
    std::vector<KeyCode> keys;
    KeyCode result;
    int bells;
  } cases[] = {
      {box_yes_no, &ask, {'y'}, 'Y', 0},
      {box_yes_no, &ask, {'Y'}, 'Y', 0},
      {box_yes_no, &ask, {'x', kKeyEnter, 'n'}, 'N', 2},
      {box_yes_no, &ask, {kKeyEsc}, kKeyEsc, 0},
      {box_option, &menu, {key_f(2), 'w'}, 'W', 1},
      {box_option, &menu, {'q', kKeyEsc}, kKeyEsc, 1},
      {box_option, &any, {key_f(2)}, key_f(2), 0},
      {box_option, &any, {'z'}, 'Z', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " first key " << c.keys[0]);
    const int bells = term.bells();
    for (KeyCode k : c.keys) term.queue_key(k);
    EXPECT_EQ(message_box(c.kind, 25, 1, 0, nullptr, kNoHelp, *c.desc), c.result);
    EXPECT_EQ(term.bells() - bells, c.bells);
    // Proves that the refused keys were consumed too, not left for the next case.
    EXPECT_TRUE(term.script_empty());
  }
}

TEST_F(MessageBoxTest, YesNoPromptFollowsTheLastLine) {
  const MessageBoxSpec ask{"Q", "", "1", {"OK to overwrite"}};
  term.queue_keys({kKeyF1, 'n'});
  message_box(box_yes_no, 25, 1, 0, nullptr, kNoHelp, ask);
  // "OK to overwrite" (15) + 9 = 24, +3 = 27 wide: left (80-27)/2-1 = 25.
  EXPECT_EQ(shot_text(0, 12, 25, 28), "║ OK to overwrite (Y/N)?   ║");
}

// The edit starts in overwrite mode on the first character, so X and Y replace K and R in the
// picture. Esc must then drop that change from both the buffer and the screen.
TEST_F(MessageBoxTest, StringEscLeavesBufferAndScreen) {
  fill_background();
  const auto before = cells();
  const MessageBoxSpec desc{"Macro File", "", "1", {"Macro file? "}};
  char name[61] = "KRF.MAC";
  term.queue_text("XY");
  term.queue_keys({kKeyF1, kKeyEsc});
  EXPECT_EQ(message_box(box_string, 25, 2, 60, name, kNoHelp, desc), kKeyEsc);
  EXPECT_STREQ(name, "KRF.MAC");
  EXPECT_NE(shot_text(0, 12, 0, 80).find(" Macro file? XYF.MAC▬▬▬"), std::string::npos) << shot_text(0, 12, 0, 80);
  EXPECT_EQ(cells(), before);
}

TEST_F(MessageBoxTest, StringAndCharTakeTheEditedText) {
  const MessageBoxSpec desc{"Macro File", "ABC", "1", {"Macro file? "}};
  char name[61] = "AB";
  // End comes first because the cursor starts on the first character; without it C would replace A
  // and give "CB".
  term.queue_keys({kKeyEnd, 'C', 'x', kKeyEnter});
  // A string box reports 0 for an accepted text and leaves the text in the buffer, whereas the
  // character box below returns the character itself.
  EXPECT_EQ(message_box(box_string, 25, 2, 10, name, kNoHelp, desc), 0);
  EXPECT_STREQ(name, "ABC");
  EXPECT_EQ(term.bells(), 1);  // x is not allowed

  const MessageBoxSpec yn{"Sort", "FB", "1", {"Direction? "}};
  char answer[4] = "F";
  term.queue_keys({'B', kKeyEnter});
  EXPECT_EQ(message_box(box_char, 25, 1, 1, answer, kNoHelp, yn), 'B');
  EXPECT_STREQ(answer, "B");
}

// A notice asks for nothing: it leaves after its time or as soon as keys are waiting, and returns
// 0 either way.
TEST_F(MessageBoxTest, NoticeEndsEarlyAndLeavesTheKeys) {
  const MessageBoxSpec desc{"Macro Now Active", "", "1", {"Starting to record keystrokes for macro."}};
  // No key: it stays about 50 ticks.
  uint32_t start = clock_ticks();
  EXPECT_EQ(message_box(box_notice, 25, 1, 0, nullptr, kNoHelp, desc), 0);
  EXPECT_GE(clock_ticks() - start, 50u);

  // A storm of keys: it goes at once and every key is still there.
  term.queue_text("storm of keys");
  start = clock_ticks();
  EXPECT_EQ(message_box(box_notice, 25, 1, 0, nullptr, kNoHelp, desc), 0);
  EXPECT_LT(clock_ticks() - start, 5u);
  std::string got;
  // Reading all 13 characters back in order shows that the notice looked for keys without taking
  // them.
  for (int i = 0; i < 13; ++i) got += char(get_key());
  EXPECT_EQ(got, "storm of keys");
}

TEST_F(MessageBoxTest, OutOfMemoryBox) {
  term.queue_keys({kKeyF1, kKeyEnter});
  out_of_memory_box();
  EXPECT_EQ(term.bells(), 1);
  // The longest line has 35 characters and needs 39 cells with its margins and frame, so the box
  // grows beyond the usual 36 cells and starts at column 20.
  EXPECT_EQ(shot_text(0, 9, 20, 39), "╔══════════► Out of Memory ◄══════════╗");
  EXPECT_EQ(shot_text(0, 10, 20, 39), "║ Could not allocate enough memory to ║");
  EXPECT_EQ(shots()[0].help.count, 1);
  EXPECT_EQ(shots()[0].help.locations[0], 1000);
}

}  // namespace
}  // namespace krf
