// The directory listing's work: reading a directory of 10,000 files into the
// file list (the first 975 listed, then the "Directory Too Big" box, answered
// at once), and sorting 975 entries by each key, beside the exchange sort of
// the line text that the listing's order is defined by.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/config_file.hpp"
#include "files/directory.hpp"
#include "files/file_list.hpp"
#include "files/sort.hpp"
#include "platform/dos_drives.hpp"
#include "platform/term_headless.hpp"
#include "ui/key_input.hpp"
#include "ui/look.hpp"

namespace {

constexpr int kFiles = 10000;

// Held by a static object, so the tree goes when the program exits normally; std::abort would skip
// it. The error_code form of remove_all keeps a failed removal from throwing out of the
// destructor.
struct TreeRemover {
  std::string root;
  ~TreeRemover() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
};

const std::string& big_tree() {
  static TreeRemover tree{[] {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/krf_files_bench_XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    std::string r = tmpl;
    for (int i = 0; i < kFiles; ++i) {
      // Opening with O_CREAT and closing at once leaves an empty file, since only the directory
      // entries matter here.
      const int fd = ::open((r + "/F" + std::to_string(i) + ".DAT").c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) ::close(fd);
    }
    return r;
  }()};
  return tree.root;
}

// The terminal layer is given the backend's address, so the backend is static and outlives every
// benchmark; it is installed on the first call only.
krf::HeadlessBackend& screen() {
  static krf::HeadlessBackend backend;
  static bool installed = [] {
    krf::term_set_backend(&backend);
    krf::ui_look.sound = 'N';
    return true;
  }();
  (void)installed;
  return backend;
}

void BM_ReadDirectory10000(benchmark::State& state) {
  krf::dos_reset("C=" + big_tree(), big_tree());
  krf::HeadlessBackend& term = screen();
  if (!krf::file_list_reserve()) std::abort();
  for (auto _ : state) {
    // One key is queued for each read, because the box comes up in every iteration and needs its
    // own answer.
    term.queue_key(krf::kKeyEnter);  // answers the "Directory Too Big" box
    krf::read_directory("C:", "\\", "*", ".*");
    benchmark::DoNotOptimize(krf::file_list.count);
  }
  state.counters["files_listed"] = krf::file_list.first_directory;
}
BENCHMARK(BM_ReadDirectory10000)->Unit(benchmark::kMillisecond);

// 975 files: names in random order, a few sizes and dates repeated.
const std::vector<krf::FileEntry>& sample_list() {
  static const std::vector<krf::FileEntry> entries = [] {
    std::vector<krf::FileEntry> v(krf::kFileListMaxFiles);
    std::mt19937 random(1);
    for (size_t i = 0; i < v.size(); ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%07u.DAT", unsigned(random() % 10000000));
      // At most 50 * 3 = 150 different sizes arise, so 975 entries are certain to contain ties.
      const int64_t size = int64_t(random() % 50) * 4096 + int64_t(random() % 3);
      // Packed DOS date: years since 1980 from bit 9, month from bit 5, day below. The years run
      // from 1990 to 2029, and days stop at 28 so that every month is valid.
      const uint16_t date = uint16_t((10 + random() % 40) << 9 | (1 + random() % 12) << 5 | (1 + random() % 28));
      krf::make_file_line(v[i], name, date, size);
      // A size of 4096 gives 8 seconds here and 44 on the next line.
      v[i].prop_seconds = int32_t(size / 1000 + 4);
      v[i].des_seconds = int32_t(size / 100 + 4);
      char text[40];
      std::snprintf(text, sizeof text, "%11ld seconds", long(v[i].prop_seconds));
      // Exactly 11 + 8 = 19 characters are copied, without the terminating zero, so the line's
      // text after them stays. Padding on the left with spaces makes text order agree with numeric
      // order, as a space sorts before any digit.
      std::memcpy(v[i].line + 32, text, 19);
      std::snprintf(text, sizeof text, "%13ld seconds", long(v[i].des_seconds));
      std::memcpy(v[i].line + 53, text, 21);
    }
    return v;
  }();
  return entries;
}

// Sorting works in place, so each iteration must reload the unsorted entries or it would time an
// already sorted list. The caller must have reserved the file list first. All three marks are set
// to the end because the sample holds files only.
void load_sample() {
  const auto& v = sample_list();
  std::copy(v.begin(), v.end(), krf::file_list.entries);
  krf::file_list.count = krf::file_list.first_directory = krf::file_list.first_drive = int16_t(v.size());
}

// The benchmark arguments 0 to 4 index this string, so the DenseRange calls must match its length.
constexpr char kKeys[] = "NFSPD";

void BM_Sort975(benchmark::State& state) {
  if (!krf::file_list_reserve()) std::abort();
  const char key = kKeys[state.range(0)];
  krf::config_state.current_sort_direction = 'F';
  for (auto _ : state) {
    load_sample();
    krf::sort_file_list_quietly(key);
    benchmark::DoNotOptimize(krf::file_list.entries[0].line[0]);
  }
  state.SetLabel(std::string(1, key));
}
BENCHMARK(BM_Sort975)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The exchange sort over the line text from the key's column, repeated until
// a pass exchanges nothing: the order the listing is defined by.
void BM_ExchangeSort975(benchmark::State& state) {
  if (!krf::file_list_reserve()) std::abort();
  const char key = kKeys[state.range(0)];
  // Column where the compared text starts; F does not use it, as it builds its own key below.
  const int column = key == 'S' ? 24 : key == 'P' ? 32 : key == 'D' ? 53 : 0;
  for (auto _ : state) {
    load_sample();
    krf::FileEntry* e = krf::file_list.entries;
    const int n = krf::file_list.first_directory;
    // Ends after a pass without exchanges, so a sorted list costs one pass. Only a strictly
    // greater entry moves, which keeps equal ones in their order and guarantees an end.
    for (bool exchanged = true; exchanged;) {
      exchanged = false;
      for (int i = 0; i + 1 < n; ++i) {
        int c;
        if (key == 'F') {
          // Puts columns 20 and 21 first, then 14 and 15, then 17 and 18, so strcmp ranks by them
          // in that order; the closing 0 ends the string.
          const char a[7] = {e[i].line[20], e[i].line[21], e[i].line[14], e[i].line[15], e[i].line[17], e[i].line[18], 0};
          const char b[7] = {e[i + 1].line[20], e[i + 1].line[21], e[i + 1].line[14],
                             e[i + 1].line[15], e[i + 1].line[17], e[i + 1].line[18], 0};
          c = std::strcmp(a, b);
        } else {
          // The comparison runs on to the end of the line, so entries equal in the key's column
          // are decided by the text after it.
          c = std::strcmp(e[i].line + column, e[i + 1].line + column);
        }
        if (c > 0) {
          std::swap(e[i], e[i + 1]);
          exchanged = true;
        }
      }
    }
    benchmark::DoNotOptimize(e[0].line[0]);
  }
  state.SetLabel(std::string(1, key));
}
BENCHMARK(BM_ExchangeSort975)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Times the reload alone, which both sort benchmarks include in each iteration; subtract it to get
// the cost of sorting.
void BM_CopyOnly975(benchmark::State& state) {
  if (!krf::file_list_reserve()) std::abort();
  for (auto _ : state) {
    load_sample();
    benchmark::DoNotOptimize(krf::file_list.entries[0].line[0]);
  }
}
BENCHMARK(BM_CopyOnly975)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
