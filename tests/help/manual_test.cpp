// Checks the help files the build made from help/manual.txt, the way the
// viewer will use them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "help/help_index.hpp"

namespace krf {
namespace {

// Every location the program shows.
constexpr uint16_t kLocations[] = {
    1,   20,  21,  30,  40,  41,  43,  45,  46,  48,  50,  53,  55,  60,  61,  65,    70,    75,
    80,  90,  95,  96,  100, 105, 110, 150, 200, 201, 202, 210, 215, 300, 301, 302,   310,   320,
    330, 352, 405, 600, 601, 610, 620, 630, 660, 670, 1000, 20050, 20051, 20100, 20200, 20201, 20202, 20500};

std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kDir = std::string(KRF_BINARY_DIR) + "/help/";

struct BuiltFiles : ::testing::Test {
  std::vector<uint8_t> text = slurp(kDir + kHelpTextName);
  std::vector<uint8_t> inx = slurp(kDir + kHelpIndexName);
  HelpIndex index;
  void SetUp() override {
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(inx.size(), kHelpIndexSize);
    std::copy(inx.begin(), inx.end(), index.bytes.begin());
  }
};

// Where the window's character output leaves the text of a page: rows and
// columns of a 78-column interior, a tab writing eight blanks, a line feed
// or the 79th character starting a new row.
struct Extent {
  int last_text_row = -1;  // lowest row any character was written on
  int final_row = 0;       // row of the cursor at the end
  int text_toggles = 0, background_toggles = 0;
};

Extent render(const HelpPage& page) {
  Extent e;
  int row = 0, col = 0;
  auto put = [&]() {
    e.last_text_row = std::max(e.last_text_row, row);
    if (++col == 78) col = 0, ++row;
  };
  for (const HelpOp& op : page.ops) {
    switch (op.kind) {
      case HelpOpKind::new_line:
        col = 0, ++row;
        break;
      case HelpOpKind::toggle_text:
        ++e.text_toggles;
        break;
      case HelpOpKind::toggle_background:
        ++e.background_toggles;
        break;
      case HelpOpKind::show:
        for (char c : op.bytes) {
          if (c == '\t') {
            for (int i = 0; i < 8; ++i) put();
          } else if (c == '\b') {
            ADD_FAILURE() << "backspace in page text";
          } else if (c != '\0') {
            put();
          }
        }
        break;
    }
  }
  e.final_row = row;
  return e;
}

TEST_F(BuiltFiles, EveryLocationHasAPageThatFitsTheViewer) {
  for (uint16_t loc : kLocations) {
    SCOPED_TRACE("location " + std::to_string(loc));
    const auto offset = find_help_page(index, loc);
    ASSERT_TRUE(offset);
    ASSERT_LT(*offset, text.size());
    const HelpPage page = read_help_page(text, *offset);
    EXPECT_TRUE(page.ended_by_mark);
    EXPECT_FALSE(page.ops.empty());
    const Extent e = render(page);
    EXPECT_LE(e.last_text_row, 21);  // lines 0-21; line 22 is the status line
    EXPECT_LE(e.final_row, 22);      // the window never scrolls
    EXPECT_EQ(e.text_toggles % 2, 0);
    EXPECT_EQ(e.background_toggles % 2, 0);
  }
}

TEST_F(BuiltFiles, EachMarkIsTheEndOfAWholePage) {
  // A "#" inside a page would cut it short: the text after it would then be
  // neither another page nor the end of the file.
  std::set<uint32_t> starts;
  for (size_t k = 0; k < kHelpIndexRecords; ++k)
    if (help_record_location(index, k) != kHelpUnusedLocation) starts.insert(help_record_offset(index, k));
  ASSERT_TRUE(starts.count(0));
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '#') continue;
    ASSERT_LE(i + 3, text.size());
    EXPECT_EQ(text[i + 1], '\r');
    EXPECT_EQ(text[i + 2], '\n');
    EXPECT_TRUE(i + 3 == text.size() || starts.count(static_cast<uint32_t>(i + 3))) << "at byte " << i;
  }
}

TEST_F(BuiltFiles, UnusedRecordsHoldNoLocationInUse) {
  std::set<uint16_t> used(std::begin(kLocations), std::end(kLocations));
  for (size_t k = 0; k < kHelpIndexRecords; ++k) {
    const uint16_t loc = help_record_location(index, k);
    EXPECT_NE(loc, kHelpNoLocation) << "record " << k;
    if (!used.count(loc)) {
      EXPECT_EQ(loc, kHelpUnusedLocation) << "record " << k;
    }
  }
}

TEST_F(BuiltFiles, CopiesSitBesideTheProgram) {
  const std::string shell = std::string(KRF_BINARY_DIR) + "/shell/";
  EXPECT_EQ(slurp(shell + kHelpTextName), text);
  EXPECT_EQ(slurp(shell + kHelpIndexName), inx);
}

}  // namespace
}  // namespace krf
