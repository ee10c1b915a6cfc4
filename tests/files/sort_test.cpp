// The size column, and sorting the file list by each key in both directions.
#include "files/sort.hpp"

#include <random>
#include <vector>

#include "common/dos_time.hpp"
#include "files/directory.hpp"
#include "tests/files/browser_fixture.hpp"

namespace krf {
namespace {

// The number is right-aligned in five places before its unit and always rounded down. The unit
// moves up when the number would need a sixth digit: 99,999 K stays in K, while 100,000 K is
// 100000 / 1024 = 97.6 and shows as 97M.
TEST(SizeColumn, KilobytesThenMegabytesThenGigabytes) {
  const int64_t K = 1024, M = K * K, G = M * K;
  const struct {
    int64_t size;
    const char* shown;
  } cases[] = {
      {0, "    0K"},          {1023, "    0K"},           {1024, "    1K"},
      {99999 * K, "99999K"},  {100000 * K - 1, "99999K"}, {100000 * K, "   97M"},
      {5 * G, " 5120M"},      {12345 * M, "12345M"},      {99999 * M + M - 1, "99999M"},
      {100000 * M, "   97G"}, {123 * G + 5, "  123G"},    {99999 * G, "99999G"},
      {100000 * G, "   97T"},
  };
  for (const auto& c : cases) {
    // Six characters and the terminating zero.
    char out[7];
    format_size_column(c.size, out);
    EXPECT_STREQ(out, c.shown) << c.size;
  }
}

// The list the sorts work on, built without a directory.
class SortTest : public BrowserTest {
 protected:
  struct Spec {
    const char* name;
    int64_t size;
    // The 0x21 many tests use is month 1, day 1 of year 0, that is 1 January 1980.
    uint16_t date;  // packed DOS date
  };
  // Rebuilds the global list in the order files, then directories. Drives, if a test wants them,
  // must be appended afterwards, because first_drive is set to the end of the list here.
  void fill(const std::vector<Spec>& files, int directories = 0) {
    clear_file_list();
    for (const Spec& s : files) {
      FileEntry& e = file_list.entries[file_list.count++];
      make_file_line(e, s.name, s.date, s.size);
      // The seconds grow with the size, in coarser steps: 5000 bytes give 9 and 54. Sizes close
      // together therefore get equal times, and the numbers are also written into the line so that
      // fields and text agree.
      e.prop_seconds = int32_t(s.size / 1000 + 4);
      e.des_seconds = int32_t(s.size / 100 + 4);
      char text[40];
      std::snprintf(text, sizeof text, "%11ld seconds", long(e.prop_seconds));
      // Exactly 11 + 8 = 19 characters, without the terminating zero, so the rest of the line
      // stays intact. The second time takes 13 + 8 = 21.
      std::memcpy(e.line + 32, text, 19);
      std::snprintf(text, sizeof text, "%13ld seconds", long(e.des_seconds));
      std::memcpy(e.line + 53, text, 21);
    }
    file_list.first_directory = file_list.count;
    for (int d = 0; d < directories; ++d) {
      FileEntry& e = file_list.entries[file_list.count++];
      const char* names[] = {"..            <PARENT DIRECTORY>", "ZED           <CHILD DIRECTORY>",
                             "1ST           <CHILD DIRECTORY>", "ALPHA         <CHILD DIRECTORY>"};
      std::memcpy(e.line, names[d % 4], std::strlen(names[d % 4]));
    }
    file_list.first_drive = file_list.count;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int i = 0; i < file_list.count; ++i) {
      char n[13];
      entry_name(file_list.entries[i], n);
      out.push_back(n);
    }
    return out;
  }
  // DOS packing: years since 1980 from bit 9, the month from bit 5, the day in the low five bits.
  // 3 February 2001 is 21 << 9 | 2 << 5 | 3 = 10819.
  static uint16_t date(int year, int month, int day) { return uint16_t((year - 1980) << 9 | month << 5 | day); }
};

using Names = std::vector<std::string>;

// Backwards is not the forward list reversed: C stays ahead of B and A ahead of D, as they were
// filled in.
TEST_F(SortTest, EqualSizesKeepTheirOrderInBothDirections) {
  fill({{"C", 5000, 0x21}, {"A", 3000, 0x21}, {"B", 5000, 0x21}, {"D", 3000, 0x21}, {"E", 100, 0x21}});
  config_state.current_sort_direction = 'F';
  sort_file_list_quietly('S');
  EXPECT_EQ(names(), (Names{"E", "A", "D", "C", "B"}));
  fill({{"C", 5000, 0x21}, {"A", 3000, 0x21}, {"B", 5000, 0x21}, {"D", 3000, 0x21}, {"E", 100, 0x21}});
  config_state.current_sort_direction = 'B';
  sort_file_list_quietly('S');
  EXPECT_EQ(names(), (Names{"C", "B", "A", "D", "E"}));
}

// Sizes above 99,999 K sort by their real size whatever unit the column shows.
TEST_F(SortTest, LargeSizesSortByTheirRealSize) {
  // Compared as column text, BIG (195M) and HUGE (5120M) would come before MID (99999K), since
  // their leading blanks sort below a digit.
  const int64_t K = 1024;
  fill({{"BIG", 200000 * K, 0x21}, {"MID", 99999 * K, 0x21}, {"HUGE", 5 * K * K * K, 0x21}, {"SMALL", 10, 0x21}});
  config_state.current_sort_direction = 'F';
  sort_file_list_quietly('S');
  EXPECT_EQ(names(), (Names{"SMALL", "MID", "BIG", "HUGE"}));
}

// The column shows two year digits; the sort compares whole years.
TEST_F(SortTest, DatesShowTwoDigitsAndSortByWholeYears) {
  // Month and day work against the years here: Y2003 has the second earliest month and day but
  // must come last going forwards.
  fill({{"Y2001", 1, date(2001, 2, 3)},
        {"Y1999", 1, date(1999, 6, 1)},
        {"Y1994", 1, date(1994, 1, 1)},
        {"Y1993", 1, date(1993, 12, 31)},
        {"Y2003", 1, date(2003, 1, 5)}});
  EXPECT_EQ(std::string(file_list.entries[0].line + 14, 8), "02/03/01");
  EXPECT_EQ(std::string(file_list.entries[1].line + 14, 8), "06/01/99");
  config_state.current_sort_direction = 'F';
  sort_file_list_quietly('F');
  EXPECT_EQ(names(), (Names{"Y1993", "Y1994", "Y1999", "Y2001", "Y2003"}));
  config_state.current_sort_direction = 'B';
  sort_file_list_quietly('F');
  EXPECT_EQ(names(), (Names{"Y2003", "Y2001", "Y1999", "Y1994", "Y1993"}));
}

TEST_F(SortTest, DirectoriesByNameDrivesNeverAndUnknownKeysNothing) {
  fill({{"B", 1, 0x21}, {"A", 2, 0x21}}, 4);
  // Lands at index first_drive, which fill left equal to the count, so the sorts see it as a drive
  // and not as a directory.
  FileEntry& drive = file_list.entries[file_list.count++];
  std::memcpy(drive.line, "A:", 2);
  config_state.current_sort_direction = 'B';
  sort_file_list_quietly('X');
  EXPECT_EQ(names(), (Names{"B", "A", "..", "ZED", "1ST", "ALPHA", "A:"}));
  sort_file_list_quietly('N');
  // Backwards: ".." after the names beginning with a letter or digit.
  EXPECT_EQ(names(), (Names{"B", "A", "ZED", "ALPHA", "1ST", "..", "A:"}));
}

// Against the exchange sort that compares the text of each line from the
// key's column (dates as four-digit years), on random lists with equal keys
// and removed entries: the same order, in both directions.
TEST_F(SortTest, SameOrderAsTheExchangeSortOfTheLineText) {
  // The key runs on to the end of the line, so a tie in one column is decided by the columns after
  // it. For S, 0 and 1023 bytes both show 0K, but their times of 4 and 5 seconds separate them.
  auto text_key = [](char key, const FileEntry& e) -> std::string {
    const std::string line(e.line, kFileLineWidth);
    switch (key) {
      case 'N': return line;
      case 'S': return line.substr(24);
      case 'P': return line.substr(32);
      case 'D': return line.substr(53);
      default: {
        // A removed entry has no date; the dashes sort below every digit, so it comes before all
        // dated files going forwards.
        if (entry_removed(e)) return "--------";
        char ymd[16];
        std::snprintf(ymd, sizeof ymd, "%04u%02u%02u", dos_year(e.dos_date), dos_month(e.dos_date),
                      dos_day(e.dos_date));
        return ymd;
      }
    }
  };
  // The fixed seed gives the same lists on every run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    std::vector<Spec> files;
    std::vector<std::string> storage;
    const int n = 2 + int(random() % 60);
    // Each Spec keeps a pointer into these strings. Without the reserve, a growing vector would
    // move them and leave the earlier pointers dangling.
    storage.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      storage.push_back("F" + std::to_string(i));
      // All stay in K, where right-aligned text sorts like the number. 9999 K starts with a blank
      // and 10000 K with a digit, so the dashes of a removed entry fall between them. The added 0
      // to 2 bytes make near ties: 5000, 5001 and 5002 all show 4K, 9 and 54 seconds, and must
      // keep their order.
      const int64_t sizes[] = {0, 1023, 1024, 5000, 5000, 9999 * 1024, 10000 * 1024, 99999 * 1024};
      files.push_back({storage.back().c_str(), sizes[random() % 8] + int64_t(random() % 3),
                       date(1985 + int(random() % 40), 1 + int(random() % 12), 1 + int(random() % 3))});
    }
    for (char key : {'N', 'F', 'S', 'P', 'D'}) {
      for (char direction : {'F', 'B'}) {
        SCOPED_TRACE(std::string(1, key) + direction + " round " + std::to_string(round));
        // Filled again for each key and direction, so that no sort starts from the result of the
        // one before.
        fill(files);
        // Some entries removed, as the browser leaves them.
        for (int i = 0; i < n; i += 5) {
          FileEntry& e = file_list.entries[i];
          // Entries 0, 10, 20 become deleted and 5, 15, 25 wiped. By name, wiped sorts before
          // deleted ('-' is below 'D'), and both before the F names.
          std::memcpy(e.line, i % 10 ? "<--Wiped--> " : "<-Deleted-> ", 12);
          e.line[12] = e.line[13] = ' ';
          std::memset(e.line + 14, '-', kFileLineWidth - 14);
          e.size = e.prop_seconds = e.des_seconds = 0;
          e.dos_date = 0;
        }
        // Copied before the sort under test reorders the global list.
        std::vector<FileEntry> expected(file_list.entries, file_list.entries + n);
        for (bool exchanged = true; exchanged;) {
          exchanged = false;
          for (int i = 0; i + 1 < n; ++i) {
            const int c = text_key(key, expected[size_t(i)]).compare(text_key(key, expected[size_t(i) + 1]));
            // Strict comparisons keep equal entries in place; exchanging equal ones would also
            // never let the loop end.
            if (direction == 'F' ? c > 0 : c < 0) {
              std::swap(expected[size_t(i)], expected[size_t(i) + 1]);
              exchanged = true;
            }
          }
        }
        config_state.current_sort_direction = direction;
        sort_file_list_quietly(key);
        // The names are unique, so a swapped tie between two files shows up here. Removed entries
        // with the same marker have the same text, so their order among themselves is not checked.
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(entry_text(i), std::string(expected[size_t(i)].line, kFileLineWidth)) << i;
      }
    }
  }
}

// The prompt: T flips the direction and asks again; a letter sorts by it;
// Esc leaves without sorting and the listing stays open.
TEST_F(SortTest, PromptFlipsDirectionSortsAndEscStaysInTheListing) {
  file("WORK/SMALL", 10);
  file("WORK/LARGE", 5000);
  file("WORK/MIDDLE", 2000);
  keys({'d'});
  look();  // 0: the prompt
  keys({'t'});
  look();  // 1: direction B shown
  // The second flip brings the direction back to F before the sort by size.
  keys({'T', 's'});
  look();  // 2: sorted by size forwards, bar back at the top
  keys({'D', 'T', kKeyEsc});
  look();  // 3: still in the listing
  keys({kKeyEsc});
  browse("C:\\WORK");
  EXPECT_TRUE(term.script_empty());
  EXPECT_NE(shot_dump(0).find("► Directory Sort ◄"), std::string::npos) << shot_dump(0);
  EXPECT_NE(shot_dump(0).find("TglDir- Direction toggle is now F "), std::string::npos);
  EXPECT_NE(shot_dump(0).find("Sort using (NFSPD or S)?"), std::string::npos);
  EXPECT_NE(shot_dump(1).find("TglDir- Direction toggle is now B "), std::string::npos);
  EXPECT_EQ(name_at(2, 0), "SMALL");
  EXPECT_EQ(name_at(2, 1), "MIDDLE");
  EXPECT_EQ(name_at(2, 2), "LARGE");
  EXPECT_EQ(bar_name(2), "SMALL");
  EXPECT_EQ(config_state.current_sort_field, 'S');
  EXPECT_EQ(config_state.current_sort_direction, 'B');  // flipped, then Esc: kept, not sorted
  // A backward sort by size would have put LARGE here.
  EXPECT_EQ(name_at(3, 0), "SMALL");
  EXPECT_NE(shot_dump(3).find("Directory of C:\\WORK\\"), std::string::npos);
}

}  // namespace
}  // namespace krf
