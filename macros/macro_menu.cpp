/*
 * Runs the macro menu and creates, rewrites, lists or sorts the macro file. Saving takes two
 * steps: the form puts key and description into the shared current macro, then macro_write adds
 * the keystrokes from the recording buffer, encodes the record and creates the file, replaces a
 * record or appends one. Replacing and sorting work on a copy that takes the file's place only at
 * a final commit, while appending changes the file itself and cuts it back on failure. The loops
 * over the file read fixed-size records and take a short read as the end.
 */
#include "macros/macro_menu.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "macros/macro_record.hpp"
#include "platform/dos_file.hpp"
#include "platform/dos_pending.hpp"
#include "platform/paths.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/line_edit.hpp"
#include "ui/look.hpp"
#include "ui/macro_keys.hpp"
#include "ui/message_box.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

// Two heading rows, 19 records, a blank row and the prompt make 23 rows, which is what the frame
// leaves of screen rows 0 to 24.
constexpr int kRecordsPerPage = 19;
constexpr int64_t kRecord = int64_t(kMacroRecordSize);

using RecordBuffer = std::unique_ptr<uint8_t[]>;

// Gives null instead of throwing when memory is short, so each caller tests the buffer before
// using it.
RecordBuffer new_record() { return RecordBuffer(new (std::nothrow) uint8_t[kMacroRecordSize]); }

// Reads the next record: true with got == kMacroRecordSize for a whole one;
// got < kMacroRecordSize at the end (a record cut short is not a record).
bool read_record(DosFile& f, uint8_t* buf, size_t& got) {
  got = 0;
  return dos_read(f, buf, kMacroRecordSize, got) == DosErr::ok;
}

// The description as one line of the listing: control bytes from a damaged
// file would move the cursor, so they show as blanks.
std::string printable(const char* text, size_t limit) {
  std::string s;
  // The cast keeps bytes from 0x80 up from comparing as negative where char is signed: 0x82 passes
  // unchanged, while a tab (0x09) becomes one blank, so the length stays the same.
  for (size_t i = 0; i < limit && text[i]; ++i) s += uint8_t(text[i]) < 0x20 ? ' ' : text[i];
  return s;
}

// ---- writing ----

// A new macro file holding the one record, put in place only when whole.
bool write_new_file(const char* name, const uint8_t* image) {
  PendingOutput out;
  if (output_begin(out, name, false) != DosErr::ok) return false;
  if (dos_write(out.file, image, kMacroRecordSize) != DosErr::ok) return false;
  return output_commit(out) == DosErr::ok;
}

// The file with the first record stored under key replaced by image,
// written as a copy that replaces the file only when it is whole.  Should
// the record have gone meanwhile, image is appended instead.
bool replace_record(const char* name, KeyCode key, const uint8_t* image) {
  RecordBuffer buf = new_record();
  if (!buf) return false;
  DosFile src;
  if (dos_open_read(name, src) != DosErr::ok) return false;
  PendingOutput out;
  if (output_begin(out, name, true) != DosErr::ok) return false;
  bool replaced = false;
  // Size of a tail shorter than a record. The last read leaves its bytes at the start of buf, so
  // buf must not be reused before they are written out after the loop.
  size_t fragment = 0;
  for (;;) {
    size_t got = 0;
    if (!read_record(src, buf.get(), got)) return false;
    if (got < kMacroRecordSize) {
      fragment = got;
      break;
    }
    // Only the first match is exchanged; later records with the same key are copied as they are,
    // and the order of the file is kept.
    const bool match = !replaced && macro_record_key(buf.get()) == key;
    if (dos_write(out.file, match ? image : buf.get(), kMacroRecordSize) != DosErr::ok) return false;
    replaced = replaced || match;
  }
  // A cut-short tail stays behind the records; an appended record takes its place.
  if (!replaced) {
    if (dos_write(out.file, image, kMacroRecordSize) != DosErr::ok) return false;
  } else if (fragment && dos_write(out.file, buf.get(), fragment) != DosErr::ok) {
    return false;
  }
  // The source is closed before the commit puts the copy in its place. A return before the commit
  // leaves the old file under its name.
  if (dos_close(src) != DosErr::ok) return false;
  return output_commit(out) == DosErr::ok;
}

// Asks whether the macro already stored under the key may be replaced.
bool overwrite_agreed() {
  static const MessageBoxSpec desc{"Macro Overwrite", "", "2",
                                   {"Macro keystroke already exists!  Use a different keystroke to",
                                    "prevent losing previous macro.  OK to overwrite"}};
  beep();
  return message_box(box_yes_no, 25, 1, 0, nullptr, kNoHelp, desc) == 'Y';
}

// Writes image into the existing file: over the record with the key when
// the user agrees, else appended as one whole record right after the last
// whole record (a cut-short tail is replaced by it).  A failed append cuts
// the file back, so no part of a record is left behind.
bool write_existing_file(const char* name, KeyCode key, const uint8_t* image) {
  // One scan does two jobs: it looks for the key and counts the bytes in whole records, so that
  // when the key is absent the append position is already known.
  RecordBuffer buf = new_record();
  if (!buf) return false;
  DosFile f;
  if (dos_open_update(name, f) != DosErr::ok) return false;
  int64_t length = 0;
  if (dos_file_length(f, length) != DosErr::ok) return false;
  int64_t end_of_records = 0;
  for (;;) {
    size_t got = 0;
    if (!read_record(f, buf.get(), got)) return false;
    if (got < kMacroRecordSize) break;
    if (macro_record_key(buf.get()) == key) {
      // The file is closed before the question, because replace_record opens the same name again
      // and puts a new file in its place.
      dos_close(f);
      // Keeping the old macro counts as success, so macro_write shows no error box and returns 0.
      if (!overwrite_agreed()) return true;
      return replace_record(name, key, image);
    }
    end_of_records += kRecord;
  }
  bool ok = dos_seek(f, end_of_records) == DosErr::ok && dos_write(f, image, kMacroRecordSize) == DosErr::ok;
  if (ok && length > end_of_records + kRecord) ok = dos_set_length(f, end_of_records + kRecord) == DosErr::ok;
  if (ok) ok = dos_commit(f) == DosErr::ok;
  if (!ok) {
    // With 4130 bytes, two records end at 4120 and a 10-byte tail follows. A good append ends at
    // 6180; a failed one is cut to 4120, which drops the tail as well.
    dos_set_length(f, length > end_of_records ? end_of_records : length);
    return false;
  }
  return dos_close(f) == DosErr::ok;
}

// ---- listing ----

void show_heading() {
  // The rules of 20 and 50 characters match the column widths macro_show prints. No newline ends
  // the heading, since each record line starts with its own.
  screen_write("      Key To Press                     Description of Macro\n");
  screen_write("  " + std::string(20, '\xCD') + "   " + std::string(50, '\xCD'));
}

// ---- sorting ----

// One bubble pass over the records of f; true when it exchanged any.
bool sort_pass(DosFile& f, uint8_t* a, uint8_t* b, bool& failed) {
  bool swapped = false;
  for (int64_t pos = 0;; pos += kRecord) {
    size_t got_a = 0, got_b = 0;
    if (dos_seek(f, pos) != DosErr::ok || !read_record(f, a, got_a) || (got_a == kMacroRecordSize &&
                                                                        !read_record(f, b, got_b))) {
      failed = true;
      return swapped;
    }
    // A short read of either record means that no pair is left. A cut-short tail is therefore
    // never exchanged and stays at the end.
    if (got_a < kMacroRecordSize || got_b < kMacroRecordSize) return swapped;
    // Strictly less: records with equal keys keep their order, and the passes come to an end. Keys
    // 5, 3, 4 become 3, 5, 4 and then 3, 4, 5 in one pass, because the next step reads the moved
    // record again at the following position; a second pass finds nothing to exchange.
    if (macro_record_key(b) < macro_record_key(a)) {
      swapped = true;
      // The reads left the file position behind b, so it goes back to pos and both records are
      // written in one run, b first.
      if (dos_seek(f, pos) != DosErr::ok || dos_write(f, b, kMacroRecordSize) != DosErr::ok ||
          dos_write(f, a, kMacroRecordSize) != DosErr::ok) {
        failed = true;
        return swapped;
      }
    }
  }
}

// The source file copied whole into the temporary.
bool copy_file(DosFile& src, DosFile& dst, uint8_t* buf) {
  for (;;) {
    size_t got = 0;
    if (!read_record(src, buf, got)) return false;
    if (got && dos_write(dst, buf, got) != DosErr::ok) return false;
    // Tested after the write, so a cut-short tail is copied too: 4130 bytes go over as 2060, 2060
    // and 10.
    if (got < kMacroRecordSize) return true;
  }
}

bool abandon_sorting() {
  static const MessageBoxSpec desc{"Abandon sorting?", "", "1", {"OK to abandon sorting"}};
  static const HelpList help{1, {620}};
  beep();
  // The key that interrupted the sort is still waiting, as key_available does not take it; without
  // the flush it could answer the question.
  key_input_flush();
  return message_box(box_yes_no, 18, 1, 0, nullptr, help, desc) == 'Y';
}

}  // namespace

void macro_menu() {
  static const MessageBoxSpec menu{"Macro Menu", "RWSCNE", "8",
                                   {"R  Record a Macro", "W  Write Macro to Macro File", "S  Show Macro Names",
                                    "C  Change Macro Order (sort)", "N  New/Different Macro File",
                                    "E  Exit or Escape", "", "Your selection (RWSCNE)? "}};
  static const HelpList help{2, {600, 601}};
  // The former value is put back at the end instead of 0, so a call made while the menu is already
  // open does not clear the outer one's mark.
  const uint16_t was_in_menu = macro_state.in_macro_menu;
  macro_state.in_macro_menu = 1;
  for (bool open = true; open;) {
    switch (message_box(box_option, 25, 2, 0, nullptr, help, menu)) {
      case 'R':
        macro_start_recording();
        open = false;
        break;
      case 'W':
        // The form must confirm first, since it sets the key that is passed on here. The result is
        // not needed, as macro_write reports a failure itself.
        if (macro_info_form()) macro_write(macro_state.current_macro.key, macro_file_name);
        break;
      case 'S': macro_show(macro_file_name); break;
      case 'C': macro_sort(macro_file_name); break;
      case 'N': macro_new_file(); break;
      default: open = false; break;  // E or Esc
    }
  }
  macro_state.in_macro_menu = was_in_menu;
}

bool macro_info_form() {
  static const uint16_t kHelp = 660;
  ScopedUiState saved;
  help_context_set(1, &kHelp);
  Window w;
  window_open(w, 4, 0, 20, 79, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(w, "\x10 Write Macro Information \x11");
  window_show(w);
  cursor_underline();
  cursor_show();

  MacroRecord& macro = macro_state.current_macro;
  screen_write(" Additional information is required before your macro can be saved.");
  screen_write("\n\n Supported macro keys are:");
  screen_write("\n\n (Single key)                 Shift F1-F10  (Shift F10 is autostart macro)");
  screen_write("\n (Two keys)     Ctrl+O then:  Alt0-9, A-Z, AltA-Z, AltF1-F10, CtrlF1-F10");
  screen_write("\n");
  const uint8_t marked = attr_highlight();
  screen_write_attr(marked, "\n Important!  For Shift F1-F10 press 123456789 or 0=10             ");
  screen_write_attr(marked, "\n             For Ctrl+O macros just enter keystroke without Ctrl+O");
  screen_write("\n\n Press the key to attach the macro to? ");
  // Both input positions are noted while the text is laid out, so the loop can return to either
  // field without drawing the form again.
  const int key_row = w.cursor_row, key_column = w.cursor_column;
  screen_write("\n\n Description? ");
  const int description_row = w.cursor_row, description_column = w.cursor_column;
  macro.description[kMacroDescriptionMax] = 0;
  screen_write(printable(macro.description, kMacroDescriptionMax));
  screen_write("\n\n (Use \x18 to move from the description back to the macro key specification.)");

  bool confirmed = false;
  for (;;) {
    window_set_cursor(w, key_row, key_column);
    // Blanks the name left by an earlier choice when Up has led back here; a shorter name would
    // otherwise leave part of it standing.
    screen_write(std::string(23, ' '));
    window_set_cursor(w, key_row, key_column);
    KeyCode key = get_key_upper();
    if (key == kKeyEsc) break;
    // Digits stand for the shifted function keys: 3 gives Shift+F3 and 0 gives Shift+F10. A digit
    // alone can therefore not be chosen as a macro key.
    if (key >= '1' && key <= '9') key = key_shift_f(key - '0');
    else if (key == '0') key = kKeyShiftF10;

    const MacroKeyName* found = macro_key_lookup(key);
    // An unsupported key ends the whole form instead of asking again: the lines below are blanked,
    // one key is awaited, and the result is false.
    if (!found) {
      beep();
      window_set_cursor(w, key_row, key_column);
      screen_write("Invalid key!");
      for (int i = 0; i < 4; ++i) screen_write("\n" + std::string(75, ' '));
      window_set_cursor(w, key_row + 1, 0);
      screen_write("\n Press any key to abandon the operation.");
      get_key();
      break;
    }
    window_set_cursor(w, key_row, key_column);
    screen_printf(" %s", found->name);
    // Set before the description is edited, so the current macro keeps this key even when Esc then
    // makes the form return false.
    macro.key = key;
    window_set_cursor(w, description_row, description_column);
    const KeyCode ends[5] = {kKeyEnter, kKeyUp, kKeyEsc, kKeyEnter, kKeyEnter};
    const KeyCode end = line_edit(kMacroDescriptionMax, 2, ends, "", macro.description);
    if (end == kKeyUp) continue;
    confirmed = end != kKeyEsc;
    break;
  }
  window_hide(w);
  window_close(w);
  return confirmed;
}

int macro_write(KeyCode key, const char* file_name) {
  const char* name = file_name ? file_name : "";
  RecordBuffer image = new_record();
  if (!image) {
    out_of_memory_box();
    return 1;
  }
  // The current macro: the recording under the key.
  MacroRecord& macro = macro_state.current_macro;
  macro.key = key;
  int n = 0;
  // A zero code ends the recording, and 1000 keys are the limit. The keystrokes come from the
  // recording buffer, so any that macro_find loaded into the current macro are overwritten.
  while (n < kMacroMaxKeys && macro_state.recording_buffer[n] != 0) {
    macro.keystrokes[n] = macro_state.recording_buffer[n];
    ++n;
  }
  macro.keystroke_count = uint16_t(n);
  // The encoder writes all 1000 slots, so the unused ones are cleared to keep keys of an earlier,
  // longer macro out of the file.
  for (int i = n; i < kMacroMaxKeys; ++i) macro.keystrokes[i] = 0;
  macro.description[kMacroDescriptionMax] = 0;
  const size_t used = std::strlen(macro.description);
  // Clears what an earlier, longer text left behind the terminator: with "XY" typed over "ABCDEF",
  // the bytes from index 2 on become zero. The line before makes sure strlen stops inside the
  // field.
  std::memset(macro.description + used, 0, sizeof macro.description - used);
  macro_record_to_bytes(macro, image.get());

  const bool ok = file_exists(name) ? write_existing_file(name, key, image.get()) : write_new_file(name, image.get());
  if (ok) return 0;

  char name_line[kMacroFileNameSize + 8];
  std::snprintf(name_line, sizeof name_line, "File: %s", name);
  const MessageBoxSpec desc{"File Error", "", "2",
                            {"File error while trying to save to macro file.  Operation unsuccessful!", name_line}};
  static const HelpList help{1, {670}};
  beep();
  cursor_underline();
  cursor_show();
  message_box(box_ack, 25, 1, 0, nullptr, help, desc);
  return 1;
}

void macro_show(const char* file_name) {
  static const uint16_t kHelp = 630;
  const char* name = file_name ? file_name : "";
  ScopedUiState saved;
  help_context_set(1, &kHelp);
  RecordBuffer buf = new_record();
  if (!buf) {
    out_of_memory_box();
    return;
  }
  Window w;
  window_open(w, 0, 0, 24, 79, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(w, "\x10 Show Macro Information \x11");
  window_show(w);
  show_heading();
  cursor_underline();
  cursor_hide();

  int listed = 0;
  bool failed = false;
  DosFile f;
  if (dos_open_read(name, f) != DosErr::ok) {
    failed = true;
  } else {
    MacroRecord r;
    for (;;) {
      size_t got = 0;
      if (!read_record(f, buf.get(), got)) {
        failed = true;
        break;
      }
      if (got < kMacroRecordSize) break;
      macro_record_from_bytes(buf.get(), r);
      if (const MacroKeyName* key = macro_key_lookup(r.key))
        screen_printf("\n  %-20s   %-50s", key->name, printable(r.description, kMacroDescriptionMax).c_str());
      else
        screen_write("\n *** Unknown key stored in macro file ***");
      // Records with an unknown key take a line too, so they count towards the page.
      ++listed;
      if (listed % kRecordsPerPage == 0) {
        screen_write("\n\n  Press any key to continue.  Press Esc to exit... ");
        cursor_show();
        const KeyCode k = get_key();
        window_clear();
        show_heading();
        cursor_hide();
        if (k == kKeyEsc) break;
      }
    }
    if (dos_close(f) != DosErr::ok) failed = true;
  }
  if (failed) {
    beep();
    cursor_underline();
    cursor_show();
    screen_printf("\n\n  Couldn't use %s!", name);
    screen_write("\n  Does it exist?  Do you have a diskette in the drive?");
    screen_write("\n  Correct the problem and try again!");
  }
  // Skipped when the page prompt has just been answered. With 38 records the second page prompt is
  // the last; with 20, one line follows the first page and this prompt holds it on screen. Nothing
  // listed also needs the wait, so an empty file or an error can be read.
  if (listed == 0 || listed % kRecordsPerPage != 0) {
    cursor_show();
    screen_write("\n\n  Press any key to continue.");
    get_key();
  }
  window_hide(w);
  window_close(w);
}

int macro_sort(const char* file_name) {
  const char* name = file_name ? file_name : "";
  RecordBuffer a = new_record(), b = new_record();
  if (!a || !b) {
    out_of_memory_box();
    return 1;
  }
  ScopedUiState saved;
  help_context_set(0, nullptr);
  Window w;
  window_open(w, 8, 10, 15, 69, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(w, "\x10 Sorting Macros \x11");
  window_show(w);
  screen_write("\n\n           Sorting macros in key order.");
  screen_write("\n           On pass #");
  const int pass_row = w.cursor_row, pass_column = w.cursor_column;
  screen_write("1");
  cursor_underline();
  cursor_show();

  // The passes run on a copy under a temporary name, which replaces the
  // file only once the sort has ended: a failure leaves the file as it was.
  bool failed = false, changed = false;
  {
    DosFile src;
    PendingOutput work;
    // The order matters, as the first failure skips the rest: open the source, begin the copy,
    // fill it, then close the source before any pass or commit.
    failed = dos_open_read(name, src) != DosErr::ok || output_begin(work, name, true) != DosErr::ok ||
             !copy_file(src, work.file, a.get()) || dos_close(src) != DosErr::ok;
    for (int pass = 1; !failed; ++pass) {
      window_set_cursor(w, pass_row, pass_column);
      screen_printf("%d", pass);
      video_present();
      const bool swapped = sort_pass(work.file, a.get(), b.get(), failed);
      changed = changed || swapped;
      // The question comes only between passes, when each record is whole and in the copy exactly
      // once. The pass without an exchange ends the sort.
      if (failed || (key_available() && abandon_sorting()) || !swapped) break;
    }
    // A file already in order is not replaced. After an abandoned sort the finished passes are
    // kept: keys 4, 3, 2, 1 stopped after one pass are stored as 3, 2, 1, 4.
    if (!failed && changed) failed = output_commit(work) != DosErr::ok;
  }
  if (failed) {
    beep();
    cursor_underline();
    cursor_show();
    screen_printf("\n\n  Disk error!  Couldn't sort %s!", name);
    screen_write("\n  Do you have a write protect on the diskette?");
    screen_write("\n  Press any key to continue.");
    get_key();
  }
  window_hide(w);
  window_close(w);
  return failed ? 1 : 0;
}

void macro_new_file() {
  static const MessageBoxSpec desc{
      "Macro File", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.\\:~@", "1", {"Macro file? "}};
  static const HelpList help{1, {610}};
  message_box(box_string, 25, 2, 60, macro_file_name, help, desc);
  // The terminator is forced first because the two calls below work on the name as a C string.
  macro_file_name[kMacroFileNameSize - 1] = 0;
  trim_spaces(macro_file_name);
  upcase_ascii(macro_file_name);
}

}  // namespace krf
