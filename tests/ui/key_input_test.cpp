#include "ui/key_input.hpp"
#include "macros/macro_file.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "config/operation_state.hpp"
#include "tests/support/macro_file_fixture.hpp"
#include "ui/keys.hpp"

namespace krf {
namespace {

class KeyInputTest : public MacroFileTest {
 protected:
  static inline bool menu_ran = false;
  static inline bool menu_saw_in_menu = false;
  static inline bool shell_ran = false;
  void SetUp() override {
    MacroFileTest::SetUp();
    menu_ran = menu_saw_in_menu = shell_ran = false;
    KeyHooks h = program_key_hooks();
    h.show_help = &take_shot;
    h.macro_menu = [] {
      menu_ran = true;
      menu_saw_in_menu = macro_state.in_macro_menu != 0;
    };
    h.dos_shell = [] { shell_ran = true; };
    key_set_hooks(h);
  }
};

const std::vector<KeyCode> kTenDowns(10, kKeyDown);

TEST_F(KeyInputTest, HeldKeyIsCompressedButPlaybackDeliversEveryKey) {
  // Typed: the ten copies queued behind the first are one Down.
  for (int i = 0; i < 11; ++i) term.queue_key(kKeyDown);
  term.queue_key('x');
  EXPECT_EQ(keys(2), (std::vector<KeyCode>{kKeyDown, 'x'}));

  // Played: all ten.
  write_file({record(key_shift_f(1), kTenDowns)});
  term.queue_key(key_shift_f(1));
  EXPECT_EQ(keys(10), kTenDowns);
  term.queue_key('x');
  EXPECT_EQ(get_key(), 'x');
  EXPECT_EQ(term.bells(), 0);
}

TEST_F(KeyInputTest, TypedAheadTextKeepsItsDoubledLetters) {
  // Pasted or fast-typed text arrives in one read; a key such as "aabb11"
  // must not lose its doubled characters.
  term.queue_text("aabb11\r\r");
  EXPECT_EQ(keys(8), text_keys("aabb11\r\r"));
}

TEST_F(KeyInputTest, MacroKeysComeBeforeTypedAheadKeys) {
  write_file({record(key_shift_f(2), {'x'}), record(key_shift_f(1), text_keys("xyz"))});
  term.queue_key(key_shift_f(1));
  term.queue_text("abc");
  EXPECT_EQ(keys(6), text_keys("xyzabc"));
  EXPECT_EQ(macro_state.key_counter, 0);
}

TEST_F(KeyInputTest, CtrlOTakesTheNextKeyUpperCased) {
  write_file({record('A', text_keys("played"))});
  // The letter waiting in the queue.
  term.queue_keys({kKeyCtrlO, 'a'});
  EXPECT_EQ(keys(6), text_keys("played"));
  // The letter typed at the prefix prompt.
  term.queue_key(kKeyCtrlO);
  term.queue_pause_ticks(1);
  term.queue_key('a');
  EXPECT_EQ(keys(6), text_keys("played"));
  // Esc after Ctrl+O: nothing played, nothing returned, the file not read.
  std::filesystem::remove(dir + "/KRF.MAC");
  term.queue_keys({kKeyCtrlO, kKeyEsc, 'q'});
  EXPECT_EQ(get_key(), 'q');
  EXPECT_EQ(term.bells(), 0);
}

TEST_F(KeyInputTest, UnboundMacroKeyDoesNothingAndMissingFileSaysSo) {
  write_file({record(key_shift_f(1), {'x'})});
  term.queue_keys({key_shift_f(3), 'q'});
  EXPECT_EQ(get_key(), 'q');
  EXPECT_EQ(term.bells(), 0);

  std::filesystem::remove(dir + "/KRF.MAC");
  term.queue_keys({key_shift_f(1), kKeyF1, kKeyEnter, 'q'});
  EXPECT_EQ(get_key(), 'q');
  EXPECT_EQ(term.bells(), 1);
  ASSERT_EQ(shots().size(), 1u);
  std::string screen;
  for (int r = 0; r < 25; ++r) screen += shot_text(0, r, 0, 80) + "\n";
  EXPECT_NE(screen.find("► File Error ◄"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" File error while trying to read macro file."), std::string::npos);
  EXPECT_NE(screen.find(" File: KRF.MAC"), std::string::npos);
}

TEST_F(KeyInputTest, CtrlQStopsPlaybackAndDropsWaitingInput) {
  write_file({record(key_shift_f(1), text_keys("abcdef"))});
  term.queue_keys({key_shift_f(1)});
  EXPECT_EQ(get_key(), 'a');
  term.queue_keys({kKeyCtrlQ, 'w'});  // 'w' waits with the Ctrl+Q: dropped
  term.queue_pause_ticks(1);
  term.queue_key('z');
  EXPECT_EQ(get_key(), 'z');
  EXPECT_EQ(macro_state.playback, 0);
}

TEST_F(KeyInputTest, MacroThatOnlyReplaysItselfIsStopped) {
  // Shift+F1 holds only Shift+F2 and Shift+F2 only Shift+F1: no key would
  // ever come of them.  Playback stops with a beep, and the next key typed
  // after that is the one the screen gets.
  write_file({record(key_shift_f(1), {key_shift_f(2)}), record(key_shift_f(2), {key_shift_f(1)})});
  term.queue_key(key_shift_f(1));
  term.queue_pause_ticks(1);
  term.queue_key('k');
  EXPECT_EQ(get_key(), 'k');
  EXPECT_EQ(term.bells(), 1);
  EXPECT_EQ(macro_state.playback, 0);
  // A macro that starts another which gives keys still plays whole.
  write_file({record(key_shift_f(1), {key_shift_f(2), 'b'}), record(key_shift_f(2), {'a'})});
  term.queue_key(key_shift_f(1));
  EXPECT_EQ(get_key(), 'a');
}

TEST_F(KeyInputTest, GlobalKeysNeverReachTheScreen) {
  term.queue_keys({kKeyCtrlX, kKeyF1, kKeyAltEquals, 'q'});
  EXPECT_EQ(get_key(), 'q');
  EXPECT_TRUE(shell_ran);
  EXPECT_EQ(shots().size(), 1u);
  EXPECT_TRUE(menu_ran);
  EXPECT_TRUE(menu_saw_in_menu);
  EXPECT_EQ(macro_state.in_macro_menu, 0);

  // Inside the macro menu Alt+= is an ordinary key; inside help, F1.
  macro_state.in_macro_menu = 1;
  set_help_active(true);
  term.queue_keys({kKeyAltEquals, kKeyF1});
  EXPECT_EQ(keys(2), (std::vector<KeyCode>{kKeyAltEquals, kKeyF1}));

  // With no hooks set the keys are simply used up.
  key_input_reset_all();
  term.queue_keys({kKeyCtrlX, kKeyF1, kKeyAltEquals, 'q'});
  EXPECT_EQ(get_key(), 'q');
  term.queue_keys({'q', key_f(2), '1'});
  EXPECT_EQ(get_key_upper(), 'Q');
  EXPECT_EQ(get_key_upper(), key_f(2));
  EXPECT_EQ(get_key_upper(), '1');
}

TEST_F(KeyInputTest, RecordingKeepsOrdinaryKeysAndF1Only) {
  macro_start_recording();
  ASSERT_EQ(macro_state.recording, 1);
  term.queue_keys({'a', kKeyF1, key_shift_f(2), kKeyCtrlO, 'b', kKeyCtrlX, kKeyAltEquals, 'z'});
  EXPECT_EQ(keys(3), (std::vector<KeyCode>{'a', 'b', 'z'}));
  EXPECT_EQ(shots().size(), 1u);  // F1 opened help while recording
  const std::vector<KeyCode> recorded(macro_state.recording_buffer, macro_state.recording_buffer + 4);
  EXPECT_EQ(recorded, (std::vector<KeyCode>{'a', kKeyF1, 'b', 0}));
  EXPECT_EQ(macro_state.recording, 0);
  EXPECT_TRUE(menu_ran);
  EXPECT_EQ(term.bells(), 0);  // ended by Alt+=: no beep

  // Played back, the recorded F1 opens help at its place.
  MacroRecord& m = macro_state.current_macro;
  m.keystroke_count = 3;
  std::copy(recorded.begin(), recorded.begin() + 3, m.keystrokes);
  macro_play(key_shift_f(2));
  EXPECT_EQ(keys(2), (std::vector<KeyCode>{'a', 'b'}));
  EXPECT_EQ(shots().size(), 2u);
}

TEST_F(KeyInputTest, RecordingStopsAtOneThousandKeys) {
  macro_start_recording();
  std::vector<KeyCode> typed;
  for (int i = 0; i < 1000; ++i) typed.push_back(i % 2 ? 'b' : 'a');
  for (KeyCode k : typed) term.queue_key(k);
  term.queue_keys({'X', 'z'});
  EXPECT_EQ(keys(1001).back(), 'z');  // the 1001st key is neither recorded nor returned
  EXPECT_EQ(std::vector<KeyCode>(macro_state.recording_buffer, macro_state.recording_buffer + 1000), typed);
  EXPECT_EQ(macro_state.recording_buffer[1000], 0);
  EXPECT_EQ(macro_state.recording, 0);
  EXPECT_EQ(term.bells(), 1);
  EXPECT_TRUE(menu_ran);
}

TEST_F(KeyInputTest, DuringPlaybackOnlyRawInputIsAvailable) {
  write_file({record(key_shift_f(1), text_keys("abc"))});
  term.queue_key(key_shift_f(1));
  EXPECT_EQ(get_key(), 'a');
  EXPECT_FALSE(key_available());
  term.queue_key('q');
  EXPECT_TRUE(key_available());
  EXPECT_EQ(keys(3), text_keys("bcq"));
  EXPECT_EQ(macro_state.playback, 0);
}

TEST_F(KeyInputTest, QueueKeepsItsSlotsWhateverArrives) {
  // Typed: the 2000th and later keys are dropped; once the queue has been
  // used up, keys typed straight after are not (next part).
  std::vector<KeyCode> typed;
  for (int i = 0; i < 2100; ++i) typed.push_back(KeyCode('a' + i % 2));
  for (KeyCode k : typed) term.queue_key(k);
  EXPECT_EQ(keys(kKeyQueueSlots), std::vector<KeyCode>(typed.begin(), typed.begin() + kKeyQueueSlots));
  EXPECT_TRUE(term.script_empty());

  // A full macro in front of 1500 typed-ahead keys: as many as fit follow it.
  std::vector<KeyCode> macro(1000, 'm');
  write_file({record(key_shift_f(1), macro, 60000)});  // a count over 1000 is clamped
  term.queue_key(key_shift_f(1));
  for (int i = 0; i < 1500; ++i) term.queue_key(KeyCode('a' + i % 2));
  term.queue_key(kKeyEsc);
  EXPECT_EQ(get_key(), 'm');
  EXPECT_EQ(macro_state.current_macro.keystroke_count, 1000);
  EXPECT_EQ(macro_state.write_index, kKeyQueueSlots);
  EXPECT_EQ(macro_state.queue[kKeyQueueSlots - 1], KeyCode('a' + 998 % 2));
}

TEST_F(KeyInputTest, RecordCutShortIsSkipped) {
  write_file({record(key_shift_f(2), {'2'}), record(key_shift_f(1), {'1'})}, 100);
  EXPECT_EQ(macro_find(key_shift_f(1), macro_file_name), 0);
  EXPECT_EQ(macro_find(key_shift_f(2), macro_file_name), 1);
  EXPECT_EQ(macro_state.current_macro.keystrokes[0], '2');
  EXPECT_EQ(term.bells(), 0);
}

TEST_F(KeyInputTest, MacroFileByDosPath) {
  std::filesystem::create_directory(dir + "/MACROS");
  std::ofstream(dir + "/MACROS/MY.MAC", std::ios::binary)
      .write(reinterpret_cast<const char*>(record(key_shift_f(4), {'4'}).data()), kMacroRecordSize);
  std::strcpy(macro_file_name, "c:\\macros\\my.mac");
  term.queue_keys({key_shift_f(4)});
  EXPECT_EQ(get_key(), '4');
}

}  // namespace
}  // namespace krf
