#include "stats/file_stats.hpp"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/io_faults.hpp"
#include "platform/term_cp437.hpp"
#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

class StatsScreen : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    set_default_config();
  }
  void TearDown() override {
    io_fault_disarm();
    KrfScreenTest::TearDown();
  }
  // The statistics of C:\<name>, as the dispatch loop calls them.
  void run(const char* name) {
    std::strcpy(statistics_dir, "C:\\");
    std::strcpy(statistics_name, name);
    before = cells();
    show_file_statistics();
    EXPECT_TRUE(term.script_empty());
    EXPECT_EQ(cells(), before);  // the screen under the window is back
    EXPECT_EQ(ui_state.help.count, 0);
  }
  static std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  }
  // Interior row r of snapshot n (screen row r + 1), without the blanks at its end.
  static std::string line(size_t n, int r) {
    std::string t = shot_text(n, r + 1, 1, 78);
    return t.erase(t.find_last_not_of(' ') + 1);
  }
  static std::string u8(const std::string& cp437) { return cp437_to_utf8(cp437); }
  // A table row as shown: label and sixteen cells.
  static std::string table_row(const char* label, const std::string& cells) { return "   " + std::string(label) + cells; }

  std::vector<uint16_t> before;
};

constexpr uint8_t kWindowText = 0x1E;  // yellow on blue
constexpr uint8_t kHighlight = 0x4E;   // yellow on red

TEST_F(StatsScreen, AThousandLettersA) {
  write_file("a.txt", std::string(1000, 'A'));
  look();
  keys({kKeyEnter});
  look();
  keys({kKeyEnter});
  run("A.TXT");
  ASSERT_EQ(shots().size(), 2u);

  // The table and its figures.
  EXPECT_NE(shot_row(0, 0).find(u8("\x10 Distribution by ASCII Order - Scale x1 \x11")), std::string::npos)
      << shot_row(0, 0);
  EXPECT_EQ(line(0, 0), "  Reading the file ...  Calculating file statistics ...  Adjusting scale ...");
  EXPECT_EQ(line(0, 1), "");
  EXPECT_EQ(line(0, 2), "        0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F");
  EXPECT_EQ(shot_attr(0, 3, 3), kWindowText);
  EXPECT_EQ(shot_attr(0, 3, 4), kHighlight);
  EXPECT_EQ(shot_attr(0, 3, 69), kHighlight);
  EXPECT_EQ(line(0, 3), table_row("00", repeat("   0", 16)));
  EXPECT_EQ(line(0, 7), table_row("40", "   0" "1000" + repeat("   0", 14)));
  EXPECT_EQ(shot_attr(0, 8, 4), kHighlight);
  EXPECT_EQ(shot_attr(0, 8, 5), kHighlight);
  EXPECT_EQ(shot_attr(0, 8, 6), kWindowText);
  EXPECT_EQ(line(0, 18), table_row("F0", repeat("   0", 16)));
  EXPECT_EQ(line(0, 19), "   1000 characters in:  C:\\A.TXT");
  EXPECT_EQ(shot_text(0, 21, 1, 71), "   File mode = 65  (41 hex)     File median = 0     File mean = 65     ");
  EXPECT_EQ(line(0, 21), "   File std dev = 87     File range = 1001  [ min = 0   max = 1000 ]");
  EXPECT_EQ(line(0, 22),
            u8(" \xD4" + repeat("\xCD", 17) + " Press any key to display the histogram " + repeat("\xCD", 17) + "\xBE"));
  EXPECT_EQ(shots()[0].help.count, 3);
  EXPECT_EQ(shots()[0].help.locations[0], 300);
  EXPECT_EQ(shots()[0].help.locations[1], 301);
  EXPECT_EQ(shots()[0].help.locations[2], 302);

  // The histogram: 1000 / 21 = 47 marks in the block of 64 to 79, the bar
  // starting in column 25 of the inside.
  EXPECT_NE(shot_row(1, 0).find(u8("\x10 Scaled Picture of Data in 16 Character Blocks - Scale x21 \x11")),
            std::string::npos)
      << shot_row(1, 0);
  EXPECT_EQ(line(1, 0), "");  // the table is gone
  EXPECT_EQ(line(1, 1), u8("\xD5" + repeat("\xCD", 30) + " Histogram " + repeat("\xCD", 34) + "\xB8"));
  EXPECT_EQ(line(1, 3), "  ASCII Value   #Occured         10        20        30        40       50");
  EXPECT_EQ(line(1, 4), u8("  " + repeat("\xCD", 11) + "   " + repeat("\xCD", 8) +
                           "     .    .    .    .    .    .    .    .    .   ."));
  EXPECT_EQ(line(1, 5), u8("     0 to  15 =       0 \x10"));
  EXPECT_EQ(line(1, 9), u8("    64 to  79 =    1000 \x10" + repeat("\xB2", 47)));
  EXPECT_EQ(shot_text(1, 10, 26, 1), u8("\xB2"));
  EXPECT_EQ(line(1, 20), u8("   240 to 255 =       0 \x10"));
  EXPECT_EQ(line(1, 21), "");
  EXPECT_EQ(line(1, 22),
            u8(" \xD4" + repeat("\xCD", 23) + " Press any key to continue " + repeat("\xCD", 23) + "\xBE"));
  EXPECT_EQ(shots()[1].help.count, 1);
  EXPECT_EQ(shots()[1].help.locations[0], 310);
}

TEST_F(StatsScreen, ATieShowsTheLowerValueAndBarsAlternateShades) {
  write_file("tie.bin", "QQQQQCCCCC");
  look();
  keys({kKeyEnter});
  look();
  keys({kKeyEnter});
  run("TIE.BIN");
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_EQ(shot_text(0, 21, 1, 27), "   File mode = 67  (43 hex)");
  EXPECT_EQ(line(1, 9), u8("    64 to  79 =       5 \x10\xB2\xB2\xB2\xB2\xB2"));
  EXPECT_EQ(line(1, 10), u8("    80 to  95 =       5 \x10\xB0\xB0\xB0\xB0\xB0"));
}

// A length that is a whole number of read blocks (and of 2048) ends with a
// read of nothing and is analysed normally; Esc at the prompt ends without
// the histogram.
TEST_F(StatsScreen, WholeBlocksAndEscAtThePrompt) {
  std::string bytes(2 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i);
  write_file("blocks.bin", bytes);
  look();
  keys({kKeyEsc});
  run("BLOCKS.BIN");
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_NE(shot_row(0, 0).find("Distribution by ASCII Order - Scale x10 "), std::string::npos);
  EXPECT_EQ(line(0, 3), table_row("00", repeat(" 819", 16)));
  EXPECT_EQ(line(0, 19), "   2097152 characters in:  C:\\BLOCKS.BIN");
  EXPECT_EQ(line(0, 20), "   File mode = 0  (00 hex)     File median = 8192     File mean = 127");
  EXPECT_EQ(line(0, 21), "   File std dev = 8065     File range = 1  [ min = 8192   max = 8192 ]");
}

TEST_F(StatsScreen, AHalfFollowsTheMedianSum) {
  std::string bytes;
  for (int v = 0; v < 256; ++v) bytes += std::string(v < 128 ? 3 : 4, char(v));
  write_file("half.bin", bytes);
  look();
  keys({kKeyEsc});
  run("HALF.BIN");
  EXPECT_EQ(line(0, 20), "   File mode = 128  (80 hex)     File median = 3     File mean = 136 1/2");
}

// Sums and counts are 64-bit: 20,000,000 bytes of FFh have the mean 255.
// Figures too wide for their line give up blanks between them.
TEST_F(StatsScreen, TwentyMillionBytesOfFF) {
  write_file("ff.bin", std::string(20'000'000, '\xFF'));
  look();
  keys({kKeyEnter});
  look();
  keys({kKeyEnter});
  run("FF.BIN");
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_NE(shot_row(0, 0).find("Distribution by ASCII Order - Scale x100000 "), std::string::npos);
  EXPECT_EQ(line(0, 0), "  Reading the file ...  Calculating file statistics ...  Adjusting scale ...");
  EXPECT_EQ(line(0, 18), table_row("F0", repeat("   0", 15) + " 200"));
  EXPECT_EQ(line(0, 20), "   File mode = 255  (FF hex)     File median = 0     File mean = 255");
  EXPECT_EQ(line(0, 21), "   File std dev = 1249984  File range = 20000001  [ min = 0  max = 20000000 ]");
  EXPECT_NE(shot_row(1, 0).find("Scale x400001 "), std::string::npos);
  EXPECT_EQ(line(1, 20), u8("   240 to 255 = 20000000 \x10" + repeat("\xB0", 49)));
}

TEST_F(StatsScreen, AnEmptyFile) {
  write_file("empty.txt", "");
  look();
  keys({kKeyEnter});
  const int bells = term.bells();
  run("EMPTY.TXT");
  EXPECT_EQ(term.bells() - bells, 1);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(line(0, 0), "  Reading the file ...");
  EXPECT_EQ(line(0, 3), " Error reading C:\\EMPTY.TXT (zero length?)");
  EXPECT_EQ(line(0, 5), " Press any key to continue.");
  for (int r : {1, 2, 4, 6, 7, 8, 20, 22}) EXPECT_EQ(line(0, r), "") << r;  // no table, no figures
}

TEST_F(StatsScreen, FilesThatCannotBeRead) {
  // A directory and a FIFO do not open (and the FIFO never blocks).
  std::filesystem::create_directory(host("SUB"));
  ASSERT_EQ(::mkfifo(host("PIPE").c_str(), 0600), 0);
  for (const char* name : {"SUB", "PIPE", "GONE.TXT"}) {
    SCOPED_TRACE(name);
    shots().clear();
    look();
    keys({kKeyEnter});
    const int bells = term.bells();
    run(name);
    EXPECT_EQ(term.bells() - bells, 1);
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_EQ(line(0, 0), "");
    EXPECT_EQ(line(0, 2), " Unable to open file C:\\" + std::string(name));
    EXPECT_EQ(line(0, 4), " Press any key to continue.");
  }

  // A read that fails after the first block.
  write_file("big.bin", std::string(3 << 20, 'x'));
  io_fault_arm(IoFault::read, 2, EIO);
  shots().clear();
  look();
  keys({kKeyEnter});
  run("BIG.BIN");
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(line(0, 3), " Error reading C:\\BIG.BIN (zero length?)");
}

// The lines under the table fit the window's 78 columns with one to spare
// whatever the figures: as they always were while they fit; a line too wide
// gives up blanks (all of a kind at once, so its figures keep one look),
// then the word "File", and the path keeps its end.  The figures of files
// up to petabytes are never cut.
TEST(FigureLines, EveryLineFitsAndLinesThatFitKeepTheirLayout) {
  const uint64_t gib = uint64_t(1) << 30, tib = uint64_t(1) << 40, pib = uint64_t(1) << 50;
  const std::string long_path = "C:\\" + std::string(56, 'D') + "\\ABCDEFGH.XYZ";  // 72 characters
  struct Case {
    const char* what;
    uint64_t count;  // of the one byte value 'A' ...
    uint64_t rest;   // ... and of every other value
    std::string path;
    bool whole;                        // every figure shown whole
    std::array<std::string, 3> lines;  // "" where only the fit is checked
  } cases[] = {
      {"a thousand bytes", 1000, 0, "C:\\A.TXT", true,
       {"   1000 characters in:  C:\\A.TXT",
        "   File mode = 65  (41 hex)     File median = 0     File mean = 65     ",
        "   File std dev = 87     File range = 1001  [ min = 0   max = 1000 ]"}},
      {"a gigabyte of one value", gib, 0, "C:\\BIG.BIN", true,
       {"   1073741824 characters in:  C:\\BIG.BIN",
        "   File mode = 65  (41 hex)     File median = 0     File mean = 65     ",
        "   File std dev=67108859 File range=1073741825 [ min=0 max=1073741824 ]"}},
      {"a terabyte of one value", tib, 0, "C:\\BIG.BIN", true,
       {"", "", "  File std dev=68719476731 File range=1099511627777 [min=0 max=1099511627776]"}},
      {"a petabyte of one value", pib, 0, "C:\\BIG.BIN", true,
       {"", "", " std dev=70368744177659 range=1125899906842625 [min=0 max=1125899906842624]"}},
      {"a long path", gib, 0, long_path, true, {"", "", ""}},
      {"every count enormous", tib, tib - 1, long_path, true, {"", "", ""}},
      {"counts near the top of 64 bits", uint64_t(1) << 55, (uint64_t(1) << 55) - 3, long_path, false,
       {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteCounts counts;
    for (int v = 0; v < 256; ++v) counts.counts[v] = v == 'A' ? c.count : c.rest;
    counts.total = c.count + 255 * c.rest;
    counts.byte_sum = uint64_t('A') * counts.total;
    const StatsFigures f = compute_figures(counts);
    const std::array<std::string, 3> lines = figure_lines(counts, f, c.path.c_str());
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_LE(lines[i].size(), kFigureLineFits) << lines[i];
      if (!c.lines[i].empty()) {
        EXPECT_EQ(lines[i], c.lines[i]);
      }
    }
    const std::string tail = c.path.substr(c.path.size() - std::min<size_t>(12, c.path.size()));
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
    if (!c.whole) continue;
    const auto has = [](const std::string& line, uint64_t v) {
      const std::string n = std::to_string(v);
      for (size_t at = line.find(n); at != std::string::npos; at = line.find(n, at + 1)) {
        const bool left = at == 0 || !std::isdigit(static_cast<unsigned char>(line[at - 1]));
        const bool right = at + n.size() == line.size() || !std::isdigit(static_cast<unsigned char>(line[at + n.size()]));
        if (left && right) return true;
      }
      return false;
    };
    EXPECT_TRUE(has(lines[0], counts.total)) << lines[0];
    for (uint64_t v : {f.median, f.mean}) EXPECT_TRUE(has(lines[1], v)) << lines[1];
    for (uint64_t v : {f.std_dev, f.range, f.min, f.max}) EXPECT_TRUE(has(lines[2], v)) << lines[2];
  }
}

// The histogram's rows: the bars of every row start in one column, the
// longest stays under 50 marks, and no row runs past the window -- with
// block sums of any width.
TEST(HistogramRows, BarsStartInOneColumnAndEveryRowFits) {
  struct Case {
    uint64_t bmax;
    uint64_t scale;  // 0: only its bound is checked
  } cases[] = {{1000, 21}, {20000000, 400001}, {uint64_t(1) << 30, 21474837}, {uint64_t(1) << 40, 0},
               {uint64_t(1) << 50, 0}, {~uint64_t(0), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bmax);
    uint64_t sums[16];
    for (int k = 0; k < 16; ++k) sums[k] = k == 4 ? c.bmax : c.bmax / 3 * (k % 3);
    uint64_t scale = 0;
    const std::array<std::string, 16> rows = histogram_rows(sums, scale);
    if (c.scale) {
      EXPECT_EQ(scale, c.scale);
    }
    EXPECT_LT(c.bmax / scale, 50u);
    const size_t bar = rows[0].find('\x10') + 1;
    for (int k = 0; k < 16; ++k) {
      EXPECT_LE(rows[size_t(k)].size(), kFigureLineFits) << rows[size_t(k)];
      EXPECT_EQ(rows[size_t(k)].find('\x10') + 1, bar) << rows[size_t(k)];
      EXPECT_EQ(rows[size_t(k)].size() - bar, sums[k] / scale) << k;
    }
    if (c.bmax < 10000000) {
      EXPECT_EQ(bar, 25u);  // where the screen has always put it
    }
  }
}

}  // namespace
}  // namespace krf
