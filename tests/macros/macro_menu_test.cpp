/*
 * Scripted keys drive the macro forms, file writes, listing and sort. A test queues keys in the
 * order the code will ask for them, calls one function that consumes them, and then checks the
 * macro file, macro_state, the screen snapshots and the bell count. F1 in a script photographs
 * whichever window is waiting for a key and does not answer it, so the real answer has to follow
 * it in the queue. File contents are compared at fixed offsets inside a record, so a change of
 * layout fails here as well as a change of behaviour.
 */
#include "macros/macro_menu.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/io_faults.hpp"
#include "macros/macro_file.hpp"
#include "tests/support/macro_file_fixture.hpp"
#include "ui/keys.hpp"

namespace krf {
namespace {

// Snapshot n shows s at row, column.
#define EXPECT_SHOT(n, row, column, s) EXPECT_EQ(shot_at(n, row, column, s), s)

class MacroMenuTest : public MacroFileTest {
 protected:
  // Starts from the program's own hooks and replaces two of them, so the other keys behave as they
  // do in the program. The base SetUp runs first because the file, the terminal and the snapshots
  // come from it.
  void SetUp() override {
    MacroFileTest::SetUp();
    KeyHooks h = program_key_hooks();
    h.show_help = &take_shot;
    h.macro_menu = &macro_menu;
    key_set_hooks(h);
  }
  void TearDown() override {
    // A fault that a failed test armed but did not use up would otherwise strike the file work of
    // the next test.
    io_fault_disarm();
    MacroFileTest::TearDown();
  }

  // A file that cannot be opened gives an empty string, so a size check after a failed creation
  // reports 0 and does not crash.
  std::string file_bytes(const std::string& name = "KRF.MAC") const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::string as_string(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }
  std::vector<KeyCode> file_keys() const {
    const std::string b = file_bytes();
    std::vector<KeyCode> out;
    // Steps through whole records and ignores a shorter tail, so three records and part of a
    // fourth give three keys.
    for (size_t at = 0; at + kMacroRecordSize <= b.size(); at += kMacroRecordSize)
      out.push_back(macro_record_key(reinterpret_cast<const uint8_t*>(b.data() + at)));
    return out;
  }
  // A recording as macro_start_recording and get_key leave it.
  static void recorded(const std::vector<KeyCode>& keys) {
    // No bounds check: the keys and the closing zero must fit in recording_buffer.
    size_t i = 0;
    for (; i < keys.size(); ++i) macro_state.recording_buffer[i] = keys[i];
    // The zero marks the end of the recording. For "abc" the count that macro_write stores is 3,
    // with no length passed to it.
    macro_state.recording_buffer[i] = 0;
  }
  // The text of snapshot n at row, column, as long as s.
  static std::string shot_at(size_t n, int row, int column, const std::string& s) {
    int glyphs = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the result is in screen
    // cells. The frame character "║" is three bytes but one cell; counting bytes would read two
    // cells too many.
    for (char c : s) glyphs += (uint8_t(c) & 0xC0) != 0x80;
    return shot_text(n, row, column, glyphs);
  }
  // True when some row of snapshot n holds the text.
  static bool shot_has(size_t n, const std::string& s) {
    // Rows are searched one at a time, so a message wrapped over two rows has to be looked for in
    // two pieces.
    for (int r = 0; r < kScreenRows; ++r)
      if (shot_text(n, r, 0, 80).find(s) != std::string::npos) return true;
    return false;
  }
};

// ---- the information form ----

TEST_F(MacroMenuTest, InfoFormMapsKeys) {
  struct Case {
    // Answers to the key question alone; the loop adds the description. A digit stands for the
    // Shift key of that number with '0' meaning F10, a small letter is stored as its capital, and
    // Alt and Ctrl keys are taken as they are.
    std::vector<KeyCode> typed;
    KeyCode key;
    const char* name;
  } cases[] = {
      {{'3'}, key_shift_f(3), "Shift+F3"},
      {{'0'}, kKeyShiftF10, "Shift+F10"},
      {{key_alt_letter('Q')}, key_alt_letter('Q'), "Ctrl+O then Alt+Q"},
      {{'q'}, 'Q', "Ctrl+O then Q"},
      {{key_ctrl_f(10)}, key_ctrl_f(10), "Ctrl+O then Ctrl+F10"},
      // Up from the description goes back to the key.
      {{'3', kKeyUp, '5'}, key_shift_f(5), "Shift+F5"},
  };
  for (const Case& c : cases) {
    // The checks below index snapshot 0, so those of the previous case have to go.
    shots().clear();
    // A description left by the previous case would be the same text and could hide a form that
    // stored nothing.
    macro_state.current_macro = MacroRecord{};
    for (KeyCode k : c.typed) term.queue_key(k);
    term.queue_text("Opens the form");
    term.queue_key(kKeyF1);  // a look at the form while the description is edited
    term.queue_key(kKeyEnter);
    EXPECT_TRUE(macro_info_form()) << c.name;
    EXPECT_EQ(macro_state.current_macro.key, c.key) << c.name;
    EXPECT_STREQ(macro_state.current_macro.description, "Opens the form");
    // One F1 gives one snapshot, and the assert guards the indexing after it. The 63 cells
    // compared next are 41 for the frame, the question and its spaces, plus a 22-cell answer
    // padded with blanks, so remains of an earlier answer would be noticed.
    ASSERT_EQ(shots().size(), 1u);
    // Window rows 4-20: the key answer on row 15 after the question.
    EXPECT_EQ(shot_text(0, 15, 0, 63), "║ Press the key to attach the macro to?  " + std::string(c.name) +
                                           std::string(22 - std::strlen(c.name), ' '))
        << c.name;
    EXPECT_SHOT(0, 17, 0, "║ Description? Opens the form");
    EXPECT_EQ(shots()[0].help.count, 1);
    EXPECT_EQ(shots()[0].help.locations[0], 660);
  }
  // None of the accepted keys, the step back with Up included, may beep.
  EXPECT_EQ(term.bells(), 0);
}

TEST_F(MacroMenuTest, InfoFormRefusesOtherKeysAndEsc) {
  // Kept to prove that every way out of the form puts the covered screen back.
  const std::vector<uint16_t> before = cells();
  // Tab is no macro key: refused, and any key abandons the form.
  term.queue_keys({kKeyTab, kKeyF1, 'x'});
  EXPECT_FALSE(macro_info_form());
  EXPECT_EQ(term.bells(), 1);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_SHOT(0, 15, 0, "║ Press the key to attach the macro to? Invalid key!");
  EXPECT_SHOT(0, 17, 0, "║ Press any key to abandon the operation.");
  EXPECT_EQ(shot_text(0, 19, 1, 75), std::string(75, ' '));  // the hint is blanked
  EXPECT_EQ(cells(), before);

  // Esc on the key, and Esc in the description: nothing chosen.
  term.queue_key(kKeyEsc);
  EXPECT_FALSE(macro_info_form());
  // The typed 'z' belongs to the edit alone. If the form edited the record in place, Esc would
  // come too late to save "kept".
  std::strcpy(macro_state.current_macro.description, "kept");
  term.queue_keys({'4', 'z', kKeyEsc});
  EXPECT_FALSE(macro_info_form());
  EXPECT_STREQ(macro_state.current_macro.description, "kept");
  EXPECT_EQ(cells(), before);
}

// ---- writing ----

TEST_F(MacroMenuTest, WriteCreatesThenAppendsWholeRecords) {
  recorded(text_keys("abc"));
  std::strcpy(macro_state.current_macro.description, "First");
  EXPECT_EQ(macro_write(key_shift_f(1), macro_file_name), 0);
  std::string b = file_bytes();
  ASSERT_EQ(b.size(), kMacroRecordSize);
  // The key sits at offset 4 with its low byte first, so 0x5400 is 00 54, and the description
  // starts at offset 6. The literal is split because F is a hex digit and would otherwise be taken
  // into the \x54 escape; the explicit length keeps the zero bytes.
  EXPECT_EQ(b.substr(4, 8), std::string("\x00\x54" "First\x00", 8));
  EXPECT_EQ(uint8_t(b[58]), 3);
  // Keystrokes are two bytes each from offset 60: three letters fill six bytes, and the slot after
  // them is zero.
  EXPECT_EQ(b.substr(60, 8), std::string("a\0b\0c\0\0\0", 8));

  recorded(text_keys("de"));
  EXPECT_EQ(macro_write('A', macro_file_name), 0);
  EXPECT_EQ(file_bytes().size(), 2 * kMacroRecordSize);
  // Appending must leave the first record byte for byte as it was.
  EXPECT_EQ(file_bytes().substr(0, kMacroRecordSize), b);
  EXPECT_EQ(file_keys(), (std::vector<KeyCode>{key_shift_f(1), 'A'}));
  EXPECT_EQ(term.bells(), 0);  // no question, no message
}

TEST_F(MacroMenuTest, OverwriteAskedAnsweredNoThenYes) {
  // The key to be replaced is in the middle, so damage to the record before it or after it would
  // show.
  write_file({record(key_shift_f(1), {'x'}), record(key_shift_f(2), {'y'}), record('B', {'z'})});
  const std::string before = file_bytes();
  recorded(text_keys("new"));

  term.queue_keys({kKeyF1, 'N'});
  // Answering No is a normal outcome: the result is 0 and the file is untouched, the same return
  // value as a completed write.
  EXPECT_EQ(macro_write(key_shift_f(2), macro_file_name), 0);
  EXPECT_EQ(file_bytes(), before);
  EXPECT_EQ(term.bells(), 1);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_TRUE(shot_has(0, "Macro Overwrite"));
  EXPECT_TRUE(shot_has(0, "Macro keystroke already exists!  Use a different keystroke to"));
  EXPECT_TRUE(shot_has(0, "prevent losing previous macro.  OK to overwrite"));

  term.queue_key('Y');
  EXPECT_EQ(macro_write(key_shift_f(2), macro_file_name), 0);
  const std::string after = file_bytes();
  ASSERT_EQ(after.size(), before.size());
  // The new record takes the place of the old one; it is not removed and added again at the end.
  EXPECT_EQ(file_keys(), (std::vector<KeyCode>{key_shift_f(1), key_shift_f(2), 'B'}));
  EXPECT_EQ(after.substr(0, kMacroRecordSize), before.substr(0, kMacroRecordSize));
  EXPECT_EQ(after.substr(2 * kMacroRecordSize), before.substr(2 * kMacroRecordSize));
  // The second record begins at kMacroRecordSize, so its count and keystrokes lie at that base
  // plus 58 and plus 60.
  EXPECT_EQ(uint8_t(after[kMacroRecordSize + 58]), 3);
  EXPECT_EQ(after.substr(kMacroRecordSize + 60, 6), std::string("n\0e\0w\0", 6));
  // No temporary is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(MacroMenuTest, AppendAfterCutShortTailIsFound) {
  // A tail cut short is no record: the new one takes its place, where the
  // reader finds it.
  write_file({record(key_shift_f(1), {'x'}), record(key_shift_f(2), {'y'})}, kMacroRecordSize - 100);
  recorded({'q'});
  EXPECT_EQ(macro_write(key_shift_f(3), macro_file_name), 0);
  // Exactly two records in size means the partial tail is gone. Had the new record been put after
  // it, every whole-record step from there on would start at the wrong byte.
  EXPECT_EQ(file_bytes().size(), 2 * kMacroRecordSize);
  EXPECT_EQ(macro_find(key_shift_f(3), macro_file_name), 1);
  EXPECT_EQ(macro_state.current_macro.keystrokes[0], 'q');
}

TEST_F(MacroMenuTest, FailedWritesReportAndLoseNothing) {
  // Looks at the last snapshot, since those of earlier failures in the same test are still in the
  // list. A failed ASSERT in here leaves the lambda and not the test, so the later checks still
  // run.
  const auto expect_file_error = [&](const char* file_line) {
    ASSERT_FALSE(shots().empty());
    EXPECT_TRUE(shot_has(shots().size() - 1, "File Error"));
    EXPECT_TRUE(shot_has(shots().size() - 1,
                         "File error while trying to save to macro file.  Operation unsuccessful!"));
    EXPECT_TRUE(shot_has(shots().size() - 1, file_line)) << file_line;
    EXPECT_EQ(shots().back().help.count, 1);
    EXPECT_EQ(shots().back().help.locations[0], 670);
  };
  // Recorded once for the whole test: every failed write below has to leave this buffer usable for
  // the next attempt.
  recorded(text_keys("keep"));

  // No such directory.
  term.queue_keys({kKeyF1, kKeyEnter});
  EXPECT_NE(macro_write(key_shift_f(1), "C:\\NODIR\\KRF.MAC"), 0);
  expect_file_error("File: C:\\NODIR\\KRF.MAC");

  // The disk refuses the appended record: the file is cut back to what it held.
  write_file({record(key_shift_f(1), {'x'})});
  const std::string before = file_bytes();
  io_fault_arm(IoFault::write, 1, ENOSPC);
  // Shift+F2 is not in the file, so no overwrite question comes: F1 and Enter both go to the error
  // window.
  term.queue_keys({kKeyF1, kKeyEnter});
  EXPECT_NE(macro_write(key_shift_f(2), macro_file_name), 0);
  expect_file_error("File: KRF.MAC");
  EXPECT_EQ(file_bytes(), before);

  // The replacing copy cannot take the file's place: the old macro stays.
  io_fault_arm(IoFault::rename, 1, EIO);
  // Shift+F1 is already in the file, so the overwrite question comes first and takes the Y; the
  // other two keys belong to the error window.
  term.queue_keys({'Y', kKeyF1, kKeyEnter});
  EXPECT_NE(macro_write(key_shift_f(1), macro_file_name), 0);
  EXPECT_EQ(file_bytes(), before);
  // A single directory entry shows that the unused copy was removed after the failed rename.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

  // A read-only macro file.
  chmod((dir + "/KRF.MAC").c_str(), 0444);
  term.queue_keys({kKeyF1, kKeyEnter});
  EXPECT_NE(macro_write(key_shift_f(2), macro_file_name), 0);
  EXPECT_EQ(file_bytes(), before);
  chmod((dir + "/KRF.MAC").c_str(), 0644);

  // The recording is still there to be written elsewhere.
  EXPECT_EQ(macro_state.recording_buffer[0], 'k');
  EXPECT_EQ(macro_write(key_shift_f(2), macro_file_name), 0);
  EXPECT_EQ(file_bytes().size(), 2 * kMacroRecordSize);
}

TEST_F(MacroMenuTest, DirectoryThatCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  std::filesystem::create_directory(dir + "/RO");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the directory is made read-only.
  std::ofstream(dir + "/RO/KRF.MAC", std::ios::binary)
      .write(reinterpret_cast<const char*>(record(key_shift_f(1), {'x'}).data()), kMacroRecordSize);
  chmod((dir + "/RO").c_str(), 0555);
  recorded({'y'});
  term.queue_keys({'Y', kKeyEnter});  // overwrite: yes; the error: acknowledged
  EXPECT_NE(macro_write(key_shift_f(1), "C:\\RO\\KRF.MAC"), 0);
  // NEW.MAC does not exist and there is nothing to overwrite, so the single key acknowledges the
  // error.
  term.queue_key(kKeyEnter);
  EXPECT_NE(macro_write(key_shift_f(2), "C:\\RO\\NEW.MAC"), 0);
  // Without write permission on the directory the files inside it could not be removed afterwards.
  chmod((dir + "/RO").c_str(), 0755);
  EXPECT_EQ(file_bytes("RO/KRF.MAC"), as_string(record(key_shift_f(1), {'x'})));
  EXPECT_FALSE(std::filesystem::exists(dir + "/RO/NEW.MAC"));
}

// ---- the listing ----

TEST_F(MacroMenuTest, ShowPagesByNineteen) {
  // The counts sit on the page boundary. A full page of 19 offers Esc although no record follows,
  // and no second prompt comes; with 20 the last record gets a page of its own.
  struct Case {
    int records;
    std::vector<std::string> prompts;  // one snapshot per key wait
  } cases[] = {
      {0, {"Press any key to continue."}},
      {1, {"Press any key to continue."}},
      {19, {"Press any key to continue.  Press Esc to exit..."}},
      {20, {"Press any key to continue.  Press Esc to exit...", "Press any key to continue."}},
  };
  for (const Case& c : cases) {
    shots().clear();
    std::ofstream out(dir + "/KRF.MAC", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < c.records; ++i) {
      // Keys are taken in table order, which fixes what the listing shows. The twentieth is index
      // 19: ten Shift keys, then the digits from '0' at index 10, hence "Ctrl+O then 9".
      std::vector<uint8_t> r = record(macro_key_names[i].key, {'x'});
      const std::string d = "macro " + std::to_string(i + 1);
      // Overwrites the description at offset 6; the extra byte copies the terminating zero.
      std::memcpy(&r[6], d.c_str(), d.size() + 1);
      out.write(reinterpret_cast<const char*>(r.data()), std::streamsize(r.size()));
    }
    out.close();
    // Each expected prompt gets a look and then a key to go on. A missing prompt leaves keys in
    // the script, which the check after the call catches.
    for (size_t i = 0; i < c.prompts.size(); ++i) term.queue_keys({kKeyF1, 'x'});
    macro_show(macro_file_name);
    EXPECT_TRUE(term.script_empty()) << c.records;
    ASSERT_EQ(shots().size(), c.prompts.size()) << c.records;
    for (size_t i = 0; i < c.prompts.size(); ++i) {
      // The first page holds up to 19 records and the second the rest: for 20 that is 19 and 1.
      const size_t listed = i == 0 ? size_t(std::min(c.records, 19)) : size_t(c.records - 19);
      // Records start on row 3 and a blank row comes before the prompt. One record is on row 3
      // with its prompt on row 5; 19 records put the prompt on row 23.
      const int prompt_row = int(listed) + 4;
      EXPECT_EQ(shot_text(i, prompt_row, 3, int(c.prompts[i].size())), c.prompts[i])
          << c.records << " records, prompt " << i << "\n" << dump();
      EXPECT_EQ(shots()[i].help.locations[0], 630);
    }
    if (c.records >= 1) {
      EXPECT_SHOT(0, 0, 27, "► Show Macro Information ◄");
      EXPECT_SHOT(0, 1, 1, "      Key To Press                     Description of Macro");
      EXPECT_SHOT(0, 3, 1, "  Shift+F1               macro 1");
    }
    if (c.records == 20) {
      EXPECT_SHOT(1, 3, 1, "  Ctrl+O then 9          macro 20");
    }
  }
  EXPECT_EQ(term.bells(), 0);
}

TEST_F(MacroMenuTest, ShowEscStopsAndOddRecordsAreListedSafely) {
  // 0x1234 has no name in the key table, so the listing must print its fixed text for the row and
  // carry on with the next record.
  std::vector<uint8_t> odd = record(0x1234, {'x'});
  std::vector<uint8_t> ctl = record(key_shift_f(2), {'x'});
  // A newline, a backspace and a bell inside the description. Sent to the screen as they are they
  // would move the cursor or beep, so each is expected as a blank.
  std::memcpy(&ctl[6], "a\nb\x08\x07", 6);
  write_file({record(key_shift_f(1), {'x'}), odd, ctl, record(key_shift_f(3), {'x'})}, 1000);
  term.queue_keys({kKeyF1, 'x'});
  macro_show(macro_file_name);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_SHOT(0, 4, 1, " *** Unknown key stored in macro file ***");
  EXPECT_SHOT(0, 5, 1, "  Shift+F2               a b    ");
  EXPECT_EQ(shot_text(0, 6, 1, 20), std::string(20, ' '));  // the record cut short is not listed
  EXPECT_SHOT(0, 7, 1, "  Press any key to continue.");

  // Esc on a page prompt ends the listing: no other prompt.
  shots().clear();
  std::ofstream out(dir + "/KRF.MAC", std::ios::binary | std::ios::trunc);
  // Forty records need three pages of 19, 19 and 2, so pages are still to come when Esc is pressed
  // at the first prompt.
  for (int i = 0; i < 40; ++i) out.write(reinterpret_cast<const char*>(record(key_shift_f(1), {}).data()), 2060);
  out.close();
  term.queue_key(kKeyEsc);
  macro_show(macro_file_name);
  EXPECT_TRUE(term.script_empty());
}

TEST_F(MacroMenuTest, ShowMissingFileSaysSo) {
  term.queue_keys({kKeyF1, 'x'});
  macro_show("NOFILE.MAC");
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(term.bells(), 1);
  EXPECT_SHOT(0, 4, 1, "  Couldn't use NOFILE.MAC!");
  EXPECT_SHOT(0, 5, 1, "  Does it exist?  Do you have a diskette in the drive?");
  EXPECT_SHOT(0, 6, 1, "  Correct the problem and try again!");
  EXPECT_SHOT(0, 8, 1, "  Press any key to continue.");
}

// ---- sorting ----

TEST_F(MacroMenuTest, SortFinishesInTwoPasses) {
  // Records are ordered by key value: 'A' is 0x41, Shift+F1 0x5400 and Shift+F2 0x5500. The first
  // pass carries Shift+F2 to the end and already gives the right order; the second finds nothing
  // to move and ends the sort.
  write_file({record(key_shift_f(2), {'2'}), record('A', {'a'}), record(key_shift_f(1), {'1'})});
  const std::string before = file_bytes();
  // A key waiting after each pass asks whether to abandon: a look at the
  // pass number, then No.  The pause keeps the look from being flushed.
  for (int i = 0; i < 2; ++i) {
    term.queue_key('x');
    term.queue_pause_ticks(1);
    term.queue_keys({kKeyF1, 'N'});
  }
  EXPECT_EQ(macro_sort(macro_file_name), 0);
  EXPECT_TRUE(term.script_empty());
  ASSERT_EQ(shots().size(), 2u);
  for (size_t pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(shot_has(pass, "On pass #" + std::to_string(pass + 1))) << pass;
    EXPECT_TRUE(shot_has(pass, "Abandon sorting?"));
    EXPECT_TRUE(shot_has(pass, "OK to abandon sorting"));
    EXPECT_EQ(shots()[pass].help.locations[0], 620);
  }
  EXPECT_EQ(file_keys(), (std::vector<KeyCode>{'A', key_shift_f(1), key_shift_f(2)}));
  const std::string after = file_bytes();
  // Whole records have to move and not just their keys: the old second record is now first and the
  // old third is second, byte for byte.
  EXPECT_EQ(after.substr(0, kMacroRecordSize), before.substr(kMacroRecordSize, kMacroRecordSize));
  EXPECT_EQ(after.substr(kMacroRecordSize, kMacroRecordSize), before.substr(2 * kMacroRecordSize));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(MacroMenuTest, SortAbandonedAfterAPassLeavesAWholeFile) {
  write_file({record(key_shift_f(4), {}), record(key_shift_f(3), {}), record(key_shift_f(2), {}),
              record(key_shift_f(1), {})},
             kMacroRecordSize - 7);  // and a tail cut short, which stays last
  // Taken with the partial tail included, so the later comparison proves that the sort did not
  // drop it.
  const size_t size = file_bytes().size();
  term.queue_key('x');
  term.queue_pause_ticks(1);
  term.queue_key('Y');
  // Abandoning returns 0 just like a finished sort.
  EXPECT_EQ(macro_sort(macro_file_name), 0);
  // One pass carries Shift+F4 past Shift+F3 and Shift+F2 and stops there. Shift+F1 belongs to the
  // cut record, so it takes no part in the comparison and file_keys does not report it.
  EXPECT_EQ(file_keys(), (std::vector<KeyCode>{key_shift_f(3), key_shift_f(2), key_shift_f(4)}));
  EXPECT_EQ(file_bytes().size(), size);
}

TEST_F(MacroMenuTest, SortFailuresLeaveTheFile) {
  write_file({record(key_shift_f(2), {}), record(key_shift_f(1), {})});
  const std::string before = file_bytes();
  // Covers a failure while the sorted copy is written and one when it is to replace the file.
  // Either way the old order must survive and no copy may remain.
  for (IoFault fault : {IoFault::write, IoFault::rename}) {
    shots().clear();
    io_fault_arm(fault, fault == IoFault::write ? 2 : 1, EIO);
    term.queue_pause_ticks(1);  // no key waits after the pass
    term.queue_keys({kKeyF1, 'x'});
    EXPECT_NE(macro_sort(macro_file_name), 0);
    EXPECT_EQ(file_bytes(), before);
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shot_has(0, "Disk error!  Couldn't sort KRF.MAC!"));
    EXPECT_TRUE(shot_has(0, "Press any key to continue."));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  }
  term.queue_pause_ticks(1);
  term.queue_key('x');
  EXPECT_NE(macro_sort("NOFILE.MAC"), 0);
}

// ---- the file name ----

TEST_F(MacroMenuTest, NewFileNameIsTrimmedAndUpperCased) {
  term.queue_text("d:\\work.mac");
  term.queue_key(kKeyEnter);
  // The queued text waits until macro_new_file asks for it, so clearing the name here is in time
  // and the typed name starts from an empty one.
  std::memset(macro_file_name, 0, sizeof macro_file_name);
  macro_new_file();
  EXPECT_STREQ(macro_file_name, "D:\\WORK.MAC");

  // Esc gives up the edit, yet the name already present is still stripped of its leading blank and
  // put in capitals.
  std::strcpy(macro_file_name, " other.mac");
  term.queue_key(kKeyEsc);
  macro_new_file();
  EXPECT_STREQ(macro_file_name, "OTHER.MAC");
}

// ---- the menu through the key input ----

TEST_F(MacroMenuTest, RecordWriteAndReplayThroughTheMenu) {
  // Alt+= opens the menu; R records; Alt+= ends the recording and opens
  // the menu again; W writes under Shift+F3; E leaves.
  term.queue_keys({kKeyAltEquals, 'R', 'a', 'b', kKeyAltEquals, 'W', '3'});
  term.queue_text("two letters\r");
  term.queue_key('E');
  // The keys that work the menu are consumed inside the key input, so the caller receives just the
  // two recorded letters.
  EXPECT_EQ(keys(2), (std::vector<KeyCode>{'a', 'b'}));
  // The second Alt+= is still unread at this point, so the recording is running.
  EXPECT_EQ(macro_state.recording, 1);
  term.queue_key('z');
  // Before it can return 'z', this one call ends the recording, reopens the menu, writes the macro
  // and leaves the menu.
  EXPECT_EQ(get_key(), 'z');
  EXPECT_EQ(macro_state.recording, 0);
  EXPECT_EQ(macro_state.in_macro_menu, 0);
  EXPECT_EQ(file_keys(), (std::vector<KeyCode>{key_shift_f(3)}));
  EXPECT_EQ(file_bytes().substr(6, 12), std::string("two letters\0", 12));

  // The macro plays with its key.
  macro_state.current_macro = MacroRecord{};
  // current_macro was cleared just before, so it cannot supply keystrokes left over from the
  // write. Shift+F3 turns into 'a' and 'b', and the typed 'c' follows once they are used up.
  term.queue_keys({key_shift_f(3), 'c'});
  EXPECT_EQ(keys(3), (std::vector<KeyCode>{'a', 'b', 'c'}));
}

TEST_F(MacroMenuTest, ThousandthKeyEndsTheRecordingIntoTheMenu) {
  term.queue_keys({kKeyAltEquals, 'R'});
  // One key more than a recording can hold. The alternating letters have no meaning for the test
  // beyond filling the buffer.
  for (int i = 0; i < kMacroMaxKeys + 1; ++i) term.queue_key(i % 2 ? 'p' : 'q');
  // The menu is already open when these are read, with no Alt+= typed: W writes, '7' picks
  // Shift+F7, Enter accepts an empty description, E leaves, and 'z' is ordinary input again.
  term.queue_keys({'W', '7', kKeyEnter, 'E', 'z'});
  EXPECT_EQ(keys(kMacroMaxKeys).size(), size_t(kMacroMaxKeys));
  EXPECT_EQ(get_key(), 'z');  // the 1001st key is neither recorded nor returned
  EXPECT_EQ(term.bells(), 1);
  const std::string b = file_bytes();
  ASSERT_EQ(b.size(), kMacroRecordSize);
  EXPECT_EQ(macro_record_key(reinterpret_cast<const uint8_t*>(b.data())), key_shift_f(7));
  // The count needs both bytes here: 1000 is 0x03E8, stored as E8 then 03. The shift binds tighter
  // than the bitwise or, so no parentheses are needed.
  EXPECT_EQ(uint8_t(b[58]) | uint8_t(b[59]) << 8, kMacroMaxKeys);
}

}  // namespace
}  // namespace krf
