/*
 * These tests check the helpers that join, split, trim and upper-case DOS paths in fixed char
 * buffers, and those that ask whether a file exists or carry its date stamp to another file. The
 * string helpers need no files, while the last two tests use the DosTree fixture. A result that
 * does not fit must leave an empty string and return false.
 */
#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dos_tree.hpp"

namespace krf {
namespace {

using test::DosTree;

// A backslash is added only after a directory that is not empty and does not end in a colon or
// backslash, so C: stays relative to the drive. Only ASCII letters change case; bytes such as 0x84
// pass through.
TEST(Paths, JoinPath) {
  struct Case {
    const char* dir;
    const char* name;
    const char* want;
  } cases[] = {
      {"", "a.txt", "A.TXT"},
      {"C:", "A.TXT", "C:A.TXT"},
      {"C:\\DATA", "A.TXT", "C:\\DATA\\A.TXT"},
      {"C:\\DATA\\", "A.TXT", "C:\\DATA\\A.TXT"},
      {"c:\\data", "a.txt", "C:\\DATA\\A.TXT"},
      {"C:\\DATA", "", "C:\\DATA\\"},
      {"\\", "x", "\\X"},
      {"c:\\\x84t\x82", "\x81.txt", "C:\\\x84T\x82\\\x81.TXT"},
  };
  for (const auto& c : cases) {
    char out[100];
    EXPECT_TRUE(join_path(out, c.dir, c.name));
    EXPECT_STREQ(out, c.want) << c.dir << " + " << c.name;
  }
  // In place, as callers do with their directory field.
  char field[100] = "c:\\docs";
  EXPECT_TRUE(join_path(field, field, "x.y"));
  EXPECT_STREQ(field, "C:\\DOCS\\X.Y");
  // Too long for the destination: empty, never a shortened path.
  char small[8] = "junk";
  // The joined path has 13 characters, and the buffer has room for seven and the terminator.
  EXPECT_FALSE(join_path(small, "C:\\DATA", "A.TXT"));
  EXPECT_STREQ(small, "");
}

TEST(Paths, NameAndDirectoryParts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
  } cases[] = {
      {"C:\\DATA\\A.TXT", "C:\\DATA\\", "A.TXT"}, {"C:A.TXT", "C:", "A.TXT"}, {"A.TXT", "", "A.TXT"},
      {"\\A.TXT", "\\", "A.TXT"},                 {"C:\\DATA\\", "C:\\DATA\\", ""}, {"", "", ""},
      {"D:\\CFG\\MY.CNF", "D:\\CFG\\", "MY.CNF"},
  };
  for (const auto& c : cases) {
    // Thirteen bytes hold an 8.3 name: eight, a dot, three and the terminator.
    char dir[61], name[13];
    EXPECT_TRUE(path_dir_part(dir, c.path));
    EXPECT_TRUE(path_name_part(name, c.path));
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
  char name[13] = "junk";
  EXPECT_FALSE(path_name_part(name, "C:\\A_NAME_TOO_LONG.TXT"));
  EXPECT_STREQ(name, "");
}

// The base name ends at the first dot, not the last, so A.B.C gives A and a leading dot gives an
// empty name of length 0.
TEST(Paths, BaseName) {
  struct Case {
    const char* name;
    const char* want;
    size_t len;
  } cases[] = {{"REPORT.TXT", "REPORT", 6}, {"A.B.C", "A", 1}, {"MAKEFILE", "MAKEFILE", 8}, {".PROFILE", "", 0}, {"", "", 0}};
  for (const auto& c : cases) {
    char out[13];
    EXPECT_EQ(base_name(out, c.name), c.len) << c.name;
    EXPECT_STREQ(out, c.want) << c.name;
  }
}

TEST(Paths, TrimAndUpcase) {
  struct Case {
    const char* in;
    const char* trimmed;
  } cases[] = {{"  A B  ", "A B"}, {"    ", ""}, {"", ""}, {"X", "X"}, {" \tX\t ", "\tX\t"}, {"AB  ", "AB"}, {"  AB", "AB"}};
  for (const auto& c : cases) {
    std::string s = c.in;
    // Trimming works in place and the std::string keeps its old size, so the check below compares
    // up to the terminator. Only spaces go; tabs stay.
    trim_spaces(s.data());
    EXPECT_STREQ(s.c_str(), c.trimmed) << '[' << c.in << ']';
  }
  // The backquote and the brace sit just outside a to z in ASCII and show an off-by-one at either
  // end.
  std::string s = "abz09-_{}xyz\x80\x81\x84\xa0\xff AZ`{";
  upcase_ascii(s.data());
  EXPECT_EQ(s, "ABZ09-_{}XYZ\x80\x81\x84\xa0\xff AZ`{");
}

TEST_F(DosTree, FileExistsOnlyForFilesThatOpen) {
  file("notes.txt");
  dir("docs");
  fifo("pipe");
  link("gone", "dangling");
  for (const char* p : {"NOTES.TXT", "C:\\notes.txt", "c:\\DOCS\\..\\NOTES.TXT"}) EXPECT_EQ(file_exists(p), 1) << p;
  for (const char* p : {"DOCS", "PIPE", "pipe", "DANGLING", "MISSING.TXT", "Q:\\NOTES.TXT", "", "C:\\"})
    EXPECT_EQ(file_exists(p), 0) << p;
  EXPECT_EQ(file_exists_in("c:\\", "notes.txt"), 1);
  EXPECT_EQ(file_exists_in("C:", "NOTES.TXT"), 1);
  EXPECT_EQ(file_exists_in("C:\\DOCS", "NOTES.TXT"), 0);
  EXPECT_EQ(file_exists_in(std::string(120, 'D').c_str(), "NOTES.TXT"), 0);
}

TEST_F(DosTree, StampCarriedFromOneFileToAnother) {
  file("src.txt");
  const timespec times[2] = {{929450096, 0}, {929450096, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host("src.txt").c_str(), times, 0), 0);
  uint16_t date = 0, time = 0;
  {
    DosFile src;
    ASSERT_EQ(dos_open_read("SRC.TXT", src), DosErr::ok);
    ASSERT_EQ(get_file_stamp(src, date, time), 0);
    DosFile dst;
    ASSERT_EQ(dos_create("DST.TXT", dst), DosErr::ok);
    // The stamp is set before the write, which would normally move the modification time to now,
    // so the stamp has to outlast both the write and the end of this block.
    set_file_stamp(dst, date, time);
    ASSERT_EQ(dos_write(dst, "data", 4), DosErr::ok);
  }
  DosFile dst;
  ASSERT_EQ(dos_open_read("DST.TXT", dst), DosErr::ok);
  uint16_t d2 = 0, t2 = 0;
  ASSERT_EQ(get_file_stamp(dst, d2, t2), 0);
  EXPECT_EQ(d2, date);
  EXPECT_EQ(t2, time);

  DosFile closed;
  // The odd starting values show that a failed call leaves its outputs untouched.
  uint16_t keep_d = 7, keep_t = 9;
  EXPECT_NE(get_file_stamp(closed, keep_d, keep_t), 0);
  EXPECT_EQ(keep_d, 7);
  EXPECT_EQ(keep_t, 9);
}

}  // namespace
}  // namespace krf
