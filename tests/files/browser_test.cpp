// Reading a directory into the file list and the listing's screen and keys.
#include "files/browser.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "files/directory.hpp"
#include "platform/term_backend.hpp"
#include "tests/files/browser_fixture.hpp"
#include "tests/support/recording_backend.hpp"

namespace krf {
namespace {

TEST_F(BrowserTest, ListsFilesThenParentChildrenAndDrivesNeverSpecialFiles) {
  file("WORK/B.TXT", 2048, 1999, 12, 31);
  file("WORK/A.DOC", 0, 2003, 1, 5);
  file("WORK/.hidden", 10);
  dir("WORK/SUB");
  dir("WORK/.git");
  ASSERT_EQ(::mkfifo(host("WORK/PIPE").c_str(), 0666), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", host("WORK/SOCK").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  look();
  keys({kKeyEsc});
  browse("c:\\work");
  ::close(sock);
  EXPECT_EQ(cancel_flag, 1);
  EXPECT_STREQ(where, "C:\\WORK\\");
  EXPECT_STREQ(chosen, "");

  ASSERT_EQ(file_list.first_directory, 2);
  ASSERT_EQ(file_list.first_drive, 4);
  ASSERT_EQ(file_list.count, 5);
  // Sorted by name; sizes in K, two-digit years, the times from 1000 and
  // 100 bytes a second, plus 4.
  EXPECT_EQ(entry_text(0), "A.DOC         01/05/03      0K            4 seconds              4 seconds");
  EXPECT_EQ(entry_text(1), "B.TXT         12/31/99      2K            6 seconds             24 seconds");
  EXPECT_EQ(file_list.entries[1].size, 2048);
  EXPECT_EQ(file_list.entries[1].prop_seconds, 6);
  EXPECT_EQ(file_list.entries[1].des_seconds, 24);
  EXPECT_EQ(entry_text(2), "..            <PARENT DIRECTORY>" + std::string(42, ' '));
  EXPECT_EQ(entry_text(3), "SUB           <CHILD DIRECTORY>" + std::string(43, ' '));
  EXPECT_EQ(entry_text(4), "C:            <DRIVE C:>" + std::string(50, ' '));

  // The screen: title, header, bar on the first entry, footer, T-pieces.
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(shot_text(0, 0, 20, 40), "► Directory of C:\\WORK\\ with 2 file(s) ◄");
  EXPECT_EQ(shot_row(0, 1), "║                  Date     File   Level 0 Time Using    Level 1 Time Using    ║");
  EXPECT_EQ(shot_row(0, 2), "║  Name of File  MM/DD/YY   Size   Proprietary Methods  the SECURE DES Method  ║");
  EXPECT_EQ(shot_text(0, 3, 1, 18), "  ▬▬▬▬▬▬▬▬▬▬▬▬  ▬▬");  // columns of the line from screen column 3
  EXPECT_EQ(shot_text(0, 3, 74, 5), "▬▬▬  ");
  EXPECT_EQ(shot_text(0, 4, 0, 1), "╠");
  EXPECT_EQ(shot_text(0, 4, 79, 1), "╣");
  EXPECT_EQ(shot_text(0, 20, 0, 1), "╠");
  EXPECT_EQ(shot_text(0, 20, 79, 1), "╣");
  EXPECT_EQ(shot_row(0, 5), "║ ►A.DOC         01/05/03      0K            4 seconds              4 seconds◄ ║");
  EXPECT_EQ(shot_attr(0, 5, 3), attr_highlight());
  EXPECT_EQ(shot_row(0, 6), "║  B.TXT         12/31/99      2K            6 seconds             24 seconds  ║");
  EXPECT_EQ(shot_attr(0, 6, 3), attr_window_text());
  EXPECT_EQ(shot_text(0, 10, 1, 77), std::string(77, ' '));
  EXPECT_EQ(shot_row(0, 23), "║  D->DirSort T->Tag U->Untag ^T->TagAll ^U->UntagAll Space->TglTag R->Remove  ║");
  EXPECT_EQ(shots()[0].help.count, 3);
  EXPECT_EQ(shots()[0].help.locations[0], 200);
}

// The "Reading" and "Sorting" windows stand while the work is done; a file
// over 4 GiB is listed with its real size and estimates.
TEST_F(BrowserTest, ReadingAndSortingWindowsAndAFileOverFourGigabytes) {
  dir("WORK");
  {
    std::ofstream(host("WORK/HUGE.BIN"));
  }
  std::filesystem::resize_file(host("WORK/HUGE.BIN"), uint64_t(5) << 30);
  RecordingBackend screen;
  term_set_backend(&screen);
  screen.queue_key(kKeyEsc);
  browse("C:\\WORK");
  term_set_backend(&term);
  for (const char* title : {"► Reading ◄", "► Sorting ◄"}) {
    SCOPED_TRACE(title);
    const long n = screen.last_with(title);
    ASSERT_GE(n, 0);
    EXPECT_EQ(screen.text(size_t(n), 11, 29, 21), "╔════" + std::string(title) + "════╗");
    EXPECT_EQ(screen.text(size_t(n), 12, 29, 21), "║  Please wait...   ║");
    EXPECT_EQ(screen.text(size_t(n), 13, 29, 1), "╚");
  }
  ASSERT_EQ(file_list.first_directory, 1);
  EXPECT_EQ(file_list.entries[0].size, int64_t(5) << 30);
  EXPECT_EQ(entry_text(0).substr(24, 6), " 5120M");
  EXPECT_EQ(file_list.entries[0].prop_seconds, 5368709 + 4);  // 1000 bytes a second
  EXPECT_EQ(file_list.entries[0].des_seconds, 53687091 + 4);  // 100 bytes a second
  EXPECT_EQ(entry_text(0).substr(32), "    5368713 seconds       53687095 seconds");
}

TEST_F(BrowserTest, RootHasNoParentAndAMaskMatchingNothingStillListsDirectories) {
  dir("SUB");
  file("A.TXT");
  keys({kKeyEsc});
  browse("C:\\", 'E', "*.ZZZ");
  EXPECT_STREQ(where, "C:\\");
  EXPECT_EQ(file_list.first_directory, 0);
  ASSERT_EQ(file_list.first_drive, 1);
  EXPECT_EQ(entry_text(0).substr(0, 31), "SUB           <CHILD DIRECTORY>");
}

// At most 975 files; with 975 or more the box says so and the rest are left out.
TEST_F(BrowserTest, TooManyFilesShowsTheFirst975AndTheBox) {
  for (int n : {974, 975, 10000}) {
    SCOPED_TRACE(n);
    std::filesystem::remove_all(host("BIG"));
    dir("BIG");
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "BIG/F%05d", i);
      std::ofstream(host(name)).put('x');
    }
    shots().clear();
    const bool box = n >= 975;
    if (box) keys({kKeyCtrlX, kKeyEnter});
    look();
    keys({kKeyEsc});
    browse("C:\\BIG");
    EXPECT_TRUE(term.script_empty());
    EXPECT_EQ(file_list.first_directory, std::min(n, 975));
    EXPECT_EQ(file_list.count, std::min(n, 975) + 2);  // the parent and drive C:
    ASSERT_EQ(shots().size(), box ? 2u : 1u);
    if (box) {
      EXPECT_NE(shot_dump(0).find("► Directory Too Big ◄"), std::string::npos) << shot_dump(0);
      EXPECT_NE(shot_dump(0).find("files in each.  Skipping the rest of the forms."), std::string::npos);
    }
    EXPECT_NE(shot_row(box ? 1 : 0, 0).find(std::to_string(std::min(n, 975)) + " file(s)"), std::string::npos);
  }
}

TEST_F(BrowserTest, DriveNotValid) {
  const int bells = term.bells();
  keys({kKeyCtrlX, kKeyEnter});
  browse("Q:\\DOCS");
  EXPECT_EQ(cancel_flag, 1);
  EXPECT_EQ(term.bells(), bells + 1);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_NE(shot_dump(0).find("► Drive Q: Not Valid ◄"), std::string::npos) << shot_dump(0);
  EXPECT_NE(shot_dump(0).find("Can't use the drive you specified!"), std::string::npos);
}

// A child whose drive and path would pass 60 characters is not entered: the
// box says why and the same directory is listed again.
TEST_F(BrowserTest, ChildTooDeepIsReportedAndTheListingStays) {
  const std::string deep = "WORK/" + std::string(40, 'D') + "/ELEVEN";  // C:\WORK\DDD...\ELEVEN\ is 56
  file(deep + "/A.TXT");
  dir(deep + "/NINECHARS");
  keys({kKeyDown, kKeyDown, kKeyEnter});  // A.TXT, .., NINECHARS
  look();
  keys({kKeyEnter});
  look();
  keys({kKeyEsc});
  browse(("C:\\WORK\\" + std::string(40, 'D') + "\\ELEVEN").c_str());
  EXPECT_TRUE(term.script_empty());
  EXPECT_EQ(std::string(where), "C:\\WORK\\" + std::string(40, 'D') + "\\ELEVEN\\");
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_NE(shot_dump(0).find("► Path Too Long ◄"), std::string::npos) << shot_dump(0);
  EXPECT_NE(shot_row(1, 0).find("ELEVEN\\  1 file(s)"), std::string::npos) << shot_row(1, 0);
}

// Enter on a directory reads it; on a drive, the directory last used there.
TEST_F(BrowserTest, EnterWalksDirectoriesAndDrivesThenChoosesAFile) {
  char other[] = "/tmp/krf_drive_d_XXXXXX";
  ASSERT_NE(::mkdtemp(other), nullptr);
  dos_reset("C=" + root + ";D=" + other, root);
  file("WORK/SUB/X.TXT");
  file("WORK/Y.TXT");
  // WORK: Y.TXT, .., SUB, C:, D:  -> Enter on SUB (index 2)
  keys({kKeyDown, kKeyDown, kKeyEnter});
  // WORK\SUB: X.TXT, .., C:, D: -> to D:
  keys({kKeyCtrlEnd, kKeyEnter});
  // D:\: C:, D: -> back to C:, which opens in WORK\SUB again
  keys({kKeyHome, kKeyEnter});
  // X.TXT: then ".." up to WORK, and Y.TXT
  keys({kKeyDown, kKeyEnter, kKeyEnter});
  browse("C:\\WORK");
  std::filesystem::remove_all(other);
  EXPECT_EQ(cancel_flag, 0);
  EXPECT_STREQ(where, "C:\\WORK\\");
  EXPECT_STREQ(chosen, "C:\\WORK\\Y.TXT");
  EXPECT_STREQ(operation_state.encrypt_source_name, "Y.TXT");
  EXPECT_STREQ(operation_state.encrypt_source_dir, "C:\\WORK\\");
  EXPECT_TRUE(term.script_empty());
}

TEST_F(BrowserTest, EnterStoresTheChoiceForTheMode) {
  file("WORK/R.TXT");
  struct Case {
    char mode;
    const char* name;
    const char* dir;
  } cases[] = {{'E', operation_state.encrypt_source_name, operation_state.encrypt_source_dir},
               {'D', operation_state.decrypt_source_name, operation_state.decrypt_source_dir},
               {'S', statistics_name, statistics_dir}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    keys({kKeyEnter});
    EXPECT_EQ(browse("C:\\WORK", c.mode), 0);
    EXPECT_EQ(cancel_flag, 0);
    EXPECT_STREQ(c.name, "R.TXT");
    EXPECT_STREQ(c.dir, "C:\\WORK\\");
  }
}

// A long list: the bar keeps one row from the edge while the list can scroll.
TEST_F(BrowserTest, ScrollingKeepsAMarginAndStopsOnTheLastEntry) {
  for (int i = 0; i < 40; ++i) file("WORK/F" + std::to_string(10 + i));  // F10 .. F49
  // 40 files, "..", "C:": 42 entries.
  repeat(kKeyDown, 13);
  look();  // 0: bar on row 13, no scroll yet
  keys({kKeyDown});
  look();  // 1: scrolled one, bar still on row 13
  keys({kKeyCtrlEnd});
  look();  // 2: the last entry on the bottom row
  keys({kKeyDown});
  look();  // 3: Down on the last entry stays
  keys({kKeyUp});
  look();  // 4: bar moves up, no scroll
  repeat(kKeyUp, 13);
  look();  // 5: bar on row 1, list scrolled up one
  keys({kKeyPgUp});
  look();  // 6
  keys({kKeyEnd, kKeyPgDn});
  look();  // 7
  keys({kKeyEsc});
  browse("C:\\WORK");
  ASSERT_EQ(shots().size(), 8u);
  EXPECT_EQ(bar_row(0), 13);
  EXPECT_EQ(bar_name(0), "F23");
  EXPECT_EQ(name_at(0, 0), "F10");
  EXPECT_EQ(bar_row(1), 13);
  EXPECT_EQ(bar_name(1), "F24");
  EXPECT_EQ(name_at(1, 0), "F11");
  EXPECT_EQ(name_at(1, 14), "F25");  // one entry visible below the bar
  EXPECT_EQ(bar_row(2), 14);
  EXPECT_EQ(bar_name(2), "C:");
  EXPECT_EQ(name_at(2, 0), "F37");
  EXPECT_EQ(bar_row(3), 13);  // scrolled one more, the bar still on the last entry
  EXPECT_EQ(bar_name(3), "C:");
  EXPECT_EQ(shot_text(3, kFirstListRow + 14, 1, 77), std::string(77, ' '));
  EXPECT_EQ(bar_row(4), 12);
  EXPECT_EQ(bar_name(4), "..");
  EXPECT_EQ(bar_row(5), 1);
  EXPECT_EQ(name_at(5, 0), "F36");
  EXPECT_EQ(bar_name(5), "F37");
  EXPECT_EQ(bar_row(6), 1);
  EXPECT_EQ(name_at(6, 0), "F21");
  EXPECT_EQ(bar_row(7), 14);  // End, then PgDn: the last page, bar still at the bottom
  EXPECT_EQ(name_at(7, 0), "F36");
  EXPECT_EQ(bar_name(7), "..");
}

TEST_F(BrowserTest, ShortListDownEndAndCtrlEndStopOnTheLastEntry) {
  file("WORK/A");
  file("WORK/B");
  // A, B, .., C:
  repeat(kKeyDown, 6);
  look();
  keys({kKeyHome, kKeyEnd});
  look();
  keys({kKeyCtrlHome, kKeyCtrlEnd});
  look();
  keys({kKeyEsc});
  browse("C:\\WORK");
  for (size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(bar_row(s), 3) << s;
    EXPECT_EQ(bar_name(s), "C:") << s;
    EXPECT_EQ(shot_text(s, kFirstListRow + 4, 1, 77), std::string(77, ' '));
  }
}

TEST_F(BrowserTest, TaggingMovesDownButNeverOntoADirectory) {
  file("WORK/A");
  file("WORK/B");
  file("WORK/C");
  keys({'t'});  // A tagged, bar to B
  look();
  keys({kKeyDown, 'T'});  // C, the last file: tagged, bar stays
  look();
  keys({' ', 'u', kKeyEsc});  // Space untags C, U on C: stays untagged
  browse("C:\\WORK");
  EXPECT_EQ(bar_name(0), "B");
  EXPECT_EQ(shot_text(0, kFirstListRow, 1, 2), "T ");
  EXPECT_EQ(bar_name(1), "C");
  EXPECT_EQ(shot_text(1, kFirstListRow + 2, 1, 2), "T►");
  EXPECT_EQ(file_list.entries[0].tagged, 1);
  EXPECT_EQ(file_list.entries[1].tagged, 0);
  EXPECT_EQ(file_list.entries[2].tagged, 0);
}

TEST_F(BrowserTest, TagKeysAndRemoveBeepOnDirectoriesAndDrives) {
  file("WORK/A");
  dir("WORK/SUB");
  // A, .., SUB, C:
  keys({kKeyDown});
  const KeyCode tries[] = {'T', 'u', ' ', 'r'};
  for (int step = 0; step < 3; ++step) {
    for (KeyCode k : tries) repeat(k, 1);
    repeat(kKeyDown, 1);
  }
  look();
  keys({kKeyEsc});
  const int bells = term.bells();
  browse("C:\\WORK");
  EXPECT_EQ(term.bells(), bells + 12);
  EXPECT_EQ(bar_name(0), "C:");  // no key moved the bar on its own
  for (int i = 0; i < file_list.count; ++i) EXPECT_EQ(file_list.entries[i].tagged, 0) << i;
  EXPECT_TRUE(term.script_empty());  // R opened no question
}

TEST_F(BrowserTest, CtrlTTagsOnlyFilesAndCtrlUClearsThem) {
  file("WORK/A");
  file("WORK/B");
  dir("WORK/SUB");
  keys({20});
  look();
  keys({21});
  look();
  keys({20, kKeyEsc});
  browse("C:\\WORK");
  for (int i = 0; i < file_list.count; ++i) EXPECT_EQ(file_list.entries[i].tagged, i < 2 ? 1 : 0) << i;
  EXPECT_EQ(shot_text(0, kFirstListRow + 1, 1, 2), "T ");
  EXPECT_EQ(shot_text(0, kFirstListRow + 2, 1, 2), "  ");
  EXPECT_EQ(shot_text(1, kFirstListRow + 1, 1, 2), "  ");
}

// The title's long form below 50 characters of directory, the short one from 50.
TEST_F(BrowserTest, ShortTitleFromFiftyCharacters) {
  for (size_t length : {45u, 49u, 50u, 60u}) {
    SCOPED_TRACE(length);
    const std::string directory = "C:\\" + std::string(length - 4, 'D') + "\\";
    ASSERT_EQ(directory.size(), length);
    clear_file_list();
    make_file_line(file_list.entries[0], "A.TXT", 0x2821, 10);
    file_list.count = file_list.first_directory = file_list.first_drive = 1;
    shots().clear();
    look();
    keys({kKeyEsc});
    show_file_list(1, 'E', directory.c_str());
    // The long form at 49 is wider than the frame: what fits of it shows.
    const std::string title = length < 46   ? "► Directory of " + directory + " with 1 file(s) ◄"
                              : length < 50 ? " Directory of " + directory + " with 1 file(s)"
                                            : "► " + directory + "  1 file(s) ◄";
    EXPECT_NE(shot_row(0, 0).find(title), std::string::npos) << shot_row(0, 0);
  }
}

TEST_F(BrowserTest, OtherKeysBeepAndLeftRightDoNothing) {
  file("WORK/A");
  keys({kKeyLeft, kKeyRight});
  look();
  keys({kKeyF12, 'Q', kKeyEsc});
  const int bells = term.bells();
  browse("C:\\WORK");
  EXPECT_EQ(term.bells(), bells + 2);
  EXPECT_EQ(bar_name(0), "A");
}

}  // namespace
}  // namespace krf
