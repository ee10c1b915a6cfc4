// Reading a directory of 10,000 entries through the DOS layer, as the file
// browser does, and finding one name in it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dosfs.hpp"

namespace {

constexpr int kEntries = 10000;

// Removes the tree when the program ends.
struct TreeRemover {
  std::string root;
  ~TreeRemover() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
};

// Half plain 8.3 names, half long mixed-case names that need aliases, and a
// few directories.
const std::string& big_tree() {
  static TreeRemover tree{[] {
    char tmpl[] = "/tmp/krf_dosfs_bench_XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    std::string r = tmpl;
    for (int i = 0; i < kEntries; ++i) {
      std::string name = i % 2 ? "F" + std::to_string(i) + ".DAT"
                               : "Quarterly report number " + std::to_string(i) + ".xlsx";
      if (i % 100 == 0) {
        std::filesystem::create_directory(r + "/dir" + std::to_string(i));
        continue;
      }
      const int fd = ::open((r + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) ::close(fd);
    }
    return r;
  }()};
  return tree.root;
}

void BM_ListDirectory(benchmark::State& state) {
  krf::dos_reset("C=" + big_tree(), big_tree());
  const auto mask = static_cast<uint8_t>(state.range(0));
  size_t n = 0;
  for (auto _ : state) {
    std::vector<krf::DosDirEntry> entries;
    krf::dos_list("C:\\*.*", mask, entries);
    n = entries.size();
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_ListDirectory)->Arg(0x21)->Arg(0x31)->Unit(benchmark::kMillisecond);

void BM_OpenByAlias(benchmark::State& state) {
  krf::dos_reset("C=" + big_tree(), big_tree());
  std::vector<krf::DosDirEntry> entries;
  krf::dos_list("C:\\QUART*.*", 0x21, entries);
  const std::string name = "C:\\" + entries.at(entries.size() / 2).name;
  for (auto _ : state) {
    krf::DosFile f;
    benchmark::DoNotOptimize(krf::dos_open_read(name, f));
  }
}
BENCHMARK(BM_OpenByAlias)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
