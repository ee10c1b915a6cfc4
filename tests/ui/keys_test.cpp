/*
 * Checks the raw key layer and the services beside it: mouse input turned into keys, peeking,
 * flushing, waiting, ticks, the bell and the cursor. Each test scripts input on the headless
 * terminal, calls the layer, then compares the keys returned with the clock, bells or frame. Time
 * is virtual, so long waits cost nothing and can be measured exactly.
 */
#include "ui/keys.hpp"

#include "config/config_record.hpp"
#include "platform/clock.hpp"
#include "tests/support/screen_test.hpp"
#include "ui/services.hpp"
#include "ui/window.hpp"

namespace krf {
namespace {

class KeysTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // This must follow the base SetUp, which installs the terminal whose mouse is looked for.
    ASSERT_EQ(mouse_init(), 1);
  }
  MouseDevice& mouse() { return term.mouse(); }
};

TEST_F(KeysTest, BothButtonsReleasedGiveEnterThenEsc) {
  term.queue_mouse_release(0);
  term.queue_mouse_release(1);
  term.queue_mouse_release(0);  // two left releases between polls count once
  EXPECT_EQ(key_read_raw(), kKeyEnter);
  EXPECT_EQ(key_read_raw(), kKeyEsc);
  EXPECT_EQ(key_peek_raw(), 0);
}

// The pointer has to move further than the threshold, not just reach it. With a column threshold
// of 9 and a rest column of 50, column 41 is 9 away and gives 0, while column 60 is 10 away and
// gives Right.
TEST_F(KeysTest, PointerBeyondTheThresholdGivesOneArrowAndRecentres) {
  struct Case {
    uint16_t v, h;
    int row, column;
    KeyCode key;
  } cases[] = {
      {0, 0, 5, 50, kKeyUp},   {0, 0, 7, 50, kKeyDown}, {0, 0, 6, 49, kKeyLeft}, {0, 0, 6, 51, kKeyRight},
      {1, 9, 5, 50, 0},        {1, 9, 4, 50, kKeyUp},   {1, 9, 6, 41, 0},        {1, 9, 6, 60, kKeyRight},
      {0, 0, 3, 40, kKeyUp},  // rows before columns
  };
  for (const Case& c : cases) {
    mouse_set_sensitivity(c.v, c.h);
    mouse().row = c.row;
    mouse().column = c.column;
    EXPECT_EQ(mouse_poll(), c.key) << c.row << "," << c.column << " thresholds " << c.v << "," << c.h;
    if (c.key == kKeyUp || c.key == kKeyDown) {
      EXPECT_EQ(mouse().row, kMouseRestRow);
    }
    if (c.key == kKeyLeft || c.key == kKeyRight) {
      EXPECT_EQ(mouse().column, kMouseRestColumn);
    }
  }
}

TEST_F(KeysTest, WheelTurnsAreUpAndDown) {
  // These are SGR mouse reports, where button 64 is wheel up and 65 wheel down. Unlike repeated
  // button releases, the two down turns give two keys.
  term.queue_bytes("\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<65;1;1M");
  EXPECT_EQ(key_read_raw(), kKeyUp);
  EXPECT_EQ(key_read_raw(), kKeyDown);
  EXPECT_EQ(key_read_raw(), kKeyDown);
}

TEST_F(KeysTest, PeekParksAMouseKeyButLeavesKeyboardKeys) {
  term.queue_mouse_release(1);
  term.queue_key('a');
  EXPECT_EQ(key_peek_raw(), kKeyEsc);
  EXPECT_EQ(input_state.pending_key, kKeyEsc);
  EXPECT_EQ(key_peek_raw(), kKeyEsc) << "the parked key stays until read";
  EXPECT_EQ(key_read_raw(), kKeyEsc);
  // For a keyboard key, peek answers 1 instead of the key itself and leaves it queued, so a second
  // peek sees it too.
  EXPECT_EQ(key_peek_raw(), 1);
  EXPECT_EQ(key_peek_raw(), 1);
  EXPECT_EQ(key_read_raw(), 'a');
}

TEST_F(KeysTest, WithoutAMouseClicksDoNothing) {
  term.set_mouse_present(false);
  EXPECT_EQ(mouse_init(), 0);
  term.queue_mouse_release(0);
  term.queue_key('z');
  EXPECT_EQ(key_read_raw(), 'z');
}

TEST_F(KeysTest, CtrlLettersAreControlCodes) {
  // Each byte is the letter's place in the alphabet: O is the 15th, hence 0x0f.
  term.queue_bytes("\x0f\x11\x18\x0b\x04\x03\x13\x1a");
  for (char letter : {'O', 'Q', 'X', 'K', 'D', 'C', 'S', 'Z'}) {
    EXPECT_EQ(key_read_raw(), key_ctrl(letter)) << letter;
  }
  EXPECT_EQ(key_ctrl('o'), kKeyCtrlO);
}

TEST_F(KeysTest, TypedCharacterOutsideTheCodePageBeepsAndIsDropped) {
  // The bytes are the UTF-8 euro sign, which CP437 lacks. The literal is split because "\xaca"
  // would read the 'a' as another hex digit.
  term.queue_bytes("\xe2\x82\xac" "a");
  EXPECT_EQ(key_read_raw(), 'a');
  EXPECT_EQ(term.bells(), 1);
}

TEST_F(KeysTest, FlushDropsEverythingWaiting) {
  term.queue_keys({'a', kKeyF1, kKeyEnter});
  term.queue_mouse_release(0);
  key_flush();
  EXPECT_EQ(key_peek_raw(), 0);
  EXPECT_TRUE(term.script_empty());
}

TEST_F(KeysTest, EmptyScriptFailsAtOnceWithTheScreen) {
  Window w;
  window_open(w, 5, 5, 8, 30, open_plain, frame_double, 0x13, 0x1E);
  window_write(w, "waiting here");
  window_show(w);
  try {
    key_read_raw();
    FAIL() << "a read with an empty script returned";
  } catch (const HeadlessScriptEmpty& e) {
    EXPECT_NE(std::string(e.what()).find("waiting here"), std::string::npos) << e.what();
  }
  // A timed wait throws as well; it does not count down its one tick and report that no key came.
  EXPECT_THROW(key_wait_raw(1), HeadlessScriptEmpty);
}

TEST_F(KeysTest, AScriptedPauseLetsTimePassWhileWaiting) {
  term.queue_pause_ticks(5460);
  term.queue_key('k');
  const uint32_t start = clock_ticks();
  // The scripted pause passes whole even though only 18 ticks were asked for, so the wait ends
  // with the key and not with a timeout.
  EXPECT_EQ(key_wait_raw(18), 1) << "the pause passes, then the key waits";
  EXPECT_EQ(clock_ticks() - start, 5460u);
  EXPECT_EQ(key_read_raw(), 'k');
}

TEST_F(KeysTest, ScreenIsPresentedBeforeWaiting) {
  Window w;
  window_open(w, 1, 1, 3, 20, open_plain, frame_double, 0x13, 0x1E);
  window_write(w, "shown");
  window_show(w);
  term.queue_key('x');
  key_read_raw();
  // rfind with position 0 matches only at the start of the row, so this also fixes the blank
  // column left of the frame.
  EXPECT_EQ(term.frame_row(2).rfind(" ║shown ", 0), 0u) << term.dump();
}

// The starts lie just below a wrap of the low 16 bits or of all 32: 0xFFFF plus 1 tick clears the
// low word, and 0xFFFFFFF0 plus 20 passes the top. The offsets begin the delay partway through a
// tick.
TEST_F(KeysTest, DelayTicksEndsAfterNToNPlusOneTicksAcrossTheWrap) {
  struct Case {
    uint32_t start;
    uint32_t offset_ms;
    uint16_t n;
  } cases[] = {
      {0xFFFF, 0, 1}, {0xFFFF, 50, 1}, {0xFFFE, 10, 2}, {0x1FFF0, 30, 50}, {100, 0, 0}, {0xFFFFFFF0u, 1, 20},
  };
  for (const Case& c : cases) {
    clock_set_virtual(c.start, 0);
    clock_advance_ms(c.offset_ms);
    const uint64_t t0 = clock_ms();
    delay_ticks(c.n);
    // A tick is 65536/1193180 s, about 54.9 ms. The slack of 0.06 tick below is roughly 3 ms,
    // which absorbs the rounding of a millisecond clock.
    const double ticks = double(clock_ms() - t0) * 1193180.0 / 65536.0 / 1000.0;
    EXPECT_GE(ticks, c.n - 0.06) << c.start << " n=" << c.n;
    EXPECT_LE(ticks, c.n + 1.06) << c.start << " n=" << c.n;
  }
}

TEST_F(KeysTest, BeepHonoursTheSoundSetting) {
  ui_look.sound = 'N';
  uint32_t start = clock_ticks();
  beep();
  EXPECT_EQ(term.bells(), 0);
  EXPECT_EQ(clock_ticks(), start) << "no one-tick wait with sound off";

  ui_look.sound = 'Y';
  start = clock_ticks();
  beep();
  EXPECT_EQ(term.bells(), 1);
  EXPECT_GE(clock_ticks() - start, 1u);
  EXPECT_LE(clock_ticks() - start, 2u);
}

TEST_F(KeysTest, CursorShapesFollowTheDisplay) {
  struct Case {
    bool colour;
    void (*op)();
    int start, end;
    bool kept;
  } cases[] = {
      {true, cursor_block, 0, 7, true},       {true, cursor_underline, 6, 7, true},
      {true, cursor_half, 4, 7, false},       {false, cursor_block, 0, 13, true},
      {false, cursor_underline, 12, 13, true}, {false, cursor_half, 7, 13, false},
  };
  for (const Case& c : cases) {
    term.set_colour(c.colour);
    ui_state.cursor_start_line = 99;
    c.op();
    EXPECT_EQ(video_state.cursor_start_line, c.start);
    EXPECT_EQ(video_state.cursor_end_line, c.end);
    EXPECT_EQ(ui_state.cursor_start_line, c.kept ? c.start : 99);
  }
  cursor_hide();
  term.queue_key('x');
  // Reading a key presents the screen first, which is what carries the hidden cursor into the
  // frame checked next.
  key_read_raw();
  EXPECT_FALSE(term.frame_cursor().cursor_visible);
}

TEST_F(KeysTest, PlatformServices) {
  EXPECT_GT(free_memory_kb(), 0);
  EXPECT_LE(free_memory_kb(), 32767);
  // Both values are off the screen, and each is pulled to its nearest edge: row 30 to 24, column
  // -4 to 0.
  cursor_set_position(30, -4);
  int r = 0, c = 0;
  cursor_get_position(r, c);
  EXPECT_EQ(r, 24);
  EXPECT_EQ(c, 0);
}

}  // namespace
}  // namespace krf
