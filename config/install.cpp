/*
 * Draws the setup screens and puts what the user enters into config_edit, the copy that a later
 * save makes the record in force; apart from the colour sample, the screens keep the colours in
 * force. The path form works on the record's own buffers, the one-letter forms go through a small
 * text loaded and stored around each edit, and the colour screen loops over table rows. Values are
 * stored as each field is left, so Esc ends a form without undoing the fields finished earlier.
 */
#include "config/install.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_record.hpp"
#include "config/operation_state.hpp"
#include "platform/dos_names.hpp"
#include "platform/paths.hpp"
#include "ui/form.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/line_edit.hpp"
#include "ui/look.hpp"
#include "ui/message_box.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

// The third line of the directions differs from screen to screen, so each form writes its own
// after these two.
constexpr const char* kDirections1 = "\n\n Directions:  Use the keypad up and down arrows to move the cursor over the";
constexpr const char* kDirections2 = "\n              desired item.  Press enter, up arrow, or down arrow to accept";
constexpr const char* kDirectionsF10 = "\n              * Press F10 to immediately finish and accept all defaults. *";

std::string bars(int n) { return std::string(size_t(n), '\xCD'); }

// The window of a field form, in the colours in force, shown and current.
void open_form_window(Window& w, int top, int bottom, const char* title) {
  window_open(w, top, 0, bottom, 79, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(w, title);
  window_show(w);
}

void close_window(Window& w) {
  window_hide(w);
  window_close(w);
}

// A one-character field of a form: the text is made afresh from the stored
// character before every edit, and the character is stored only from a
// text that is not empty.
struct CharField {
  // Points into config_edit in both forms that use it, so store() changes the record while the
  // form is still open.
  char* stored;
  char text[2];
  void load() {
    text[0] = *stored;
    text[1] = '\0';
  }
  // With 'Y' stored and the text emptied, nothing is written, and the next load() brings the 'Y'
  // back into the field.
  void store() {
    if (text[0] != '\0') *stored = text[0];
  }
};

// Runs a form of one-character fields until F10 or Esc (or a finishing
// Enter).
void run_char_form(Form& form, CharField* fields, int count) {
  for (;;) {
    // The texts start out empty, so this has to come before the first edit; on later rounds it
    // also refills a field that was left blank.
    for (int i = 0; i < count; ++i) fields[i].load();
    cursor_underline();
    const KeyCode key = form.edit();
    // Done before step(), while form.current still names the field just edited. It serves as the
    // index into fields, so the array must be in the order of the add_field() calls.
    if (key != kKeyEsc) fields[form.current].store();
    const FormStep step = form.step(key);
    if (step == FormStep::finish || step == FormStep::cancel) break;
  }
}

// ---- Colors ----

struct ColourRow {
  const char* text;  // "%-2d" takes the value; empty for the lines without one
  // Null in the rows that only carry a line of the colour list; such a row must not reach
  // edit_colour_row(), which uses the pointer unchecked.
  uint8_t ConfigRecord::*field;
  // A background takes one digit, 0 to 7; a text colour takes two, 0 to 15.
  bool background;
};

// The selection wraps within rows 0 to 5, so the rows that have a field must stay first in the
// table.
constexpr int kColourRows = 6;
// The heading fills rows 0 to 3: the introduction, a blank line, the column names and the rule. A
// change to it in print_colour_form() moves this number.
constexpr int kFirstColourRow = 4;  // interior row of colour row 0
// The left marker stands here and the right one at column 44; the value takes 41 and 42, with a
// blank on either side.
constexpr int kMarkerColumn = 39;
constexpr int kValueColumn = 41;

// The index of a row is also the colour number printed at its right, and print_colour_form() draws
// the sample from that index, so the 16 rows must keep their order.
const ColourRow kColourTable[16] = {
    {"\n  Window border text color               %-2d          0  Black           ",
     &ConfigRecord::border_text_color, false},
    {"\n  Main background color                  %-2d          1  Blue            ", &ConfigRecord::main_background,
     true},
    {"\n  Secondary background color             %-2d          2  Green           ",
     &ConfigRecord::secondary_background, true},
    {"\n  Alternate background color             %-2d          3  Cyan            ",
     &ConfigRecord::alternate_background, true},
    {"\n  Main text color                        %-2d          4  Red             ", &ConfigRecord::main_text_color,
     false},
    {"\n  Secondary text color                   %-2d          5  Magenta         ",
     &ConfigRecord::secondary_text_color, false},
    {"\n                                                     6  Brown           ", nullptr, false},
    {"\n                                                     7  Light Gray      ", nullptr, false},
    {"\n                                                     8  Dark Gray       ", nullptr, false},
    {"\n                                                     9  Light Blue      ", nullptr, false},
    {"\n                                                    10  Light Green     ", nullptr, false},
    {"\n                                                    11  Light Cyan      ", nullptr, false},
    {"\n                                                    12  Light Red       ", nullptr, false},
    {"\n  Directions:  Highlight color to change by         13  Light Magenta   ", nullptr, false},
    {"\n               using the up and down cursor         14  Yellow          ", nullptr, false},
    {"\n               keys to position the  \x10    \x11         15  White           ", nullptr, false},
};

void print_colour_form() {
  screen_write("  Defined colors are (use F1 for more info):\n");
  screen_write("\n  Function of color                    Color         Color table");
  screen_write("\n  " + bars(33) + "    " + bars(6) + "        " + bars(21));
  for (int k = 0; k < 16; ++k) {
    const ColourRow& row = kColourTable[k];
    if (row.field)
      screen_printf(row.text, int(config_edit.*row.field));
    else
      screen_write(row.text);
    // Follows the row's text directly, so the sample lands at the end of its own line. The
    // background comes from the record in force and does not follow an edit.
    screen_write_attr(make_attr(config.alternate_background, unsigned(k)), "**");
  }
  screen_write("\n               over the desired color.  When       (Background range is 0-7)");
  screen_write("\n               done press ");
  screen_write_attr(attr_highlight(), "Ctrl+D");
  screen_write(" to display        (Foreground range is 0-15)");
  screen_write("\n               the colors in a sample window.       ");
  screen_write_attr(attr_highlight(), "Press F10 when finished.");
}

// Edits the value of colour row r; returns the key that ended the edit.
KeyCode edit_colour_row(Window& w, int r) {
  const ColourRow& row = kColourTable[r];
  uint8_t& value = config_edit.*row.field;
  const int line = kFirstColourRow + r;
  window_set_cursor(w, line, kMarkerColumn);
  // The four blanks cover the old number as well; the cursor then goes back to column 41 for the
  // edit.
  screen_write("\x10    \x11");
  window_set_cursor(w, line, kValueColumn);

  char text[8];
  std::snprintf(text, sizeof text, "%d", int(value));
  static constexpr KeyCode kEnding[5] = {kKeyUp, kKeyDown, kKeyCtrlD, kKeyF10, kKeyEnter};
  cursor_underline();
  cursor_show();
  // The width alone does not keep a value in range: one digit still lets 8 and 9 through for a
  // background, and two let 16 to 99 through for a text colour. The test below catches these.
  const KeyCode key = line_edit(row.background ? 1 : 2, 1, kEnding, "0123456789", text);
  if (key != kKeyEsc) {  // Esc leaves the text as it was
    // An emptied text counts as 0, black. A number out of range only beeps: the old value stays
    // and is printed again below.
    const int v = std::atoi(text);
    if (v <= (row.background ? 7 : 15))
      value = uint8_t(v);
    else
      beep();
  }
  window_set_cursor(w, line, kMarkerColumn);
  // Six characters wide, to wipe out both markers: 7 comes out as two blanks, the digit and three
  // blanks.
  screen_printf("  %-2d  ", int(value));
  window_set_cursor(w, line, kValueColumn);
  return key;
}

}  // namespace

void sound_screen() {
  char current[] = "Current default is  .  (Y/N Y=yes beep on errors)";
  // Index 19 is the second of the two blanks before the full stop, so 'Y' gives "Current default
  // is Y."; rewording the start of the text moves it.
  current[19] = config_edit.sound;
  const MessageBoxSpec box{"Sounds (beeps)",
                           "",
                           "6",
                           {"This option allows you to enable/disable the beeps in",
                            "Krypsafe when it encounters an error.", "", current, "",
                            "Should Krypsafe beep to warn you of errors"}};
  const KeyCode answer = message_box(box_yes_no, 25, 2, 0, nullptr, HelpList{1, {kHelpSound}}, box);
  // Any other key leaves the setting alone. The beeps themselves change only when use_config()
  // hands the record to the screen kit.
  if (answer == 'Y' || answer == 'N') config_edit.sound = char(answer);
}

void wipepass_screen() {
  char buffer[10];
  std::snprintf(buffer, sizeof buffer, "%d", int(config_edit.wipe_passes));
  const MessageBoxSpec box{"Passes for Secure Wipe",
                           "0123456789",
                           "4",
                           {"This option allows you to specify the number of passes used for the",
                            "secure deletion (wipe) of sensitive source files.", "", "How many passes (1-99)? "}};
  // The box edits buffer in place, starting from the present count, and takes at most two digits.
  if (message_box(box_string, 25, 2, 2, buffer, HelpList{1, {kHelpWipePasses}}, box) == kKeyEsc) return;
  const int n = std::atoi(buffer);
  if (n < 1 || n > 99) return;  // 0 or nothing: unchanged, without a word
  config_edit.wipe_passes = uint8_t(n);
  // Counts for operations from now on, even without a save; a later successful load or save sets
  // it again from the record in force.
  operation_state.wipe_passes = uint8_t(n);
}

void colors_screen() {
  ScopedUiState saved_ui;
  help_context_set(2, kHelpInstallColors);
  Window w;
  open_form_window(w, 0, 24, "\x10 Install Colors \x11");
  print_colour_form();

  // The rows wrap both ways: Down or Enter on row 5 leads to row 0, and Up on row 0 leads to row
  // 5.
  int r = 0;
  for (;;) {
    // The value is already stored when the key comes back, so Ctrl+D shows the number just typed,
    // and F10 keeps it. After the sample r is unchanged, and the same row is edited again.
    const KeyCode key = edit_colour_row(w, r);
    if (key == kKeyEsc || key == kKeyF10) break;
    if (key == kKeyCtrlD)
      color_sample_window();
    else if (key == kKeyEnter || key == kKeyDown)
      r = r + 1 < kColourRows ? r + 1 : 0;
    else if (key == kKeyUp)
      r = r > 0 ? r - 1 : kColourRows - 1;
  }
  close_window(w);
}

void color_sample_window() {
  ScopedUiState saved_ui;
  help_context_set(1, &kHelpColorSample);
  // The edit copy, not the record in force, so that colours not yet saved can be judged.
  const ConfigRecord& c = config_edit;
  Window w;
  // Opened in the lower half of the screen, which leaves the six values being edited in sight
  // above it.
  window_open(w, 12, 0, 24, 79, open_plain, frame_double, make_attr(c.alternate_background, c.border_text_color),
              make_attr(c.alternate_background, c.main_text_color));
  window_set_title(w, "\x10 Installed Colors Will Look Like This \x11");
  const uint8_t window_text = make_attr(c.alternate_background, c.main_text_color);
  window_write_attr(w, window_text, "\n Main Krypsafe colors:");
  window_write_attr(w, window_text, "\n " + bars(23));
  // Both text colours on each of the three backgrounds, six lines in all; the border colour shows
  // in the window's own frame.
  const struct {
    const char* text;
    uint8_t background, foreground;
  } lines[] = {
      {"\n This is the main text color on the main background color", c.main_background, c.main_text_color},
      {"\n This is the main text color on the secondary background color", c.secondary_background,
       c.main_text_color},
      {"\n This is the main text color on the alternate background color", c.alternate_background,
       c.main_text_color},
      {"\n This is the secondary text color on the main background color", c.main_background,
       c.secondary_text_color},
      {"\n This is the secondary text color on the secondary background color", c.secondary_background,
       c.secondary_text_color},
      {"\n This is the secondary text color on the alternate background color", c.alternate_background,
       c.secondary_text_color},
  };
  for (const auto& l : lines) window_write_attr(w, make_attr(l.background, l.foreground), l.text);
  window_show(w);
  cursor_underline();
  cursor_show();
  screen_write("\n\n Press any key to continue.");
  get_key();
  close_window(w);
}

void paths_screen() {
  ScopedUiState saved_ui;
  help_context_set(1, &kHelpInstallPaths);
  Window w;
  open_form_window(w, 2, 22, "\x10 Install Paths \x11");

  // These are the record's own buffers, so no store step follows the edit. After a save the help
  // path is used at once, while the other five become working directories when load_config() reads
  // the file.
  const struct {
    const char* prompt;
    char* path;
  } fields[] = {
      {"\n Where are your unencrypted files located?  Source encryption path:", config_edit.encrypt_source_path},
      {"\n Where are files to be placed after encryption?  Destination encryption path:",
       config_edit.encrypt_dest_path},
      {"\n Where are your encrypted files located?  Source decryption path:", config_edit.decrypt_source_path},
      {"\n Where are files to be placed after decryption?  Destination decryption path:",
       config_edit.decrypt_dest_path},
      {"\n Where are your files located for statistics?  Default statistics path:", config_edit.statistics_path},
      {"\n Where should Krypsafe look for help/manual?  Default help/manual path:", config_edit.help_path},
  };
  Form form;
  form.enter_on_last_finishes = true;
  for (const auto& f : fields) {
    // add_field() is given no position, so the prompt and its arrow have to be written just before
    // it, with the cursor left where the field begins.
    screen_write(f.prompt);
    screen_write("\n   --> ");
    form.add_field(60, 2, kPathCharacters, f.path, form_trim | form_upcase);
  }
  screen_write(kDirections1);
  screen_write(kDirections2);
  screen_write("\n              the changes.  Press Enter on the last item when done editing.");
  screen_write(kDirectionsF10);

  for (;;) {
    cursor_underline();
    // Nothing is put back here on Esc: paths changed in fields left earlier stay in config_edit.
    const FormStep step = form.step(form.edit());
    if (step == FormStep::finish || step == FormStep::cancel) break;
  }
  close_window(w);
}

void dirsort_screen() {
  ScopedUiState saved_ui;
  help_context_set(1, &kHelpDirSort);
  Window w;
  open_form_window(w, 4, 20, "\x10 Install Directory Sort Options \x11");

  screen_write("\n               Fields                           Sort Directions");
  screen_write("\n   " + bars(33) + "      " + bars(28));
  screen_write("\n   Name - Sort using the file's name      Forwards  - Ascending order");
  screen_write("\n   FDate - Sort on the file's date        Backwards - Descending order");
  screen_write("\n   Size - Sort on size of file");
  screen_write("\n   Ptime - Sort on Prop enc/dec time");
  screen_write("\n   Dtime - Sort on DES enc/dec time");
  // The form keeps using these texts after add_field(), so the array must stay in place until
  // run_char_form() returns.
  CharField fields[2] = {{&config_edit.sort_field, {}}, {&config_edit.sort_direction, {}}};
  Form form;  // Enter moves on, wrapping: only F10 and Esc leave
  screen_write("\n\n   Default sort field (NFSPD)? ");
  // Both cases are let in and form_upcase makes them capitals, so a typed 'd' is stored as 'D'.
  form.add_field(1, 1, "nNfFsSpPdD", fields[0].text, form_trim | form_upcase);
  screen_write("          Default direction (F or B)? ");
  form.add_field(1, 1, "fFbB", fields[1].text, form_trim | form_upcase);
  screen_write(kDirections1);
  screen_write(kDirections2);
  screen_write("\n              the changes.  Press F10 when you are done editing.");

  run_char_form(form, fields, 2);
  close_window(w);
}

void autowipe_screen() {
  ScopedUiState saved_ui;
  // No help topics belong to this screen, hence the count of 0 with a null list.
  help_context_set(0, nullptr);
  Window w;
  open_form_window(w, 6, 19, "\x10 Secure Automatic Source Deletion \x11");

  // Operations read their own copies of these two answers, which follow config_edit only after a
  // successful save.
  CharField fields[2] = {{&config_edit.wipe_after_encrypt, {}}, {&config_edit.wipe_after_decrypt, {}}};
  Form form;
  form.enter_on_last_finishes = true;
  screen_write("\n Encryption - Automatically wipe the source file after encryption?");
  screen_write("\n   --> ");
  form.add_field(1, 1, "yYnN", fields[0].text, form_upcase);
  screen_write("\n\n Decryption - Automatically wipe the source file after decryption?");
  screen_write("\n   --> ");
  form.add_field(1, 1, "yYnN", fields[1].text, form_upcase);
  screen_write(kDirections1);
  screen_write(kDirections2);
  screen_write("\n              the changes.  Press Enter on the filename when done editing.");
  screen_write(kDirectionsF10);

  // Enter on the second field ends this form, because enter_on_last_finishes is set; the sort form
  // leaves it unset and goes round instead.
  run_char_form(form, fields, 2);
  close_window(w);
}

}  // namespace krf
