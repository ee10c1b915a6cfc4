#include "platform/dos_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace krf {
namespace {

TEST(DosNames, ValidNames) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"A", true},          {"README.TXT", true},  {"readme.txt", true},  {"ABCDEFGH.IJK", true},
      {"FILE~1.~00", true}, {"{A}-B_C.$$$", true}, {"ABCDEFGHI", false},  {"A.ABCD", false},
      {"A.", false},        {".A", false},         {".", false},          {"..", false},
      {"A.B.C", false},     {"A B", false},        {"A+B", false},        {"", false},
      {"\x80" "ABC", false}, {"A*", false},        {"A?", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_valid_name(c.name), c.valid) << c.name;
}

TEST(DosNames, WildcardsMatchNameAndExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},  {"*.*", "MAKEFILE", true},    {"*.*", ".", true},
      {"*.*", "..", true},          {"*", "MAKEFILE", true},      {"*", "README.TXT", false},
      {"*.~*", "REPORT.~00", true}, {"*.~*", "REPORT.~AB", true}, {"*.~*", "REPORT.TXT", false},
      {"*.~*", "REPORT", false},    {"?", "A", true},             {"?", "AB", false},
      {"?", "A.TXT", false},        {"?.*", "A.TXT", true},       {"A?", "A", true},
      {"A?", "AB", true},           {"A?C", "AC", false},         {"A?C", "ABC", true},
      {"???.?", "AB.C", true},      {"???.?", "AB.CD", false},    {"R*.T*", "README.TXT", true},
      {"R*X.TXT", "RX.TXT", true},  {"*.txt", "README.TXT", true}, {"readme.txt", "README.TXT", true},
      {"README.TX", "README.TXT", false}, {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
      {"*.", "MAKEFILE", true},     {"*.", "README.TXT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(DosNames, ShownNamesAndAliases) {
  const std::vector<std::string> host = {
      "Makefile", "README.TXT", "readme.txt", "LongFileName.txt", "a b.c", ".bashrc",
      "report.text", "Dir.With.Dots", "\xc3\xa9t\xc3\xa9.txt", "notes",
  };
  const auto shown = dos_display_names(host);
  // Names that are 8.3 and unique when upper-cased show as themselves.
  EXPECT_EQ(shown[0], "MAKEFILE");
  EXPECT_EQ(shown[9], "NOTES");
  // Every other name shows as its own alias: stem, tilde, code, extension.
  for (size_t i : {1, 2, 3, 4, 5, 6, 7, 8}) EXPECT_EQ(shown[i], dos_alias(host[i])) << host[i];
  EXPECT_EQ(dos_alias("LongFileName.txt").substr(0, 4), "LON~");
  for (const auto& [name, want] : std::vector<std::pair<std::string, std::string>>{
           {"a b.c", "AB~"}, {".bashrc", "BAS~"}, {"Dir.With.Dots", "DIR~"}, {"\xc3\xa9t\xc3\xa9.txt", "_T_~"}})
    EXPECT_EQ(dos_alias(name).substr(0, want.size()), want) << name;
  EXPECT_EQ(dos_alias("Dir.With.Dots").substr(8), ".DOT");
  // Names that differ only in case get different aliases.
  EXPECT_NE(shown[1], shown[2]);
}

TEST(DosNames, AliasCodesArePinned) {
  // Changing the hash would rename every long-named file a user knows.
  EXPECT_EQ(dos_alias("quarterly a.xls"), "QUA~WGY8.XLS");
  EXPECT_EQ(dos_alias("quarterly b.xls"), "QUA~6739.XLS");
  EXPECT_EQ(dos_alias("name with spaces.txt"), "NAM~DSST.TXT");
}

TEST(DosNames, AliasesAreUniqueValidAndIndependentOfOrder) {
  std::vector<std::string> host;
  for (int i = 0; i < 3000; ++i) host.push_back("Quarterly report " + std::to_string(i) + ".xlsx");
  // Real names in the way of the first round's aliases of some of them.
  for (int i = 0; i < 20; ++i) host.push_back(dos_alias(host[size_t(i) * 7]));
  host.push_back("quarte~3.xls");
  const auto shown = dos_display_names(host);

  std::set<std::string> distinct(shown.begin(), shown.end());
  EXPECT_EQ(distinct.size(), host.size());
  for (const auto& s : shown) EXPECT_TRUE(dos_valid_name(s)) << s;
  // An alias never equals a real name upper-cased.
  std::set<std::string> upper;
  for (const auto& h : host) upper.insert(dos_upcase(h));
  for (size_t i = 0; i < host.size(); ++i)
    if (shown[i] != dos_upcase(host[i])) {
      EXPECT_EQ(upper.count(shown[i]), 0u) << host[i];
    }

  std::vector<std::string> shuffled = host;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  const auto shown_again = dos_display_names(shuffled);
  for (size_t i = 0; i < shuffled.size(); ++i) {
    const size_t at = static_cast<size_t>(std::find(host.begin(), host.end(), shuffled[i]) - host.begin());
    EXPECT_EQ(shown_again[i], shown[at]) << shuffled[i];
  }
}

// A file keeps its alias while it exists: other files coming and going
// change nothing, unless they take the very alias it shows under.
TEST(DosNames, AliasesStayWhenOtherFilesComeAndGo) {
  const std::vector<std::string> three = {"quarterly a.xls", "quarterly b.xls", "quarterly c.xls"};
  const auto before = dos_display_names(three);
  const auto without_a = dos_display_names({three[1], three[2]});
  EXPECT_EQ(without_a[0], before[1]);
  EXPECT_EQ(without_a[1], before[2]);
  std::vector<std::string> more = three;
  for (int i = 0; i < 500; ++i) more.push_back("quarterly extra " + std::to_string(i) + ".xls");
  const auto with_more = dos_display_names(more);
  for (size_t i = 0; i < three.size(); ++i) EXPECT_EQ(with_more[i], before[i]) << three[i];
}

// Thousands of names alike in stem and extension still end: later rounds
// take longer codes.
TEST(DosNames, CrowdedStemsStillGetAliases) {
  EXPECT_EQ(dos_alias("x.txt", 0).size(), 10u);  // X~ABCD.TXT
  EXPECT_EQ(dos_alias("xyzzy.text", 16).substr(0, 3), "XY~");
  EXPECT_EQ(dos_alias("xyzzy.text", 32).substr(0, 2), "X~");
  EXPECT_EQ(dos_alias("xyzzy.text", 48).substr(0, 1), "~");
  EXPECT_TRUE(dos_valid_name(dos_alias("xyzzy.text", 1000)));
}

}  // namespace
}  // namespace krf
