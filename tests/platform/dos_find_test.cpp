/*
 * These tests list, open and create files by DOS path over a tree of real host files, directories,
 * links, a pipe and a socket, and check which names, attributes and date stamps DOS would see. The
 * DosTree fixture builds the tree, and the two helpers below turn a listing into plain names and a
 * DOS path into file contents. Most cases pass a name from a listing back to an open, so the alias
 * shown and the alias understood must agree. Vectors are compared whole, so the order of a listing
 * counts as well as its contents.
 */
#include "platform/dos_find.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "platform/dos_file.hpp"
#include "platform/dos_names.hpp"
#include "tests/support/dos_tree.hpp"

namespace krf {
namespace {

using test::DosTree;

// Names come back in the order dos_list gives them. The check inside also demands ok for a listing
// with no matches, so an empty result is a success here.
std::vector<std::string> names(std::string_view filespec, uint8_t mask) {
  std::vector<DosDirEntry> found;
  EXPECT_EQ(dos_list(filespec, mask, found), DosErr::ok) << filespec;
  std::vector<std::string> out;
  for (const auto& e : found) out.push_back(e.name);
  return out;
}

// The marker for a failed open differs from the contents the tests write, so it shows up as a
// mismatch. Only the first 64 bytes are read, enough for the short texts used here.
std::string read_all(const std::string& dos_path) {
  DosFile f;
  if (dos_open_read(dos_path, f) != DosErr::ok) return "<not opened>";
  std::string s(64, '\0');
  size_t got = 0;
  EXPECT_EQ(dos_read(f, s.data(), s.size(), got), DosErr::ok);
  s.resize(got);
  return s;
}

TEST_F(DosTree, LongAndMixedCaseNamesShowAsAliasesThatLeadBack) {
  const char* host_names[] = {"Quarterly Report 2023.xlsx", "Quarterly Report 2024.xlsx", "readme.txt",
                              "README.TXT", "ReadMe.Txt", "Makefile", "notes.md", "x.tar.gz"};
  // Each file holds its own host name, so reading through an alias tells which host file it
  // reached.
  for (const char* h : host_names) file(h, h);

  const auto shown = names("C:\\*.*", 0x21);
  ASSERT_EQ(shown.size(), std::size(host_names));
  EXPECT_EQ(names("C:\\*.*", 0x21), shown);  // the same on every reading
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size());
  // Equal sets at the end mean that each host file was reached through some shown name, and that
  // no alias led to the wrong one.
  std::set<std::string> reached;
  for (const auto& s : shown) {
    EXPECT_TRUE(dos_valid_name(s)) << s;
    reached.insert(read_all("C:\\" + s));
  }
  EXPECT_EQ(reached, std::set<std::string>(std::begin(host_names), std::end(host_names)));
  EXPECT_NE(std::find(shown.begin(), shown.end(), "MAKEFILE"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "NOTES.MD"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), dos_alias("Quarterly Report 2024.xlsx")), shown.end());

  // Names that differ only in case all show as aliases; a name typed exactly
  // finds its own file, in any other case the first in byte order.
  for (const char* h : {"readme.txt", "ReadMe.Txt", "README.TXT"}) {
    const std::string s = dos_alias(h);
    // Three letters of the stem, a tilde and a four-character code fill the eight places, so
    // README gives REA~ and a code.
    EXPECT_EQ(s.substr(0, 4), "REA~");
    EXPECT_NE(std::find(shown.begin(), shown.end(), s), shown.end()) << s;
    EXPECT_EQ(read_all("C:\\" + s), h);
  }
  EXPECT_EQ(read_all("readme.txt"), "readme.txt");
  EXPECT_EQ(read_all("ReadMe.Txt"), "ReadMe.Txt");
  EXPECT_EQ(read_all("README.TXT"), "README.TXT");
  // No file is spelled this way. Capitals sort before small letters in byte order (E is 0x45, e is
  // 0x65), so README.TXT comes before ReadMe.Txt and readme.txt.
  EXPECT_EQ(read_all("Readme.TXT"), "README.TXT");
  // Long host names can be typed too, in any case.
  EXPECT_EQ(read_all("c:\\QUARTERLY REPORT 2024.XLSX"), "Quarterly Report 2024.xlsx");
}

TEST_F(DosTree, MasksFindWhatDosWouldFind) {
  file("plain.txt");
  file("locked.txt");
  ::chmod(host("locked.txt").c_str(), 0444);
  file(".profile");
  dir("docs/inner");
  dir(".cache");
  fifo("pipe");
  socket("sock");
  link("plain.txt", "alias.lnk");
  link("docs", "docslink");
  link("nowhere", "broken.lnk");
  dos_reset("C=" + root, root);

  // The code in an alias comes from a hash, so the expected names are computed. They start with
  // CAC~ and PRO~, which fixes their places in the sorted lists below.
  const std::string cache = dos_alias(".cache"), profile = dos_alias(".profile");
  struct Case {
    const char* filespec;
    // The mask holds DOS attribute bits: 0x01 read-only, 0x02 hidden, 0x04 system, 0x08 volume
    // label, 0x10 directory, 0x20 archive. Hidden entries and directories appear only when their
    // bits are set, so 0x27 adds .profile but .cache also needs 0x10, as in 0x37. Read-only files
    // appear even with 0x00, and 0x08 alone finds nothing.
    uint8_t mask;
    std::vector<std::string> want;
  } cases[] = {
      {"C:\\*.*", 0x21, {"ALIAS.LNK", "LOCKED.TXT", "PLAIN.TXT"}},
      {"C:\\*.*", 0x31, {"ALIAS.LNK", "DOCS", "DOCSLINK", "LOCKED.TXT", "PLAIN.TXT"}},
      {"C:\\*.*", 0x37, {"ALIAS.LNK", cache, "DOCS", "DOCSLINK", "LOCKED.TXT", "PLAIN.TXT", profile}},
      {"C:\\*.*", 0x27, {"ALIAS.LNK", "LOCKED.TXT", "PLAIN.TXT", profile}},
      {"C:\\*.*", 0x00, {"ALIAS.LNK", "LOCKED.TXT", "PLAIN.TXT"}},
      {"C:\\*.*", 0x08, {}},
      {"C:\\*.TXT", 0x31, {"LOCKED.TXT", "PLAIN.TXT"}},
      {"C:\\*", 0x31, {"DOCS", "DOCSLINK"}},
      {"C:\\DOCS\\*.*", 0x31, {".", "..", "INNER"}},
      {"C:\\DOCS\\*.*", 0x21, {}},
      {"C:\\DOCSLINK\\*.*", 0x10, {".", "..", "INNER"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.filespec, c.mask), c.want) << c.filespec << " mask " << int(c.mask);

  std::map<std::string, DosDirEntry> by_name;
  std::vector<DosDirEntry> found;
  ASSERT_EQ(dos_list("C:\\*.*", 0x37, found), DosErr::ok);
  for (const auto& e : found) by_name[e.name] = e;
  EXPECT_EQ(by_name["PLAIN.TXT"].attrib, kDosAttrArchive);
  EXPECT_EQ(by_name["LOCKED.TXT"].attrib, kDosAttrArchive | kDosAttrReadOnly);
  EXPECT_EQ(by_name[profile].attrib, kDosAttrArchive | kDosAttrHidden);
  EXPECT_EQ(by_name[cache].attrib, kDosAttrDirectory | kDosAttrHidden);
  EXPECT_EQ(by_name["DOCS"].attrib, kDosAttrDirectory);

  // What is never listed is never opened either, and nothing blocks.
  DosFile f;
  // Opening a FIFO for reading normally waits for a writer, so an open that did not refuse the
  // pipe could hang the test here.
  for (const char* name : {"PIPE", "pipe", "sock", "broken.lnk", "docs", "C:\\"})
    EXPECT_NE(dos_open_read(name, f), DosErr::ok) << name;
  EXPECT_EQ(dos_create("pipe", f), DosErr::access_denied);
  EXPECT_EQ(dos_create("broken.lnk", f), DosErr::access_denied);
  // Creating a file through a dangling link would normally make the link's target, so the target
  // must still be absent.
  EXPECT_FALSE(std::filesystem::exists(host("nowhere")));
}

TEST_F(DosTree, FindFirstAndNextWalkTheMatchesThenStop) {
  file("b.txt");
  file("a.txt");
  file("c.doc");
  DosFind find;
  DosDirEntry e;
  std::vector<std::string> seen;
  // The first call already fills the entry with a match, so the body stores it before the next
  // call overwrites it.
  for (DosErr r = dos_find_first("*.TXT", 0x21, find, e); r == DosErr::ok; r = dos_find_next(find, e))
    seen.push_back(e.name);
  EXPECT_EQ(seen, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(dos_find_next(find, e), DosErr::no_more_files);
  // Three failures are kept apart: an existing directory without a match, a missing directory, and
  // a drive that is not there.
  EXPECT_EQ(dos_find_first("*.XYZ", 0x21, find, e), DosErr::no_more_files);
  EXPECT_EQ(dos_find_first("C:\\NOSUCH\\*.*", 0x21, find, e), DosErr::path_not_found);
  EXPECT_EQ(dos_find_first("B:\\*.*", 0x21, find, e), DosErr::invalid_drive);
}

TEST_F(DosTree, ListingFollowsChangesToAnUnchangedLookingDirectory) {
  // A directory last changed long ago may have its names remembered between
  // readings; a change to it must still show at once.
  dir("old");
  file("old/First Long Name.txt", "first");
  const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  // The time is set back after the file is made, because adding a file updates the directory's own
  // modification time.
  ASSERT_EQ(::utimensat(AT_FDCWD, host("old").c_str(), long_ago, 0), 0);
  const std::string first = dos_alias("First Long Name.txt"), second = dos_alias("First Long Name Too.txt");
  EXPECT_EQ(names("C:\\OLD\\*.*", 0x21), (std::vector<std::string>{first}));
  EXPECT_EQ(read_all("C:\\OLD\\" + first), "first");

  file("old/First Long Name Too.txt", "second");
  std::vector<std::string> both = {first, second};
  // Both aliases start with FIR~, so their order depends on the codes and has to be worked out by
  // sorting.
  std::sort(both.begin(), both.end());
  EXPECT_EQ(names("C:\\OLD\\*.*", 0x21), both);
  EXPECT_EQ(read_all("C:\\OLD\\" + second), "second");
  EXPECT_EQ(read_all("C:\\OLD\\" + first), "first");
}

TEST_F(DosTree, DatesAreLocalAndClampedToTheDosRange) {
  // A fixed zone makes the expected local times the same on every machine.
  setenv("TZ", "UTC0", 1);
  tzset();
  struct Case {
    const char* name;
    time_t mtime;
    // The stamp is the date word, then the time word. The date packs year minus 1980, month and
    // day, and the time packs hour, minute and seconds halved: 1999 gives 19 and 56 seconds gives
    // 28. The word 0x0021 is year 0, month 1, day 1.
    DosStamp want;
  } cases[] = {
      {"old.txt", 0, {0x0021, 0x0000}},                                            // 1970 -> 1980-01-01 00:00:00
      {"y1999.txt", 929450096, {(19 << 9) | (6 << 5) | 15, (12 << 11) | (34 << 5) | 28}},  // 1999-06-15 12:34:56
      {"far.txt", 7258118400, {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29}},  // 2200 -> 2107-12-31 23:59:58
  };
  for (const auto& c : cases) {
    file(c.name);
    const timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(c.name).c_str(), times, 0), 0);
  }
  for (const auto& c : cases) {
    DosFind find;
    DosDirEntry e;
    ASSERT_EQ(dos_find_first(c.name, 0x21, find, e), DosErr::ok) << c.name;
    EXPECT_EQ(e.stamp, c.want) << c.name;
  }
}

}  // namespace
}  // namespace krf
