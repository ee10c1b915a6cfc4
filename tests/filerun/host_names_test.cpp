#include "filerun/host_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/encrypted_names.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf {
namespace {

// The next free name: SOURCEBASE.~00 .. .~99, then .~AA .. .~ZZ, a name
// taken in any case counting as taken; none when every one is taken (the
// last one tried is ZZ) or the source has no base.
TEST(HostNamesTest, TheNextFreeNameRunsFrom00To99ThenAAToZZ) {
  const std::vector<std::string> digits = test::encrypted_names("REPORT", true);
  const std::vector<std::string> all = test::encrypted_names("REPORT");
  const struct {
    const char* source;
    std::vector<std::string> present;
    const char* name;
    const char* last;  // the last name tried
  } cases[] = {
      {"REPORT.DOC", {}, "REPORT.~00", "REPORT.~00"},
      {"REPORT.DOC", {"REPORT.~00"}, "REPORT.~01", "REPORT.~01"},
      {"REPORT.TXT", {"report.~00", "REPORT.~02"}, "REPORT.~01", "REPORT.~01"},
      {"REPORT", digits, "REPORT.~AA", "REPORT.~AA"},
      {"REPORT.DOC", all, "", "REPORT.~ZZ"},
      {".PROFILE", {}, "", ""},
      {"", {}, "", ""},
      {"LONGFILENAME", {}, "LONGFILE.~00", "LONGFILE.~00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    test::TempDir tmp{"krf_hostnames"};
    for (const auto& n : c.present) ASSERT_TRUE(tmp.write(n, "x"));
    std::string last = "garbage";
    EXPECT_EQ(unique_encrypted_name(tmp.root(), c.source, &last), c.name);
    EXPECT_EQ(last, c.last);
  }
}

}  // namespace
}  // namespace krf
