/*
 * Maps drive letters onto directories of a temporary host tree and checks what programs see
 * through them. dos_reset sets the map and the starting directory, dos_chdir moves within it, and
 * the path functions resolve names against that state, so the order of calls inside a test
 * matters. The last tests need no tree: they take paths apart and together again and convert a
 * time of day.
 */
#include "platform/dos_drives.hpp"
#include "platform/dos_names.hpp"

#include <gtest/gtest.h>

#include "platform/dos_file.hpp"
#include "tests/support/dos_tree.hpp"

namespace krf {
namespace {

using test::DosTree;

// Here 0 means the current drive and 3 is C:. The get, set and root functions count from 0
// instead, so there C: is 2 and 0 is A:.
std::string cwd_of(int drive) {
  std::string out;
  EXPECT_EQ(dos_getcwd(drive, out), DosErr::ok);
  return out;
}

TEST_F(DosTree, FullPathStaysInsideTheDriveAndItsNameSpace) {
  dir("sub/deeper");
  // Gives the relative inputs below a starting point other than the root.
  ASSERT_EQ(dos_chdir("C:\\SUB"), DosErr::ok);
  // Paths are normalised as text, so X, Y and Z need not exist. Surplus ".." steps stop at the
  // root: three of them from C:\SUB still give C:\A.TXT.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "C:\\SUB"},
      {"C:", "C:\\SUB"},
      {"a.txt", "C:\\SUB\\A.TXT"},
      {"..\\a.txt", "C:\\A.TXT"},
      {"..\\..\\..\\a.txt", "C:\\A.TXT"},
      {"C:\\..\\..", "C:\\"},
      {"\\X\\.\\Y\\..\\Z", "C:\\X\\Z"},
      {"c:/sub//x/", "C:\\SUB\\X"},
      {"*.*", "C:\\SUB\\*.*"},
      {"C:\\SUB\\.", "C:\\SUB"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(dos_full_path(c.in, out), DosErr::ok) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
  std::string out;
  // Three ways to have no drive: an unmapped letter, a character that is no letter, and a bare
  // drive without a path.
  EXPECT_EQ(dos_full_path("Q:\\X", out), DosErr::invalid_drive);
  EXPECT_EQ(dos_full_path("1:\\X", out), DosErr::invalid_drive);
  EXPECT_EQ(dos_full_path("A:", out), DosErr::invalid_drive);
  EXPECT_EQ(dos_full_path(std::string(200, 'A'), out), DosErr::path_not_found);

  // Above the root there is nothing to find, however the host tree looks.
  std::string host_path;
  EXPECT_EQ(dos_resolve("C:\\..", host_path), DosErr::ok);
  EXPECT_EQ(host_path, root);
  // The climb stops at C:\, so this looks for TMP inside the test tree and not for the host's own
  // /tmp.
  EXPECT_EQ(dos_resolve("..\\..\\..\\..\\tmp", host_path), DosErr::file_not_found);
}

TEST_F(DosTree, ChdirKeepsTheNamesDirectoriesShowUnder) {
  dir("Long Directory Name/inner");
  EXPECT_EQ(dos_chdir("c:\\long directory name\\INNER"), DosErr::ok);
  // The current directory is kept under its short alias and in capitals, not as it was typed.
  const std::string shown = "C:\\" + dos_alias("Long Directory Name") + "\\INNER";
  EXPECT_EQ(cwd_of(0), shown);
  EXPECT_EQ(cwd_of(3), shown);
  file("Long Directory Name/inner/data.bin", "here");
  DosFile f;
  // A bare name is looked up in the directory just entered.
  EXPECT_EQ(dos_open_read("DATA.BIN", f), DosErr::ok);
  EXPECT_EQ(dos_chdir("..\\NOSUCH"), DosErr::path_not_found);
  // A directory is required: the name of an existing file is refused like a missing path.
  EXPECT_EQ(dos_chdir("DATA.BIN"), DosErr::path_not_found);
  EXPECT_EQ(dos_chdir("\\"), DosErr::ok);
  EXPECT_EQ(cwd_of(0), "C:\\");
  std::string ignored;
  EXPECT_EQ(dos_getcwd(1, ignored), DosErr::invalid_drive);
}

TEST_F(DosTree, DriveMapFromTheVariableAndTheWorkingDirectory) {
  dir("usb/photos");
  dir("work");
  // The working directory lies on the drive whose root holds most of it.
  dos_reset("c=/;D=" + host("usb") + "/", host("usb/photos"));
  // Both "/" and the usb directory contain the starting directory; D: wins because its root is the
  // longer match.
  EXPECT_EQ(dos_get_drive(), 3);
  EXPECT_EQ(cwd_of(0), "D:\\PHOTOS");
  EXPECT_EQ(dos_drive_root(2), "/");
  EXPECT_EQ(dos_drive_root(3), host("usb"));
  EXPECT_EQ(dos_drive_root(0), "");
  EXPECT_EQ(dos_set_drive(0), DosErr::invalid_drive);
  EXPECT_EQ(dos_set_drive(2), DosErr::ok);
  // Each drive has its own current directory, and C: is at its root because the start lay on D:.
  EXPECT_EQ(cwd_of(0), "C:\\");

  // Outside every mapped drive: mounted as the first free letter from D:.
  dos_reset("C=" + host("usb") + ";D=" + host("usb"), host("work"));
  // C: and D: are taken by the map, so the next letter is E:, number 4.
  EXPECT_EQ(dos_get_drive(), 4);
  EXPECT_EQ(cwd_of(0), "E:\\");
  EXPECT_EQ(dos_drive_root(4), host("work"));

  // Nothing usable in the map: the default.
  dos_reset("garbage;X=relative;=;", "/");
  // One entry has no equals sign, one names a relative path and one is empty on both sides, so
  // none of them makes a drive.
  EXPECT_EQ(dos_drive_root(2), "/");
  EXPECT_EQ(dos_get_drive(), 2);
  EXPECT_EQ(dos_drive_root(23), "");
}

TEST_F(DosTree, WorkingDirectoryTooLongForTheFieldsIsMountedAsItsOwnDrive) {
  // Each level shows as an 8-character alias: 7 levels make "C:\" + 62 > 60.
  std::string deep, shallow;
  for (int i = 0; i < 7; ++i) deep += (i ? "/" : "") + std::string("directory level ") + char('a' + i);
  // Six levels take 6 x 8 + 5 = 53 characters after "C:\", which still fits, so the shallow path
  // stays on C:.
  for (int i = 0; i < 6; ++i) shallow += (i ? "/" : "") + std::string("directory level ") + char('a' + i);
  dir(deep);
  dos_reset("C=" + root, host(shallow));
  EXPECT_EQ(dos_get_drive(), 2);
  std::string shown = "C:";
  for (int i = 0; i < 6; ++i) shown += "\\" + dos_alias(std::string("directory level ") + char('a' + i));
  EXPECT_EQ(cwd_of(0), shown);
  dos_reset("C=" + root, host(deep));
  EXPECT_EQ(dos_get_drive(), 3);
  // As a drive of its own the deep directory is shown as a bare root, however long its host path
  // is.
  EXPECT_EQ(cwd_of(0), "D:\\");
  EXPECT_EQ(dos_drive_root(3), host(deep));
}

TEST_F(DosTree, RemoteQueryTellsValidDrivesFromInvalidOnes) {
  // Starts out true so that the check for false proves the call stored an answer.
  bool remote = true;
  EXPECT_EQ(dos_drive_remote(3, remote), DosErr::ok);  // C:, a local temporary directory
  EXPECT_FALSE(remote);
  EXPECT_EQ(dos_drive_remote(1, remote), DosErr::invalid_drive);
  EXPECT_EQ(dos_drive_remote(27, remote), DosErr::invalid_drive);
  EXPECT_EQ(dos_drive_remote(0, remote), DosErr::invalid_drive);
  // The directory "gone" is not created: a letter in the map is still invalid when its root is
  // missing.
  dos_reset("C=" + root + ";D=" + host("gone"), root);
  EXPECT_EQ(dos_drive_remote(4, remote), DosErr::invalid_drive);
}

TEST(DosPaths, SplitAndCompose) {
  // The directory part keeps both of its backslashes, and the extension starts at the last dot of
  // the name, so "C.D.E" splits into "C.D" and ".E". Dots in a directory do not count, and ".." is
  // a name without an extension.
  struct Case {
    const char* path;
    DosPathParts parts;
  } cases[] = {
      {"C:\\DOCS\\REPORT.TXT", {"C:", "\\DOCS\\", "REPORT", ".TXT"}},
      {"C:REPORT", {"C:", "", "REPORT", ""}},
      {"\\A.B\\C.D.E", {"", "\\A.B\\", "C.D", ".E"}},
      {"D:\\DOCS\\", {"D:", "\\DOCS\\", "", ""}},
      {"C:\\DOCS\\*.*", {"C:", "\\DOCS\\", "*", ".*"}},
      {"..", {"", "", "..", ""}},
  };
  for (const auto& c : cases) {
    const DosPathParts p = dos_split_path(c.path);
    EXPECT_EQ(p.drive, c.parts.drive) << c.path;
    EXPECT_EQ(p.dir, c.parts.dir) << c.path;
    EXPECT_EQ(p.name, c.parts.name) << c.path;
    EXPECT_EQ(p.ext, c.parts.ext) << c.path;
    EXPECT_EQ(dos_compose_path(p), c.path);
  }
  // Composing supplies the colon, the closing backslash and the dot when the parts come without
  // them.
  EXPECT_EQ(dos_compose_path({"C", "\\DOCS", "*", "*"}), "C:\\DOCS\\*.*");
  EXPECT_EQ(dos_compose_path({"C:", "\\DOCS\\", "REPORT.TXT", ""}), "C:\\DOCS\\REPORT.TXT");
}

TEST(DosClock, TimeOfDayWithHundredths) {
  // The result is local time, so the zone has to be fixed for the hours to be predictable.
  setenv("TZ", "UTC0", 1);
  tzset();
  const timespec t{13 * 3600 + 5 * 60 + 9, 579000000};
  const DosTime d = dos_time_of(t);
  EXPECT_EQ(d.hour, 13);
  EXPECT_EQ(d.minute, 5);
  EXPECT_EQ(d.second, 9);
  // 579 ms is 57.9 hundredths, which is cut off and not rounded to 58.
  EXPECT_EQ(d.hundredths, 57);
}

}  // namespace
}  // namespace krf
