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
      "report.text", "LONGFI~1.TXT", "Dir.With.Dots", "\xc3\xa9t\xc3\xa9.txt", "notes",
  };
  const std::vector<std::string> want = {
      "MAKEFILE", "README~1.TXT", "README~2.TXT", "LONGFI~2.TXT", "AB~1.C", "BASHRC~1",
      "REPORT~1.TEX", "LONGFI~1.TXT", "DIRWIT~1.DOT", "_T_~1.TXT", "NOTES",
  };
  EXPECT_EQ(dos_display_names(host), want);
}

TEST(DosNames, AliasesAreUniqueValidAndIndependentOfOrder) {
  std::vector<std::string> host;
  for (int i = 0; i < 300; ++i) host.push_back("Quarterly report " + std::to_string(i) + ".xlsx");
  for (int i = 0; i < 20; ++i) host.push_back("QUARTE~" + std::to_string(i + 1) + ".XLS");  // real names in the way
  host.push_back("quarte~3.xls");  // differs from one of those only in case
  const auto shown = dos_display_names(host);

  std::set<std::string> distinct(shown.begin(), shown.end());
  EXPECT_EQ(distinct.size(), host.size());
  for (const auto& s : shown) EXPECT_TRUE(dos_valid_name(s)) << s;
  // An alias never equals a real name upper-cased.
  for (size_t i = 0; i < host.size(); ++i)
    for (const auto& h : host)
      if (h != host[i]) {
        EXPECT_NE(shown[i], dos_upcase(h)) << host[i];
      }

  std::vector<std::string> shuffled = host;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  const auto shown_again = dos_display_names(shuffled);
  for (size_t i = 0; i < shuffled.size(); ++i) {
    const size_t at = static_cast<size_t>(std::find(host.begin(), host.end(), shuffled[i]) - host.begin());
    EXPECT_EQ(shown_again[i], shown[at]) << shuffled[i];
  }
}

}  // namespace
}  // namespace krf
