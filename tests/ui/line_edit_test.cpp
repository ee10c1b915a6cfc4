/*
 * Exercises line_edit and Form with keys queued on a test terminal. A test queues its whole script
 * first, because the edit then runs until an ending key and returns that key. After that it
 * compares the caller's buffer, the returned key, the bell count and the cells on screen. An F1 in
 * a script takes a picture of the screen while the edit is still running, which is read back
 * through shots(). The fixture's window must be current, since fields are drawn at its cursor.
 */
#include "ui/line_edit.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "ui/form.hpp"
#include "ui/keys.hpp"
#include "ui/services.hpp"
#include "tests/support/dialog_fixture.hpp"

namespace krf {
namespace {

// The field sits in a window at rows 5-7, columns 10-40: interior row 6,
// from column 13 (interior column 2).
class LineEditTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    window_open(win, 5, 10, 7, 40, open_plain, frame_double, 0x1B, 0x1E);
    window_show(win);
    window_set_cursor(win, 0, 2);
  }
  // Undoes SetUp in reverse, so the window is gone before the base fixture is torn down.
  void TearDown() override {
    window_hide(win);
    window_close(win);
    DialogTest::TearDown();
  }
  std::string field(int length) const { return text(6, 13, length); }

  Window win;
};

// The list has a fixed five slots, and spare ones are filled with Enter. Esc needs no slot: it
// ends an edit with this list too.
constexpr KeyCode kEnterOnly[5] = {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter};
constexpr KeyCode kFormKeys[5] = {kKeyUp, kKeyDown, kKeyF10, kKeyEnter, kKeyEnter};
// Home and Del are listed as ending keys on purpose, to prove that the edit still uses them for
// editing.
constexpr KeyCode kHomeDelF10[5] = {kKeyHome, kKeyDel, kKeyF10, kKeyEnter, kKeyEnter};

// Runs one edit per row of the table. For example, "ABCDEFG" in a field of width 3 widens it to 7:
// H is dropped because the field is full, Left moves from 7 to 6, and x replaces G. A full field
// stays silent, while a refused character or an unbound key rings the bell.
TEST_F(LineEditTest, KeyRules) {
  struct Case {
    const char* what;
    const char* initial;
    int width;
    int start_mode;
    const char* allowed;
    const KeyCode* ending;
    std::vector<KeyCode> keys;
    KeyCode result;
    const char* text;
    int bells;
  } cases[] = {
      {"start 2 appends until full", "ABC", 5, 2, "", kEnterOnly, {'D', 'E', 'F', kKeyEnter}, kKeyEnter, "ABCDE", 0},
      {"overwrite replaces and moves on", "ABC", 5, 1, "", kEnterOnly, {kKeyRight, 'x', 'y', kKeyEnter}, kKeyEnter,
       "Axy", 0},
      {"insert in a full field is silent", "ABCDE", 5, 1, "", kEnterOnly, {kKeyIns, 'z', kKeyEnter}, kKeyEnter,
       "ABCDE", 0},
      {"insert shifts right", "AC", 5, 1, "", kEnterOnly, {kKeyRight, kKeyIns, 'B', kKeyEnter}, kKeyEnter, "ABC", 0},
      {"backspace at 0 and del at end do nothing", "ABC", 5, 1, "", kEnterOnly,
       {kKeyBackspace, kKeyEnd, kKeyDel, kKeyEnter}, kKeyEnter, "ABC", 0},
      {"backspace and del in the text", "ABCD", 5, 2, "", kEnterOnly,
       {kKeyBackspace, kKeyHome, kKeyDel, kKeyEnter}, kKeyEnter, "BC", 0},
      {"ctrl+end cuts, ctrl+home empties", "ABCD", 5, 1, "", kEnterOnly,
       {kKeyRight, kKeyCtrlEnd, 'x', kKeyCtrlHome, 'Z', kKeyEnter}, kKeyEnter, "Z", 0},
      {"allowed set refuses with a beep", "", 1, 1, "yYnN", kEnterOnly, {'a', 'y', kKeyEnter}, kKeyEnter, "y", 1},
      {"tab, ctrl+k and unbound extended keys beep", "", 5, 1, "", kEnterOnly,
       {kKeyTab, kKeyCtrlK, kKeyUp, key_f(5), 'k', kKeyEnter}, kKeyEnter, "k", 4},
      {"up ends the edit when it is an ending key", "AB", 5, 2, "", kFormKeys, {'C', kKeyUp}, kKeyUp, "ABC", 0},
      {"editing keys come before ending keys", "AB", 5, 2, "", kHomeDelF10, {kKeyHome, kKeyDel, kKeyF10}, kKeyF10,
       "B", 0},
      {"a longer initial text widens the field", "ABCDEFG", 3, 2, "", kEnterOnly, {'H', kKeyLeft, 'x', kKeyEnter},
       kKeyEnter, "ABCDEFx", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[100] = {};
    std::strcpy(buffer, c.initial);
    // The bell counter runs on across cases, so only the difference belongs to this one.
    const int bells = term.bells();
    for (KeyCode k : c.keys) term.queue_key(k);
    // The window cursor is not set again between cases, so the screen check below also needs
    // line_edit to leave it at the start of the field.
    EXPECT_EQ(line_edit(c.width, c.start_mode, c.ending, c.allowed, buffer), c.result);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(term.bells() - bells, c.bells);
    // A leftover key would mean the edit ended too early, and it would spoil the next case.
    EXPECT_TRUE(term.script_empty());
    // The field shows the text, blanks to the width, no pad characters.
    const int width = std::max<int>(c.width, int(std::strlen(c.initial)));
    EXPECT_EQ(field(width), std::string(c.text) + std::string(size_t(width) - std::strlen(c.text), ' '));
  }
}

TEST_F(LineEditTest, PadsTheFieldAndShowsTheModeInTheCursor) {
  char buffer[8] = "AB";
  // Hidden beforehand, so that the cursor shown during the edit can be told from the caller's
  // cursor restored after it.
  cursor_hide();
  term.queue_keys({kKeyF1, kKeyIns, kKeyF1, kKeyEnter});
  line_edit(5, 2, kEnterOnly, "", buffer);
  ASSERT_EQ(shots().size(), 2u);
  // Two characters and three pads fill the width of 5; the sixth cell lies outside the field and
  // stays blank.
  EXPECT_EQ(shot_text(0, 6, 13, 6), "AB▬▬▬ ");
  EXPECT_EQ(shot_attr(0, 6, 15), 0x1E);
  EXPECT_EQ(shots()[0].cursor_visible, 1);
  EXPECT_EQ(shots()[0].cursor_start_line, 6);  // underline: overwrite
  EXPECT_EQ(shots()[1].cursor_start_line, 0);  // block: insert
  // The caller's cursor comes back: hidden, underline.
  EXPECT_EQ(ui_state.cursor_visible, 0);
  EXPECT_EQ(ui_state.cursor_start_line, 6);
  EXPECT_EQ(field(6), "AB    ");
}

TEST_F(LineEditTest, TypedAheadKeysAreTakenWithoutTheTickEach) {
  // Pasted text arrives in one piece: it is taken at once, not a tick a key.
  char buffer[41] = "";
  term.queue_text("a pasted key of 31 characters!!\r");
  const uint32_t start = clock_ticks();
  EXPECT_EQ(line_edit(40, 2, kEnterOnly, "", buffer), kKeyEnter);
  EXPECT_STREQ(buffer, "a pasted key of 31 characters!!");
  // Waiting one tick a key would cost about 32 ticks for the 31 characters and the Enter.
  EXPECT_LE(clock_ticks() - start, 2u);
}

TEST_F(LineEditTest, EscRestoresBufferAndFieldAndSetsCancel) {
  char buffer[16] = "OLD";
  window_set_cursor(win, 0, 2);
  screen_write("OLD  ");
  // Writing the old text moved the cursor, so it goes back to the field's origin before the edit.
  window_set_cursor(win, 0, 2);
  const auto before = cells();
  // Cleared first, so the 1 checked below can only come from this edit.
  cancel_flag = 0;
  term.queue_keys({kKeyCtrlHome, 'N', 'E', 'W', kKeyEsc});
  EXPECT_EQ(line_edit(5, 2, kEnterOnly, "", buffer), kKeyEsc);
  EXPECT_STREQ(buffer, "OLD");
  EXPECT_EQ(cancel_flag, 1);
  EXPECT_EQ(cells(), before);
}

TEST_F(LineEditTest, FormMovesBetweenFieldsAndPostProcesses) {
  char dir[61] = "c:\\data";
  char name[13] = "a.txt";
  window_set_cursor(win, 0, 0);
  screen_write("D? ");
  Form form;
  form.add_field(12, 2, "", dir, form_trim | form_upcase);
  window_set_cursor(win, 0, 16);
  screen_write("N? ");
  form.add_field(8, 2, "", name, form_trim | form_upcase);
  EXPECT_TRUE(form.add_ending_key(kKeyCtrlK));
  // The second label starts at column 16 and is three characters long, so its field begins at 19.
  EXPECT_EQ(form.fields[1].column, 19);

  // Down to the name, edit, Ctrl+K (the screen's own key), Up, then F10.
  term.queue_keys({kKeyDown, ' ', 'b', kKeyCtrlK, kKeyUp, kKeyF10});
  std::vector<FormStep> steps;
  for (;;) {
    const FormStep s = form.step(form.edit());
    steps.push_back(s);
    if (s == FormStep::finish || s == FormStep::cancel) break;
  }
  EXPECT_EQ(steps, (std::vector<FormStep>{FormStep::next_field, FormStep::other, FormStep::previous_field,
                                          FormStep::finish}));
  EXPECT_STREQ(dir, "C:\\DATA");
  EXPECT_STREQ(name, "A.TXT B");
  // Post-processed text reaches the screen only when the next edit redraws the fields. Both texts
  // were upper-cased before the last redraw, so screen and buffers agree here.
  EXPECT_EQ(text(6, 11, 28), "D? C:\\DATA      N? A.TXT B  ");

  // Esc keeps the text as it was and cancels.
  form.current = 1;
  term.queue_keys({kKeyCtrlHome, kKeyEsc});
  EXPECT_EQ(form.step(form.edit()), FormStep::cancel);
  EXPECT_STREQ(name, "A.TXT B");
}

TEST_F(LineEditTest, FormWrapsAndEnterOnTheLastCanFinish) {
  char a[4] = "", b[4] = "";
  Form form;
  form.add_field_at(0, 0, 3, 1, "", a);
  form.add_field_at(0, 5, 3, 1, "", b);
  // step needs no edit before it: it works on the key and `current` alone, so Up from field 0
  // wraps to field 1.
  EXPECT_EQ(form.step(kKeyUp), FormStep::previous_field);
  EXPECT_EQ(form.current, 1);
  EXPECT_EQ(form.step(kKeyDown), FormStep::next_field);
  EXPECT_EQ(form.current, 0);
  form.current = 1;
  EXPECT_EQ(form.step(kKeyEnter), FormStep::next_field);
  EXPECT_EQ(form.current, 0);
  form.enter_on_last_finishes = true;
  form.current = 1;
  EXPECT_EQ(form.step(kKeyEnter), FormStep::finish);
}

}  // namespace
}  // namespace krf
