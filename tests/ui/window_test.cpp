/*
 * Checks windows, the cursor and the saved UI state against the cells of the video memory. A
 * window keeps its own image: window_write goes to that image, showing or refreshing the window
 * copies it to the screen, and screen_write goes to the screen through the current window. Window
 * positions count from the first interior cell, one row and one column inside the frame.
 * window_cursor packs them as row * 256 + column, so 0x0205 is row 2, column 5.
 */
#include "ui/window.hpp"

#include <string>

#include "ui/keys.hpp"
#include "ui/screen.hpp"
#include "tests/support/screen_test.hpp"
#include "ui/services.hpp"

namespace krf {
namespace {

class WindowTest : public ScreenTest {
 protected:
  // A screen that is not blank, so that restoring it is a real check.
  void fill_pattern() {
    // Neighbouring cells differ in letter and attribute, so a shifted restore shows up. Cell (10,
    // 10) has index 810 and holds 'E', since 810 % 26 is 4.
    for (int i = 0; i < kScreenCells; ++i) video_memory[i] = make_cell(uint8_t('A' + i % 26), uint8_t(i % 128));
  }
  // These two give the hardware cursor in screen coordinates, not the position inside a window.
  int cursor_row() const { return video_state.cursor_row; }
  int cursor_column() const { return video_state.cursor_column; }
};

TEST_F(WindowTest, TextWrittenWhileHiddenShowsInBothStyles) {
  std::vector<uint16_t> shown[2];
  for (OpenStyle style : {open_plain, open_exploding}) {
    SCOPED_TRACE(style == open_plain ? "plain" : "exploding");
    // Both styles must start from the same state, or the comparison after the loop would prove
    // nothing.
    ui_reset_all();
    fill_pattern();
    Window w;
    ASSERT_EQ(window_open(w, 3, 10, 9, 40, style, frame_double, 0x13, 0x1E), 0);
    window_set_title(w, "\x10 Note \x11");
    window_write(w, "first line\nsecond");
    window_show(w);
    // The title starts at 10 + (30 - 8 + 2) / 2 = 22.
    EXPECT_EQ(text(3, 10, 31), "╔═══════════► Note ◄══════════╗");
    EXPECT_EQ(text(4, 10, 13), "║first line  ");
    EXPECT_EQ(text(5, 11, 7), "second ");
    EXPECT_EQ(text(9, 10, 2), "╚═");
    EXPECT_EQ(attr(4, 11), 0x1E);
    EXPECT_EQ(attr(3, 10), 0x13);
    // Row 10 is the first row under the frame, whose bottom line is on row 9.
    EXPECT_EQ(ch(10, 10), 'A' + (10 * 80 + 10) % 26) << "nothing drawn below the window";
    shown[style == open_plain ? 0 : 1] = cells();
  }
  EXPECT_EQ(shown[0], shown[1]) << "the exploding window ends exactly like the plain one";
}

// Two columns leave no interior at all, and a height of 1 leaves no interior row either. The
// opening animation must still end with all four corners drawn.
TEST_F(WindowTest, TinyWindowsStillShowWhenExploding) {
  for (int height : {1, 2, 3}) {
    ui_reset_all();
    Window w;
    window_open(w, 10, 10, 10 + height, 11, open_exploding, frame_double, 0x13, 0x1E);
    window_show(w);
    EXPECT_EQ(text(10, 10, 2), "╔╗") << height;
    EXPECT_EQ(text(10 + height, 10, 2), "╚╝") << height;
  }
}

TEST_F(WindowTest, OverlappingWindowsHiddenInReverseOrderLeaveTheScreen) {
  for (OpenStyle style : {open_plain, open_exploding}) {
    ui_reset_all();
    fill_pattern();
    const auto before = cells();
    Window a, b;
    window_open(a, 2, 5, 12, 50, style, frame_double, 0x13, 0x1E);
    window_open(b, 8, 30, 20, 70, style, frame_tee_both, 0x31, 0x4F);
    window_write(a, "under");
    window_write(b, "over");
    window_show(a);
    window_show(b);
    EXPECT_EQ(text(9, 31, 4), "over");
    // Hidden in the reverse order of showing, because b was drawn over part of a and what it
    // covered includes a's cells.
    window_hide(b);
    window_hide(a);
    EXPECT_EQ(cells(), before);
    // Passing null only asks which window is current; here none is left.
    EXPECT_EQ(window_select(nullptr), nullptr);
    window_close(b);
    window_close(a);
    EXPECT_EQ(window_layer.open_count, 0);
  }
}

// With one interior row there is nothing to move up, so the line feed blanks the row and the text
// starts again at column 0.
TEST_F(WindowTest, SingleRowInteriorScrollsByBlankingIt) {
  Window w;
  window_open(w, 5, 5, 7, 20, open_plain, frame_double, 0x13, 0x1E);
  window_show(w);
  screen_write("abc\nxy");
  EXPECT_EQ(text(6, 6, 5), "xy   ");
  EXPECT_EQ(window_cursor(w), 0x0002);
  window_write(w, "one\ntwo");  // the image follows the same rule
  window_refresh();
  EXPECT_EQ(text(6, 6, 5), "two  ");
}

// The interior has three rows, so the fourth line pushes out the first. The image is then given
// five lines and must keep the last three in the same way.
TEST_F(WindowTest, LineFeedAtTheBottomScrollsScreenAndImage) {
  Window w;
  window_open(w, 0, 0, 4, 10, open_plain, frame_double, 0x13, 0x1E);
  window_show(w);
  screen_write("1\n2\n3\n4");
  EXPECT_EQ(text(1, 1, 1) + text(2, 1, 1) + text(3, 1, 1), "234");
  EXPECT_EQ(attr(3, 2), 0x1E) << "the new row is blank in the interior colour";
  window_write(w, "a\nb\nc\nd\ne");
  window_refresh();
  EXPECT_EQ(text(1, 1, 1) + text(2, 1, 1) + text(3, 1, 1), "cde");
}

TEST_F(WindowTest, TabNearTheRightEdgeWrapsItsBlanks) {
  Window w;
  window_open(w, 0, 0, 10, 79, open_plain, frame_double, 0x13, 0x1E);  // 78 columns
  // Two full rows of dots make each blank written by the tab visible.
  window_write(w, std::string(78 * 2, '.'));
  window_set_cursor(w, 0, 75);
  window_write(w, "\t");
  window_show(w);
  // The tab writes eight blanks: three fill columns 75 to 77, and five go on to the next row,
  // leaving the cursor at row 1, column 5.
  EXPECT_EQ(text(1, 75, 5), ".   ║");
  EXPECT_EQ(text(2, 1, 6), "     .");
  EXPECT_EQ(window_cursor(w), 0x0105);
}

// From column 0 the cursor goes to the last column of the row above. On row 0 there is no row
// above, so it lands on column 9 of the same row.
TEST_F(WindowTest, BackspaceMovesBackWithoutErasing) {
  struct Case {
    int row, column, want_row, want_column;
  } cases[] = {{0, 0, 0, 9}, {2, 0, 1, 9}, {1, 4, 1, 3}};
  Window w;
  window_open(w, 0, 0, 4, 11, open_plain, frame_double, 0x13, 0x1E);  // 3 x 10
  window_write(w, "xxxxxxxxxxyyyyyyyyyyzzzzzzzzz");
  window_show(w);
  const auto before = cells();
  for (const Case& c : cases) {
    window_set_cursor(w, c.row, c.column);
    screen_write("\b");
    EXPECT_EQ(window_cursor(w), c.want_row * 256 + c.want_column) << c.row << "," << c.column;
  }
  EXPECT_EQ(cells(), before);
}

TEST_F(WindowTest, CursorIsClampedToTheInterior) {
  Window w;
  window_open(w, 4, 10, 9, 30, open_plain, frame_double, 0x13, 0x1E);  // 4 x 19
  window_show(w);
  window_set_cursor(w, 40, 200);
  EXPECT_EQ(window_cursor(w), 3 * 256 + 18);
  // Interior row 3 is screen row 4 + 1 + 3, and column 18 is screen column 10 + 1 + 18.
  EXPECT_EQ(cursor_row(), 8);
  EXPECT_EQ(cursor_column(), 29);
  window_set_cursor(w, -3, -1);
  EXPECT_EQ(window_cursor(w), 0);
}

// The column is left + (right - left - length + 2) / 2, rounded down. Seven characters between 10
// and 30 give 10 + 15 / 2 = 17, one column left of the six-character title.
TEST_F(WindowTest, TitleIsCentredOnTheTopLine) {
  struct Case {
    int left, right;
    const char* title;
    int column;
  } cases[] = {
      {21, 56, "\x10 Error \x11", 35},  // left + (35 - 9 + 2) / 2
      {10, 30, "123456", 18},
      {10, 30, "1234567", 17},
      {0, 79, "\x10 Install Paths \x11", 32},
  };
  for (const Case& c : cases) {
    ui_reset_all();
    Window w;
    window_open(w, 10, c.left, 14, c.right, open_plain, frame_double, 0x13, 0x1E);
    window_set_title(w, c.title);
    window_show(w);
    // video_text gives the raw character codes, so the arrow bytes in the title compare directly.
    EXPECT_EQ(video_text(10, c.column, int(std::string(c.title).size())), c.title) << c.title;
    EXPECT_EQ(ch(10, c.column - 1), 0xCD) << c.title;
  }
}

TEST_F(WindowTest, TitleOfACurrentWindowIsRedrawnAtOnceAndNeverLeavesIt) {
  Window w;
  window_open(w, 10, 30, 12, 36, open_plain, frame_double, 0x13, 0x1E);
  window_show(w);
  // The title is set after the window is shown, to prove that it needs no refresh. Columns 31 to
  // 35 get characters 7 to 11 of the title, which are " far ".
  window_set_title(w, "a title far too long");
  // It would start at column 24; only what falls between the corners shows.
  EXPECT_EQ(text(10, 29, 9), " ╔ far ╗ ");
}

TEST_F(WindowTest, FormattedOutputIsCutAt199Characters) {
  Window w;
  window_open(w, 0, 0, 6, 79, open_plain, frame_double, 0x13, 0x1E);  // 78 columns
  const std::string long_text(250, 'x');
  window_printf(w, "%s", long_text.c_str());
  // Two full rows of 78 take 156 characters, and the other 43 end on the third row. The plain
  // write below fills three rows and 16 columns more.
  EXPECT_EQ(window_cursor(w), 2 * 256 + (199 - 156));
  window_set_cursor(w, 0, 0);
  window_write(w, std::string(250, 'y'));  // the plain writer takes it all
  EXPECT_EQ(window_cursor(w), 3 * 256 + (250 - 234));
}

TEST_F(WindowTest, UserTextIsNeverAFormat) {
  Window w;
  window_open(w, 0, 0, 3, 30, open_plain, frame_double, 0x13, 0x1E);
  window_show(w);
  // The text has to appear literally; read as a format, it would take arguments that were never
  // passed.
  screen_write("100%s %d %n");
  EXPECT_EQ(text(1, 1, 11), "100%s %d %n");
}

TEST_F(WindowTest, ControlCodesAreGlyphsAndNulIsNothing) {
  Window w;
  window_open(w, 0, 0, 3, 30, open_plain, frame_double, 0x13, 0x1E);
  window_show(w);
  // The explicit length keeps the NUL in the string, where a plain literal would end at it. Five
  // bytes give four glyphs, because the NUL takes no column, and codes 7 and 27 are drawn instead
  // of acted on.
  screen_write(std::string("\x10\x00\x11\x07\x1b", 5));
  EXPECT_EQ(text(1, 1, 5), "►◄•← ");
  // The carriage return goes to column 0 without erasing, so X replaces only the first glyph.
  screen_printf_attr(0x4F, "\rX");
  EXPECT_EQ(text(1, 1, 2), "X◄");
  EXPECT_EQ(attr(1, 1), 0x4F);
}

TEST_F(WindowTest, ClearBlanksTheScreenNotTheImage) {
  Window w;
  window_open(w, 2, 2, 5, 20, open_plain, frame_double, 0x13, 0x1E);
  window_write(w, "keep me");
  window_show(w);
  // Moved away from the origin, so that the cursor check after the clear means something.
  window_set_cursor(w, 1, 4);
  EXPECT_EQ(window_clear(), 0);
  EXPECT_EQ(text(3, 3, 7), "       ");
  EXPECT_EQ(window_cursor(w), 0);
  window_refresh();
  EXPECT_EQ(text(3, 3, 7), "keep me");
  screen_clear(0x07);
  EXPECT_EQ(row(2), std::string(80, ' '));
  EXPECT_EQ(attr(24, 79), 0x07);
}

// Output calls report -1 and draw nothing when no window is current. Closing a window that was
// never opened counts as success, while showing it gives null.
TEST_F(WindowTest, OutputWithoutACurrentWindowIsRefused) {
  const auto before = cells();
  EXPECT_EQ(screen_printf("x"), -1);
  EXPECT_EQ(screen_write("x"), -1);
  EXPECT_EQ(window_refresh(), -1);
  EXPECT_EQ(window_clear(), -1);
  Window never_opened;
  EXPECT_EQ(window_set_title(never_opened, "t"), -1);
  EXPECT_EQ(window_close(never_opened), 0);
  EXPECT_EQ(window_show(never_opened), nullptr);
  EXPECT_EQ(cells(), before);
}

TEST_F(WindowTest, WindowOutOfScopeIsHiddenAndClosed) {
  fill_pattern();
  const auto before = cells();
  {
    Window w;
    window_open(w, 0, 0, 24, 79, open_exploding, frame_blank, 0, 0);
    // The window covers the whole screen, so the check after the block covers every cell; leaving
    // the block is what hides and closes it.
    window_show(w);
  }
  EXPECT_EQ(cells(), before);
  EXPECT_EQ(window_layer.open_count, 0);
}

TEST_F(WindowTest, SnapshotRestoresWindowCursorShapeAndHelp) {
  Window a, b;
  window_open(a, 2, 2, 8, 30, open_plain, frame_double, 0x13, 0x1E);
  window_show(a);
  window_set_cursor(a, 2, 5);
  const uint16_t help_a[] = {20, 21};
  help_context_set(2, help_a);
  cursor_underline();
  cursor_show();

  UiState saved;
  ui_save(saved);
  // The snapshot refers to the window by address, so a must still exist when the state is
  // restored.
  EXPECT_EQ(saved.current_window, &a);
  EXPECT_EQ(saved.window_cursor, 0x0205);

  // Everything in the snapshot is changed here, so each check after the restore can fail by
  // itself.
  const uint16_t help_b[] = {7};
  help_context_set(1, help_b);
  cursor_block();
  cursor_hide();
  window_open(b, 10, 10, 14, 40, open_plain, frame_double, 0x13, 0x1E);
  window_show(b);
  window_set_cursor(b, 1, 1);
  window_hide(b);
  window_close(b);

  ui_restore(saved);
  EXPECT_EQ(window_select(nullptr), &a);
  EXPECT_EQ(cursor_row(), 2 + 2 + 1);
  EXPECT_EQ(cursor_column(), 2 + 5 + 1);
  EXPECT_EQ(ui_state.cursor_visible, 1);
  EXPECT_EQ(ui_state.cursor_start_line, 6);
  EXPECT_EQ(ui_state.cursor_end_line, 7);
  EXPECT_EQ(ui_state.help.count, 2);
  EXPECT_EQ(ui_state.help.locations[1], 21);
}

TEST_F(WindowTest, SnapshotWithoutAWindowPutsTheHardwareCursorBack) {
  cursor_set_position(17, 33);
  {
    // Saves the state now and restores it at the closing brace. With no current window, the
    // position it puts back is the hardware cursor's.
    ScopedUiState keep;
    cursor_block();
    cursor_set_position(1, 1);
  }
  EXPECT_EQ(cursor_row(), 17);
  EXPECT_EQ(cursor_column(), 33);
  EXPECT_EQ(ui_state.cursor_start_line, 6) << "a non-block saved shape comes back as the underline";
}

// Extra locations are dropped from the end: of 100 to 129, the last one kept is 124 at index 24.
TEST_F(WindowTest, HelpContextHoldsAtMost25Locations) {
  uint16_t many[30];
  for (int i = 0; i < 30; ++i) many[i] = uint16_t(100 + i);
  help_context_set(30, many);
  EXPECT_EQ(ui_state.help.count, 25);
  EXPECT_EQ(ui_state.help.locations[24], 124);
}

TEST_F(WindowTest, MonochromeTerminalGivesTheMonochromeCursor) {
  term.set_colour(false);
  Window w;
  window_open(w, 0, 0, 2, 2, open_plain, frame_double, 7, 7);
  EXPECT_FALSE(is_colour_mode());
  cursor_block();
  EXPECT_EQ(ui_state.cursor_end_line, 13);
}

// Rows stop at 24 and columns at 79, which leaves an interior of 3 by 8. The text is wrapped and
// scrolled in that reduced size.
TEST_F(WindowTest, WindowsOffTheScreenAreClipped) {
  Window w;
  EXPECT_EQ(window_open(w, 20, 70, 40, 120, open_exploding, frame_double, 0x13, 0x1E), 0);
  window_write(w, std::string(500, 'z'));
  window_show(w);
  EXPECT_EQ(text(24, 70, 10), "╚════════╝");
  EXPECT_EQ(text(22, 71, 8), "zzzzzzzz");
  EXPECT_EQ(text(23, 71, 8), "zzzz    ");  // 500 = 62 rows of 8 and 4
}

}  // namespace
}  // namespace krf
