#include "files/wipe.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "common/io_faults.hpp"
#include "config/config_record.hpp"
#include "files/wipe_tuning.hpp"
#include "tests/filerun/wipe_faults.hpp"
#include "platform/dos_names.hpp"
#include "tests/engine/engine_fixture.hpp"

namespace krf {
namespace {

const std::string kTitle = "► Wipe File ◄";
const std::string kNotThere = " File does not exist or is read only.";
const std::string kFailed = " Error occured!  Operation not successfuly completed!";

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What the file held after each pattern, read back through the descriptor
// the wipe writes with once the pattern has been forced to the disk.
struct Seen {
  int pass;
  unsigned char byte;
  off_t size;
  bool all_the_byte;
};
std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}
void spy(int fd, int pass, unsigned char byte) {
  struct stat st{};
  ::fstat(fd, &st);
  std::string data(size_t(st.st_size), '\0');
  const bool read_all = ::pread(fd, data.data(), data.size(), 0) == ssize_t(data.size());
  seen().push_back({pass, byte, st.st_size, read_all && data.find_first_not_of(char(byte)) == std::string::npos});
}

class WipeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    wipe_tuning = WipeTuning{};
    seen().clear();
  }
  void TearDown() override {
    io_fault_disarm();
    wipe_tuning = WipeTuning{};
    EngineTest::TearDown();
  }

  // The interior rows of the wipe window (screen rows 4-20) in its last
  // frame, blanks trimmed from the right, empty rows at the end dropped.
  std::vector<std::string> window_lines() const {
    std::vector<std::string> rows;
    const long n = screen.last_with(kTitle);
    if (n < 0) return {"<never shown>"};
    for (int r = 4; r <= 20; ++r) rows.push_back(rtrim(screen.text(size_t(n), r, 1, 78)));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  bool window_shows(const std::string& text) const {
    for (const std::string& row : window_lines())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
};

// The window's lines for one pass: the length in K rounded up, the three
// patterns in order, the deletion; the file is gone afterwards.
TEST_F(WipeTest, OnePassShowsTheLengthInKAndDeletes) {
  struct Case {
    size_t size;
    const char* k;
  } cases[] = {{0, "0K"}, {1, "1K"}, {1024, "1K"}, {1025, "2K"}, {3 * 1024 * 1024 + 5, "3073K"}};
  operation_state.wipe_passes = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    screen.forget();
    put("DATA.BIN", pattern(c.size));
    EXPECT_EQ(wipe_file("C:\\DATA.BIN"), 1);
    EXPECT_FALSE(std::filesystem::exists(host("DATA.BIN")));
    const std::string length = "  Length: " + std::string(c.k) + "  Pattern: ";
    const std::vector<std::string> expected = {
        "",
        " Wiping: C:\\DATA.BIN",
        "",
        " On pass 1 of 1" + length + "10101010 (shows bit pattern)",
        " On pass 1 of 1" + length + "01010101 (shows bit pattern)",
        " On pass 1 of 1" + length + "Formatted disk pattern",
        "",
        " Deleting C:\\DATA.BIN",
    };
    EXPECT_EQ(window_lines(), expected);
  }
}

TEST_F(WipeTest, WindowFrameColoursAndTheScreenGivenBack) {
  fill_background();
  const std::vector<uint16_t> before = cells();
  const uint16_t help[] = {77};
  help_context_set(1, help);
  put("A.TXT", "abc");
  ASSERT_EQ(wipe_file("C:\\A.TXT"), 1);
  const size_t n = size_t(screen.last_with(kTitle));
  EXPECT_EQ(screen.text(n, 3, 0, 1), "╔");
  EXPECT_EQ(screen.text(n, 3, 34, 13), "► Wipe File ◄");
  EXPECT_EQ(screen.text(n, 3, 79, 1), "╗");
  EXPECT_EQ(screen.text(n, 21, 0, 1), "╚");
  EXPECT_EQ(screen.text(n, 21, 79, 1), "╝");
  const uint16_t frame_cell = screen.frames()[n][3 * kScreenColumns];
  const uint16_t text_cell = screen.frames()[n][5 * kScreenColumns + 2];  // the W of "Wiping"
  EXPECT_EQ(frame_cell >> 8, make_attr(config.secondary_background, config.border_text_color));
  EXPECT_EQ(text_cell >> 8, make_attr(config.secondary_background, config.main_text_color));
  EXPECT_EQ(cells(), before);
  EXPECT_EQ(ui_state.help.count, 1);
  EXPECT_EQ(ui_state.help.locations[0], 77);
}

// Every pass writes each pattern over the whole file, in order, and it is on
// the disk before the next begins; the length never changes.  No passes:
// only deleted.
TEST_F(WipeTest, EachPatternCoversTheWholeFileInOrder) {
  wipe_tuning.after_pattern = &spy;
  for (int passes : {0, 1, 3}) {
    SCOPED_TRACE(passes);
    seen().clear();
    operation_state.wipe_passes = uint8_t(passes);
    const size_t size = 2 * 1024 * 1024 + 777;  // more than one block of writes
    put("SECRET.DOC", pattern(size));
    EXPECT_EQ(wipe_file("C:\\SECRET.DOC"), 1);
    EXPECT_FALSE(std::filesystem::exists(host("SECRET.DOC")));
    ASSERT_EQ(seen().size(), size_t(3 * passes));
    for (size_t i = 0; i < seen().size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen()[i].pass, int(i / 3) + 1);
      const unsigned char order[] = {0xAA, 0x55, 0xF6};
      EXPECT_EQ(seen()[i].byte, order[i % 3]);
      EXPECT_EQ(seen()[i].size, off_t(size));
      EXPECT_TRUE(seen()[i].all_the_byte);
    }
  }
}

TEST_F(WipeTest, EmptyFileStillShowsEveryPatternOfEveryPass) {
  operation_state.wipe_passes = 2;
  put("EMPTY.TXT", "");
  EXPECT_EQ(wipe_file("C:\\EMPTY.TXT"), 1);
  EXPECT_FALSE(std::filesystem::exists(host("EMPTY.TXT")));
  // The window has scrolled; the last pass's lines and the deletion stay.
  const std::vector<std::string> lines = window_lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[lines.size() - 5], " On pass 2 of 2  Length: 0K  Pattern: 10101010 (shows bit pattern)");
  EXPECT_EQ(lines[lines.size() - 3], " On pass 2 of 2  Length: 0K  Pattern: Formatted disk pattern");
  EXPECT_EQ(lines.back(), " Deleting C:\\EMPTY.TXT");
}

// Nothing that is not a plain writable file is touched: a missing file, a
// read-only one, a link (whose target must survive), a directory, a FIFO
// (never opened, so nothing blocks).
TEST_F(WipeTest, RefusedFilesAreReportedAndLeftAlone) {
  put("TARGET.TXT", "keep me");
  put("RO.TXT", "read only");
  ::chmod(host("RO.TXT").c_str(), 0444);
  ASSERT_EQ(::symlink("TARGET.TXT", host("LINK.TXT").c_str()), 0);
  std::filesystem::create_directory(host("SUB"));
  ASSERT_EQ(::mkfifo(host("PIPE").c_str(), 0666), 0);
  wipe_tuning.after_pattern = &spy;
  for (const char* path : {"C:\\MISSING.TXT", "C:\\RO.TXT", "C:\\LINK.TXT", "C:\\SUB", "C:\\PIPE"}) {
    SCOPED_TRACE(path);
    screen.forget();
    EXPECT_EQ(wipe_file(path), 0);
    const std::vector<std::string> expected = {"", kNotThere, std::string(" Unable to work with ") + path};
    EXPECT_EQ(window_lines(), expected);
  }
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(slurp("TARGET.TXT"), "keep me");
  EXPECT_EQ(slurp("RO.TXT"), "read only");
  EXPECT_TRUE(std::filesystem::is_symlink(host("LINK.TXT")));
  EXPECT_TRUE(std::filesystem::is_directory(host("SUB")));
  EXPECT_TRUE(std::filesystem::is_fifo(host("PIPE")));
}

// A file whose data is also under another name is never overwritten, by
// hand or after a run (the other name would hold the patterns); nor is a
// source that changed after its run read it.  Each refusal says why.
TEST_F(WipeTest, SharedOrChangedDataIsNeverOverwritten) {
  const std::string outside = std::filesystem::temp_directory_path() / ("krf_wipe_link_" + std::to_string(::getpid()));
  wipe_tuning.after_pattern = &spy;
  struct Case {
    const char* what;
    std::function<void()> make;  // makes the file "quarterly a.xls", then what the case needs
    const char* says;
  } cases[] = {
      {"second name beside it", [&] { ASSERT_EQ(0, ::link(host("quarterly a.xls").c_str(), host("COPY.XLS").c_str())); },
       " This file's data is also under another name (a hard link)."},
      {"second name outside every drive", [&] { ASSERT_EQ(0, ::link(host("quarterly a.xls").c_str(), outside.c_str())); },
       " This file's data is also under another name (a hard link)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("quarterly a.xls", "the quarter's figures");
    c.make();
    screen.forget();
    const std::string alias = dos_alias("quarterly a.xls");
    EXPECT_EQ(wipe_file(("C:\\" + alias).c_str()), 0);
    EXPECT_TRUE(window_shows(c.says));
    EXPECT_TRUE(window_shows(" Unable to work with C:\\" + alias));
    EXPECT_EQ(slurp("quarterly a.xls"), "the quarter's figures");
    std::filesystem::remove(host("COPY.XLS"));
    std::filesystem::remove(outside);
  }
  EXPECT_TRUE(seen().empty());

  // After a run: encrypted, then the source is wiped only while it is as the
  // run read it, and never while it has a second name.
  put("report.doc", pattern(5000));
  std::strcpy(operation_state.encrypt_source_name, "REPORT.DOC");
  ASSERT_EQ(dos_choose("C:\\REPORT.DOC", operation_state.encrypt_source), DosErr::ok);
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  put("report.doc", pattern(5000, 2));  // rewritten since
  screen.forget();
  EXPECT_EQ(wipe_run_source(ran), 0);
  EXPECT_TRUE(window_shows(" The file changed after it was read: it is left as it is."));
  EXPECT_EQ(slurp("report.doc"), pattern(5000, 2));

  ASSERT_EQ(dos_choose("C:\\REPORT.DOC", operation_state.encrypt_source), DosErr::ok);
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~01"), 1);
  ASSERT_EQ(::link(host("report.doc").c_str(), outside.c_str()), 0);
  screen.forget();
  EXPECT_EQ(wipe_run_source(ran), 0);
  EXPECT_TRUE(window_shows(" This file's data is also under another name (a hard link)."));
  EXPECT_EQ(slurp("report.doc"), pattern(5000, 2));
  std::filesystem::remove(outside);
  EXPECT_TRUE(seen().empty());

  // Unshared and unchanged: wiped.
  ASSERT_EQ(dos_choose("C:\\REPORT.DOC", operation_state.encrypt_source), DosErr::ok);
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~02"), 1);
  EXPECT_EQ(wipe_run_source(ran), 1);
  EXPECT_FALSE(std::filesystem::exists(host("report.doc")));
}

// A write or flush that fails is reported; the passes still run to the end
// (overwriting all they can), and the file is kept at its length so the
// user sees it is still there.
TEST_F(WipeTest, FailedWriteOrFlushIsReportedAndTheFileKept) {
  operation_state.wipe_passes = 1;
  wipe_tuning.after_pattern = &spy;
  for (const test::WipeFault& c : test::kWipeFaults) {
    SCOPED_TRACE(c.nth);
    seen().clear();
    screen.forget();
    put("PLAIN.TXT", pattern(5000));
    io_fault_arm(c.op, c.nth, c.error);
    EXPECT_EQ(wipe_file("C:\\PLAIN.TXT"), 0);
    io_fault_disarm();
    EXPECT_EQ(seen().size(), 3u);
    ASSERT_TRUE(std::filesystem::exists(host("PLAIN.TXT")));
    EXPECT_TRUE(slurp("PLAIN.TXT") == std::string(5000, c.last_written));
    EXPECT_EQ(window_lines().back(), kFailed);
    EXPECT_FALSE(window_shows("Deleting"));
  }
}

}  // namespace
}  // namespace krf
