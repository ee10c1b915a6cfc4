// Removing files from the listing: the questions, the markers, the stops.
#include "files/remove.hpp"

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "files/browser.hpp"
#include "platform/dos_names.hpp"
#include "tests/files/browser_fixture.hpp"

namespace krf {
namespace {

class RemoveTest : public BrowserTest {
 protected:
  bool exists(const std::string& rel) const { return std::filesystem::exists(host(rel)); }
  static std::string deleted_line() { return "<-Deleted->   " + std::string(60, '-'); }
};

TEST_F(RemoveTest, TaggedDeleteStopsAtAReadOnlyFile) {
  for (const char* n : {"A", "B", "C", "D"}) file(std::string("WORK/") + n, 100);
  ASSERT_EQ(::chmod(host("WORK/B").c_str(), 0444), 0);
  keys({20, 'r', 't', 'd'});
  look();  // 0: the box
  keys({kKeyEnter});
  look();  // 1: the listing again
  keys({kKeyEsc});
  const int bells = term.bells();
  browse("C:\\WORK");
  EXPECT_TRUE(term.script_empty());
  EXPECT_FALSE(exists("WORK/A"));
  EXPECT_TRUE(exists("WORK/B"));
  EXPECT_TRUE(exists("WORK/C"));
  EXPECT_TRUE(exists("WORK/D"));
  EXPECT_EQ(entry_text(0), deleted_line());
  EXPECT_EQ(file_list.entries[0].tagged, 0);
  EXPECT_EQ(file_list.entries[0].size, 0);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(file_list.entries[i].tagged, 1) << i;
  EXPECT_EQ(term.bells(), bells + 2);
  const std::string box = shot_dump(0);
  EXPECT_NE(box.find("► Remove Stopped! ◄"), std::string::npos) << box;
  EXPECT_NE(box.find(" Couldn't remove: C:\\WORK\\B "), std::string::npos) << box;
  EXPECT_NE(box.find("Please check file status.  Is it read only?  Is disk write protected?"), std::string::npos);
  // The marker on the screen; the file count in the title stays.
  EXPECT_EQ(shot_text(1, kFirstListRow, 1, 77), " ►" + deleted_line() + "◄");
  EXPECT_NE(shot_row(1, 0).find("with 4 file(s)"), std::string::npos);
}

TEST_F(RemoveTest, HighlightedDeleteClearsItsTagAndRemovedEntriesRefuseEverything) {
  file("WORK/A", 10);
  file("WORK/B", 10);
  keys({'T', kKeyUp, 'R', 'h', 'd'});  // A tagged, then deleted under the bar
  look();
  // On the removed entry: Enter, T, Space, R all beep; the bar stays.
  keys({kKeyEnter, 'T', ' ', 'R'});
  look();
  keys({kKeyEsc});
  const int bells = term.bells();
  browse("C:\\WORK");
  EXPECT_EQ(cancel_flag, 1);  // Enter did not choose the removed entry
  EXPECT_FALSE(exists("WORK/A"));
  EXPECT_TRUE(exists("WORK/B"));
  EXPECT_EQ(entry_text(0), deleted_line());
  EXPECT_EQ(file_list.entries[0].tagged, 0);
  EXPECT_EQ(term.bells(), bells + 4);
  EXPECT_EQ(bar_row(1), 0);
  EXPECT_TRUE(term.script_empty());
}

TEST_F(RemoveTest, EscapeOrNoTagsRemovesNothing) {
  file("WORK/A", 10);
  keys({'R', kKeyEsc});            // What to remove? Esc
  keys({'R', 'H', kKeyEsc});       // Which method? Esc
  keys({'R', 'T', 'D'});           // nothing tagged
  keys({'R', 'T', 'x', 'W'});      // a key not offered beeps; nothing tagged
  look();
  keys({kKeyEsc});
  browse("C:\\WORK");
  EXPECT_TRUE(exists("WORK/A"));
  EXPECT_EQ(entry_text(0).substr(0, 5), "A    ");
  EXPECT_NE(shot_dump(0).find("Directory of"), std::string::npos);
}

// A file deleted by another program after the listing was read.
TEST_F(RemoveTest, FileGoneSinceTheListingWasReadIsReported) {
  file("WORK/GONE.TXT", 10);
  read_directory("C:", "\\WORK\\", "*", ".*");
  std::filesystem::remove(host("WORK/GONE.TXT"));
  keys({'R', 'H', 'D'});
  look();
  keys({kKeyEnter, kKeyEsc});
  show_file_list(file_list.count, 'E', "C:\\WORK\\");
  EXPECT_NE(shot_dump(0).find(" Couldn't remove: C:\\WORK\\GONE.TXT "), std::string::npos) << shot_dump(0);
  EXPECT_EQ(entry_text(0).substr(0, 8), "GONE.TXT");
}

// Long names, blanks and names that differ only in case all show as
// aliases.  Removal reaches exactly the files tagged, by delete and by wipe:
// each entry is bound to its own host file, whatever the others' aliases
// would come out as once some are gone.
TEST_F(RemoveTest, TaggedFilesShownUnderAliasesAreExactlyTheOnesRemoved) {
  const std::vector<std::string> all = {"quarterly a.xls",      "quarterly b.xls", "quarterly c.xls",
                                        "name with spaces.txt", "README.TXT",      "readme.txt"};
  const std::set<std::string> kept = {"quarterly b.xls", "readme.txt"};
  for (KeyCode how : {KeyCode('D'), KeyCode('W')}) {
    SCOPED_TRACE(char(how));
    std::filesystem::remove_all(host("WORK"));
    dir("WORK");
    for (const auto& n : all) write_file("WORK/" + n, "contents of " + n);
    read_directory("C:", "\\WORK\\", "*", ".*");
    ASSERT_EQ(file_list.first_directory, 6);
    for (int i = 0; i < file_list.first_directory; ++i) {
      FileEntry& e = file_list.entries[i];
      char name[13];
      entry_name(e, name);
      EXPECT_EQ(name, dos_alias(e.file.host_name()));
      e.tagged = !kept.count(e.file.host_name());
    }
    keys({'R', 'T', how});
    keys({kKeyEsc});
    show_file_list(file_list.count, 'E', "C:\\WORK\\");
    EXPECT_TRUE(term.script_empty());
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(host("WORK"))) left.insert(e.path().filename().string());
    EXPECT_EQ(left, kept);
    for (const auto& n : kept) EXPECT_EQ(read_file("WORK/" + n), "contents of " + n);
  }
}

// An entry whose name now leads to another file (renamed over it since the
// listing was read) removes nothing: the other file is not the one listed.
TEST_F(RemoveTest, AnEntryWhoseFileWasReplacedIsNotRemoved) {
  for (KeyCode how : {KeyCode('D'), KeyCode('W')}) {
    SCOPED_TRACE(char(how));
    shots().clear();
    std::filesystem::remove_all(host("WORK"));
    dir("WORK");
    write_file("WORK/old report.txt", "listed");
    read_directory("C:", "\\WORK\\", "*", ".*");
    write_file("WORK/incoming.tmp", "someone else's");
    std::filesystem::rename(host("WORK/incoming.tmp"), host("WORK/old report.txt"));
    keys({'R', 'H', how});
    look();
    keys({kKeyEnter, kKeyEsc});
    show_file_list(file_list.count, 'E', "C:\\WORK\\");
    const std::string alias = dos_alias("old report.txt");
    EXPECT_NE(shot_dump(0).find(" Couldn't remove: C:\\WORK\\" + alias + " "), std::string::npos) << shot_dump(0);
    EXPECT_EQ(read_file("WORK/old report.txt"), "someone else's");
  }
}

// A path longer than the line's 52 characters shows "..." and its end.
TEST_F(RemoveTest, LongPathShowsItsEnd) {
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"C:\\" + std::string(40, 'A') + "\\NAME.TXT", "C:\\" + std::string(40, 'A') + "\\NAME.TXT"},  // 52
      {"C:\\" + std::string(50, 'B') + "\\NAME.TXT", "..." + std::string(40, 'B') + "\\NAME.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    shots().clear();
    look();
    keys({kKeyEnter});
    const int bells = term.bells();
    report_remove_failed(c.path.c_str());
    EXPECT_EQ(term.bells(), bells + 1);
    const std::string line = "Couldn't remove: " + c.shown;
    EXPECT_LE(line.size(), 69u);
    EXPECT_NE(shot_dump(0).find(" " + line + " "), std::string::npos) << shot_dump(0);
  }
}

}  // namespace
}  // namespace krf
