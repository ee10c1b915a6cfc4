#include "files/file_dialogs.hpp"

#include <cstring>
#include <string>

#include "config/operation_state.hpp"
#include "tests/support/form_fixture.hpp"
#include "ui/services.hpp"

namespace krf {
namespace {

// ask_file_location's window is rows 6-19: the mask field at row 9 and the
// directory field at row 11, both from column 13.
constexpr int kMaskRow = 9, kPathRow = 11, kFieldColumn = 13;
// ask_statistics_file: the directory at row 8, the file name at row 11,
// both from column 8.
constexpr int kStatDirRow = 8, kStatNameRow = 11, kStatColumn = 8;

class FileDialogTest : public FormTest {};

struct ModeStrings {
  char mode;
  char* mask;
  char* dir;
  const char* title;
};

ModeStrings strings_of(char mode) {
  switch (mode) {
    case 'E':
      return {'E', encrypt_mask, operation_state.encrypt_source_dir, "► Where is the file to encrypt? ◄"};
    case 'D':
      return {'D', decrypt_mask, operation_state.decrypt_source_dir, "► Where is the file to decrypt? ◄"};
    default:
      return {'S', statistics_mask, statistics_dir, "► Where is the file for statistics? ◄"};
  }
}

// Each mode edits its own mask and directory; leaving a field trims and
// upper-cases it, and an emptied mask becomes *.* (shown so at once).
TEST_F(FileDialogTest, LocationEditsTheModesStringsAndCleansThemOnLeaving) {
  for (char mode : {'E', 'D', 'S'}) {
    SCOPED_TRACE(std::string(1, mode));
    shots().clear();
    const ModeStrings s = strings_of(mode);
    std::strcpy(s.mask, "*.doc");
    std::strcpy(s.dir, "  c:\\dAta  ");
    // Starts on the directory: Down to the mask (directory cleaned), empty
    // the mask, Enter back to the directory (mask now *.*), look, Enter.
    queue({kKeyDown, kKeyCtrlHome, kKeyEnter, kKeyF1, kKeyEnter});
    EXPECT_EQ(ask_file_location(mode), kKeyEnter);
    EXPECT_STREQ(s.mask, "*.*");
    EXPECT_STREQ(s.dir, "C:\\DATA");
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shot_shows(0, s.title)) << shot_screen(0);
    EXPECT_EQ(shot_text(0, kMaskRow, 1, 25), "   Mask --> *.*          ");
    EXPECT_EQ(shot_text(0, kMaskRow, kFieldColumn + 14, 48), "(Use F1 for help!  If in doubt, use a *.* mask!)");
    EXPECT_EQ(shot_text(0, kPathRow, 1, 20), "   Path --> C:\\DATA▬");
    EXPECT_EQ(shots()[0].help.count, 2);
    EXPECT_EQ(shots()[0].help.locations[0], 95);
    EXPECT_EQ(shots()[0].help.locations[1], 96);
  }
}

TEST_F(FileDialogTest, LocationKeysMoveAndEnd) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    KeyCode result;
    const char* mask;
  } cases[] = {
      // Nothing more is queued: a visit to the directory field would fail.
      {"F10 on the mask ends at once", {kKeyUp, 'x', kKeyF10}, kKeyF10, "*.*X"},
      {"Enter on the mask goes to the directory", {kKeyUp, kKeyEnter, kKeyEnter}, kKeyEnter, "*.*"},
      {"Up and Down wrap between the two", {kKeyDown, kKeyDown, kKeyUp, kKeyUp, kKeyF10}, kKeyF10, "*.*"},
      {"Esc ends and keeps the field", {kKeyUp, kKeyCtrlHome, 'z', kKeyEsc}, kKeyEsc, "*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::strcpy(encrypt_mask, "*.*");
    queue(c.keys);
    EXPECT_EQ(ask_file_location('E'), c.result);
    EXPECT_STREQ(encrypt_mask, c.mask);
    EXPECT_TRUE(term.script_empty());
  }
}

TEST_F(FileDialogTest, LocationGivesTheScreenBack) {
  fill_background();
  const auto before = cells();
  term.queue_key(kKeyEsc);
  ask_file_location('D');
  EXPECT_EQ(cells(), before);
}

// F10 or Enter with no file name shows "Filename Too Short" and stays, with
// the cursor on the file name, wherever the user was.
TEST_F(FileDialogTest, StatisticsFileNeedsAName) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    KeyCode result;
  } cases[] = {
      {"F10 on the name", {kKeyF10, kKeyF1, 'x', 'b', kKeyF10}, kKeyF10},
      {"Enter on the name", {kKeyEnter, kKeyF1, 'x', 'b', kKeyEnter}, kKeyEnter},
      {"F10 on the directory", {kKeyUp, kKeyF10, kKeyF1, 'x', 'b', kKeyEnter}, kKeyEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shots().clear();
    statistics_name[0] = 0;
    std::strcpy(statistics_dir, "C:\\");
    queue(c.keys);
    EXPECT_EQ(ask_statistics_file(), c.result);
    EXPECT_STREQ(statistics_name, "B");
    EXPECT_TRUE(term.script_empty());
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shot_shows(0, "► Filename Too Short ◄")) << shot_screen(0);
    EXPECT_TRUE(shot_shows(0, "Filenames must be at least one character long!  Your filename"));
    EXPECT_TRUE(shot_shows(0, "you use a longer filename.  Press F1 for help."));
    EXPECT_EQ(shots()[0].help.count, 1);
    EXPECT_EQ(shots()[0].help.locations[0], 105);
  }
}

TEST_F(FileDialogTest, StatisticsFileShowsAndCleansBothFields) {
  std::strcpy(statistics_dir, "c:\\tmp");
  std::strcpy(statistics_name, "a.txt");
  // Starts on the name; Up to the directory, look, F10.
  queue({kKeyUp, kKeyF1, kKeyF10});
  EXPECT_EQ(ask_statistics_file(), kKeyF10);
  EXPECT_STREQ(statistics_dir, "C:\\TMP");
  EXPECT_STREQ(statistics_name, "A.TXT");
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_TRUE(shot_shows(0, "► What file would you like to use? ◄"));
  EXPECT_EQ(shot_text(0, kStatDirRow, kStatColumn - 4, 10), "--> c:\\tmp");
  EXPECT_EQ(shot_text(0, kStatNameRow, kStatColumn - 4, 10), "--> A.TXT ");
  EXPECT_EQ(shots()[0].help.locations[0], 80);

  term.queue_key(kKeyEsc);
  EXPECT_EQ(ask_statistics_file(), kKeyEsc);
}

TEST_F(FileDialogTest, KeyLengthFiveIsEnough) {
  struct Case {
    const char* key;
    int result;
  } cases[] = {{"abcde", 1}, {"Abcdefghij", 1}, {"abcd", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    shots().clear();
    if (!c.result) queue({kKeyF1, kKeyEnter});  // look at the box, then dismiss it
    EXPECT_EQ(check_key_length(c.key), c.result);
    EXPECT_TRUE(term.script_empty());
    if (c.result) continue;
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shot_shows(0, "► Key Too Short ◄"));
    EXPECT_TRUE(shot_shows(0, "Keys must be at least 5 characters long!  Your key was"));
    EXPECT_TRUE(shot_shows(0, "too short.  The file can't be encrypted or decrypted"));
    EXPECT_TRUE(shot_shows(0, "until you use a longer key.  Press F1 for help."));
    EXPECT_EQ(shots()[0].help.count, 2);
    EXPECT_EQ(shots()[0].help.locations[0], 100);
    EXPECT_EQ(shots()[0].help.locations[1], 30);
  }
}

TEST_F(FileDialogTest, FileNameCheckGivesTheFirstCharacter) {
  EXPECT_EQ(check_file_name("REPORT.DOC"), 'R');
  term.queue_key(kKeyEnter);
  EXPECT_EQ(check_file_name(""), 0);
  EXPECT_TRUE(term.script_empty());
}

TEST_F(FileDialogTest, FileNotFoundNamesTheFileEvenForALongPath) {
  const std::string long_path = "C:\\" + std::string(57, 'D') + "\\REPORT.DOC";  // 71 characters
  struct Case {
    std::string path;
    std::string shown;
  } cases[] = {
      {"C:\\DATA\\REPORT.DOC", "Couldn't find: C:\\DATA\\REPORT.DOC"},
      // 51 characters: the end of the path behind three periods.
      {long_path, "Couldn't find: ..." + std::string(37, 'D') + "\\REPORT.DOC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    shots().clear();
    fill_background();
    const auto before = cells();
    queue({kKeyF1, kKeyEnter});
    report_file_not_found(c.path.c_str());
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shot_shows(0, "► Error With File Name ◄"));
    EXPECT_TRUE(shot_shows(0, c.shown)) << shot_screen(0);
    EXPECT_TRUE(shot_shows(0, "Please double check the file name and try again if it is in error."));
    EXPECT_EQ(shots()[0].help.locations[0], 90);
    EXPECT_EQ(cells(), before);
  }
}

}  // namespace
}  // namespace krf
