/*
 * Runs the help index and the page reader on small byte images built in memory and compares the
 * results with expectations written by hand. The index is an array of location and offset records:
 * a lookup turns a location into a byte offset, and the page reader starts there in the text and
 * returns a list of operations up to the "#" mark, the end of the text or a size bound. Streams
 * come from temporary files that close themselves. The tests that load into the shared help_state
 * reset it first.
 */
#include "help/help_index.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_drive.hpp"

namespace krf {
namespace {

// unique_ptr does not call its deleter on a null pointer, so a failed tmpfile() does not reach
// fclose.
struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// The caller owns the stream and must keep it alive while the raw pointer is in use. Passing
// file_with(x).get() straight into a call works because the temporary lives until the full
// expression ends.
File file_with(const std::vector<uint8_t>& bytes) {
  File f(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  // Besides going back to byte 0, this is the repositioning a stream needs between writing and
  // reading.
  std::rewind(f.get());
  return f;
}

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// s repeated up to n bytes.
std::string repeat(std::string_view s, size_t n) {
  // s must not be empty when n is above 0, or the loop would not end.
  std::string r;
  while (r.size() < n) r += s;
  r.resize(n);
  return r;
}

// Short forms for the expected operations. The three constants carry no bytes, so adding up
// op.bytes.size() over a page counts shown text only.
HelpOp show(std::string s) { return {HelpOpKind::show, std::move(s)}; }
const HelpOp kNl{HelpOpKind::new_line, {}};
const HelpOp kText{HelpOpKind::toggle_text, {}};
const HelpOp kBack{HelpOpKind::toggle_background, {}};

// An empty path, a final backslash and a final colon get no separator. "A:" has to stay as it is,
// because "A:\" would name the root and not the current directory of the drive.
TEST(HelpFilePath, AddsABackslashOnlyWhenNeeded) {
  struct Case {
    const char* help_path;
    const char* want;
  } cases[] = {
      {"", "KRF_HM.INX"},
      {"C:\\KRF", "C:\\KRF\\KRF_HM.INX"},
      {"C:\\KRF\\", "C:\\KRF\\KRF_HM.INX"},
      {"A:", "A:KRF_HM.INX"},
      {"HELP", "HELP\\KRF_HM.INX"},
  };
  for (const Case& c : cases) EXPECT_EQ(help_file_path(c.help_path, kHelpIndexName), c.want) << c.help_path;
  EXPECT_EQ(help_file_path("D:\\DOC", kHelpTextName), "D:\\DOC\\KRF_HM.TXT");
}

TEST(FindHelpPage, TakesTheFirstMatchingRecord) {
  HelpIndex index;
  for (size_t k = 0; k < kHelpIndexRecords; ++k) set_help_record(index, k, kHelpUnusedLocation, kHelpUnusedOffset);
  set_help_record(index, 0, 20, 100);
  set_help_record(index, 1, 45, 200);
  set_help_record(index, 2, 20, 300);  // a second page for 20 is never reached
  set_help_record(index, 99, 7, 900);  // the last record counts

  EXPECT_EQ(find_help_page(index, 20), 100u);
  EXPECT_EQ(find_help_page(index, 45), 200u);
  EXPECT_EQ(find_help_page(index, 7), 900u);
  EXPECT_EQ(find_help_page(index, 46), std::nullopt);
  // Most records still hold this very value, but it is a marker and must not give back their
  // offset.
  EXPECT_EQ(find_help_page(index, kHelpUnusedLocation), std::nullopt);
}

TEST(FindHelpPage, AnUnreadIndexFindsNothingNotEvenLocationZero) {
  HelpIndex zeros;  // what the loader leaves when there is no file
  // With all bytes zero each record reads as location 0 at offset 0, so a plain comparison would
  // match the first one. Location 0 therefore has to be refused as a search key.
  EXPECT_EQ(find_help_page(zeros, 0), std::nullopt);
  EXPECT_EQ(find_help_page(zeros, 1), std::nullopt);
}

TEST(LoadHelpIndex, ReadsAllSixHundredBytes) {
  std::vector<uint8_t> image(kHelpIndexSize + 10);
  // Steps of 7 make neighbouring bytes differ, so a read shifted by a few bytes shows up. The 10
  // surplus bytes must be ignored.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  HelpIndex index;
  load_help_index(index, file_with(image).get());
  EXPECT_TRUE(std::equal(index.bytes.begin(), index.bytes.end(), image.begin()));
}

TEST(LoadHelpIndex, AShortFileLeavesItsIncompleteRecordsUnusable) {
  // 2 whole records and 4 bytes of a third: location 30 with half an offset.
  HelpIndex full;
  set_help_record(full, 0, 10, 0);
  set_help_record(full, 1, 20, 50);
  set_help_record(full, 2, 30, 0x12345678);
  // A record takes 6 bytes, 2 of location and 4 of offset, so 16 bytes are 2 * 6 + 4.
  std::vector<uint8_t> image(full.bytes.begin(), full.bytes.begin() + 16);

  HelpIndex index;
  // The nonzero filler exposes bytes the loader does not clear.
  index.bytes.fill(0xAA);
  load_help_index(index, file_with(image).get());
  // Offset 0 is a valid page start, so a miss has to be nullopt and not 0.
  EXPECT_EQ(find_help_page(index, 10), 0u);
  EXPECT_EQ(find_help_page(index, 20), 50u);
  EXPECT_EQ(find_help_page(index, 30), std::nullopt);
  // Byte 12 begins the third record. The 4 bytes that did arrive must be wiped too, or location 30
  // would be found with a wrong offset.
  for (size_t i = 12; i < kHelpIndexSize; ++i) ASSERT_EQ(index.bytes[i], 0) << i;
}

TEST(LoadHelpIndex, MissingOrUnreadableFilesGiveAnEmptyIndex) {
  HelpIndex index;
  index.bytes.fill(0xAA);
  load_help_index(index, nullptr);
  EXPECT_EQ(index.bytes, HelpIndex{}.bytes);

  reset_help_state();
  // Filled after the reset, which clears the index itself and would otherwise let the check pass
  // without the loader doing anything.
  help_state.index.bytes.fill(0xAA);
  load_help_index("/nonexistent/KRF_HM.INX");
  EXPECT_EQ(help_state.index.bytes, HelpIndex{}.bytes);

  // A directory opens as a stream but every read fails.
  help_state.index.bytes.fill(0xAA);
  load_help_index(std::filesystem::temp_directory_path().c_str());
  EXPECT_EQ(help_state.index.bytes, HelpIndex{}.bytes);
}

TEST(LoadHelpIndex, ReadsAHostFileIntoTheProgramState) {
  HelpIndex built;
  set_help_record(built, 0, 1, 0);
  set_help_record(built, 1, 20050, 1234);
  test::TempDrive dir("krf_help_index");
  dir.write("KRF_HM.INX", built.bytes.data(), built.bytes.size());
  reset_help_state();
  load_help_index(dir.host("KRF_HM.INX").c_str());
  EXPECT_EQ(find_help_page(help_state.index, 20050), 1234u);
  reset_help_state();
  EXPECT_EQ(find_help_page(help_state.index, 20050), std::nullopt);
}

// A text and what reading it from offset must give. ended_by_mark tells a page closed by "#" from
// one that ran into the end of the text.
struct PageCase {
  const char* name;
  std::string file;
  uint32_t offset;
  std::vector<HelpOp> ops;
  bool ended_by_mark;
};

// Literals are split after a hex escape where a hex digit follows, since the escape would swallow
// it. The second page starts at 8: "one" is 3, CR LF 2, "#" 1, CR LF 2. The strings with a NUL
// give their length, because a plain literal would end there.
std::vector<PageCase> page_cases() {
  return {
      {"plain lines, CR skipped", "Line one\r\nLine two\r\n#\r\nnext", 0,
       {show("Line one"), kNl, show("Line two"), kNl}, true},
      {"text colour switch", "a\x1E" "b\x1E" "c#", 0, {show("a"), kText, show("b"), kText, show("c")}, true},
      {"background switch", "\x1F" "hi\x1F#", 0, {kBack, show("hi"), kBack}, true},
      {"hash ends the page mid-line", "before#after#", 0, {show("before")}, true},
      {"second page from its offset", "one\r\n#\r\ntwo\r\n#\r\n", 8, {show("two"), kNl}, true},
      {"no closing hash: end of file", "last page\r\nno mark", 0, {show("last page"), kNl, show("no mark")}, false},
      {"empty page", "#rest", 0, {}, true},
      {"offset at the end", "abc", 3, {}, false},
      {"offset past the end", "abc", 4000, {}, false},
      {"tab, backspace and CP437 bytes are shown", "\t\x08\xDB\x10\x11#", 0, {show("\t\x08\xDB\x10\x11")}, true},
      {"NUL is passed on", std::string("a\0b#", 4), 0, {show(std::string("a\0b", 3))}, true},
  };
}

TEST(ReadHelpPage, FromBytesAndFromAStreamAlike) {
  for (const PageCase& c : page_cases()) {
    const std::vector<uint8_t> bytes = bytes_of(c.file);
    const HelpPage from_bytes = read_help_page(bytes, c.offset);
    EXPECT_EQ(from_bytes.ops, c.ops) << c.name;
    EXPECT_EQ(from_bytes.ended_by_mark, c.ended_by_mark) << c.name;

    File f = file_with(bytes);
    const HelpPage from_stream = read_help_page(f.get(), c.offset);
    EXPECT_EQ(from_stream.ops, c.ops) << c.name << " (stream)";
    EXPECT_EQ(from_stream.ended_by_mark, c.ended_by_mark) << c.name << " (stream)";
  }
}

// A page is read up to kHelpPageMaxBytes; one that goes on is cut there
// and says so.  Every byte counts, line ends and colour switches too.
TEST(ReadHelpPage, APageIsReadOnlyUpToItsBound) {
  // The byte after the bound decides: "#" or the end there means a whole page, anything else a cut
  // one. With a bound of 16384, CR LF pairs give 8192 new lines, and in the colour pattern half
  // the bytes are text, so 8192 are shown.
  constexpr size_t kMax = kHelpPageMaxBytes;
  struct Case {
    const char* name;
    std::string file;
    size_t shown;  // bytes in show operations
    size_t lines;  // new-line operations
    bool ended_by_mark, cut;
  } cases[] = {
      {"the bound, then #", std::string(kMax, 'a') + "#more", kMax, 0, true, false},
      {"the bound, then the end", std::string(kMax, 'a'), kMax, 0, false, false},
      {"one byte more", std::string(kMax + 1, 'a') + "#", kMax, 0, false, true},
      {"no mark at all", std::string(3 * kMax, 'a'), kMax, 0, false, true},
      {"line ends count", repeat("\r\n", kMax + 2), 0, kMax / 2, false, true},
      {"colour switches count", repeat("\x1E\x1F" "ab", kMax + 4), kMax / 2, 0, false, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = bytes_of(c.file);
    File f = file_with(bytes);
    for (const HelpPage& page : {read_help_page(bytes, 0), read_help_page(f.get(), 0)}) {
      size_t shown = 0, lines = 0;
      for (const HelpOp& op : page.ops) {
        shown += op.bytes.size();
        lines += op.kind == HelpOpKind::new_line;
      }
      EXPECT_EQ(shown, c.shown) << c.name;
      EXPECT_EQ(lines, c.lines) << c.name;
      EXPECT_EQ(page.ended_by_mark, c.ended_by_mark) << c.name;
      EXPECT_EQ(page.cut, c.cut) << c.name;
    }
  }
  EXPECT_NE(help_page_cut_text().find("longer than 16384 bytes"), std::string::npos);
}

// A gigabyte of text without page-end marks (a sparse file: no disk) is
// read no further than the bound.
TEST(ReadHelpPage, AHugeTextWithoutMarksIsNotReadWhole) {
  File f(std::tmpfile());
  // Extending the empty file yields zero bytes. NUL counts as shown text, so the page is one
  // unbroken show operation.
  ASSERT_EQ(::ftruncate(::fileno(f.get()), off_t(1) << 30), 0);
  const HelpPage page = read_help_page(f.get(), 4096);
  EXPECT_TRUE(page.cut);
  ASSERT_EQ(page.ops.size(), 1u);
  EXPECT_EQ(page.ops[0].bytes.size(), kHelpPageMaxBytes);
  // One byte past the bound may be consumed to see whether the page goes on: 4096 + 16384 + 1 =
  // 20481. ftell leaves out what stdio has buffered ahead.
  EXPECT_LE(std::ftell(f.get()), long(4096 + kHelpPageMaxBytes + 1));
}

TEST(ReadHelpPage, LookupThenReadFindsTheRightPageOfADuplicatedLocation) {
  const std::string text = "first\r\n#\r\nsecond\r\n#\r\n";
  HelpIndex index;
  for (size_t k = 0; k < kHelpIndexRecords; ++k) set_help_record(index, k, kHelpUnusedLocation, kHelpUnusedOffset);
  set_help_record(index, 0, 45, 0);
  // "first" CR LF "#" CR LF is 10 bytes, so this is the start of the second page.
  set_help_record(index, 1, 45, 10);
  const auto offset = find_help_page(index, 45);
  ASSERT_TRUE(offset);
  EXPECT_EQ(read_help_page(bytes_of(text), *offset).ops, (std::vector<HelpOp>{show("first"), kNl}));
}

// The four leading line feeds put the message on the fifth row. An empty path keeps the label with
// nothing after it.
TEST(HelpMessages, NameBothFilesAndTheDirectory) {
  EXPECT_EQ(help_not_found_text("C:\\KRF"),
            "\n\n\n\n   No help available for this help/manual location."
            "\n   Please ensure KRF_HM.TXT and KRF_HM.INX are in default directory."
            "\n\n   Installed path: C:\\KRF");
  EXPECT_EQ(help_open_error_text(""),
            "\n\n\n\n   Error opening KRF_HM.TXT!  Both KRF_HM.TXT AND KRF_HM.INX must"
            "\n   be available in the installed path before it can be accessed!"
            "\n\n   Installed path: ");
}

}  // namespace
}  // namespace krf
