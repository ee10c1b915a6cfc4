// The directory listing on the headless screen over a temporary drive C:
// (and the current directory C:\): files with chosen sizes and dates, the
// throughput taken as measured, the file list and drive memory fresh.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/config_file.hpp"
#include "config/operation_state.hpp"
#include "files/directory.hpp"
#include "files/file_list.hpp"
#include "tests/support/krf_fixture.hpp"
#include "ui/services.hpp"

namespace krf {

class BrowserTest : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    set_default_config();
    operation_state.timing_done = 1;
    operation_state.prop_rate = 1000.0f;   // 1000 bytes a second
    operation_state.des_rate = 100.0f;
    ASSERT_TRUE(file_list_reserve());
    file_list_reset();
    directory_reset();
    cancel_flag = 0;
  }

  // A file of `size` bytes, last written at noon on the date.
  void file(const std::string& rel, size_t size = 0, int year = 2020, int month = 6, int day = 15) const {
    std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
    { std::ofstream(host(rel), std::ios::binary) << std::string(size, 'x'); }
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const timespec stamp{std::mktime(&t), 0};
    const timespec times[2] = {stamp, stamp};
    ::utimensat(AT_FDCWD, host(rel).c_str(), times, 0);
  }
  // The key n times, spaced so that the key layer takes each one.
  void repeat(KeyCode key, int n) {
    for (int i = 0; i < n; ++i) {
      term.queue_pause_ticks(1);
      term.queue_key(key);
    }
  }
  void dir(const std::string& rel) const { std::filesystem::create_directories(host(rel)); }

  // browse_directory from the directory with the mask; the directory field
  // as it is afterwards comes back in `where`.
  int browse(const char* start, char mode = 'E', const char* mask = "*.*") {
    std::snprintf(where, sizeof where, "%s", start);
    cancel_flag = 0;
    return browse_directory(mode, mask, where, chosen);
  }

  // The listing's rows in a snapshot: list rows are screen rows 5-19; a row's
  // line starts at column 3, the bar's mark ► sits at column 2.
  static constexpr int kFirstListRow = 5;
  static int bar_row(size_t shot) {
    for (int r = 0; r < 15; ++r)
      if (shot_text(shot, kFirstListRow + r, 2, 1) == "►") return r;
    return -1;
  }
  static std::string name_at(size_t shot, int list_row) {
    std::string s = shot_text(shot, kFirstListRow + list_row, 3, 12);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static std::string bar_name(size_t shot) { return bar_row(shot) < 0 ? "<no bar>" : name_at(shot, bar_row(shot)); }

  std::string entry_text(int i) const { return std::string(file_list.entries[i].line, kFileLineWidth); }

  char where[kBrowseDirField] = {};
  char chosen[kChosenPathField] = {};
};

}  // namespace krf
