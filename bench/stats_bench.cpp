// One whole-file count of byte values, timed: the driver of stats_ratios.sh.
//
//   bench_stats DIR NAME
//
// DIR is mapped as drive C:; C:\NAME is opened and counted through the DOS
// file layer with the statistics screen's own reading and counting code
// (count_file, compute_figures), without the screen.  Prints the wall-clock
// seconds, the mean byte value and the peak resident memory in KiB; exit
// status 0 when the file was read whole.
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/dos_drives.hpp"
#include "platform/dos_file.hpp"
#include "stats/byte_counts.hpp"

int main(int argc, char** argv) {
  using namespace krf;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR NAME\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  dos_reset("C=" + dir, dir);
  const std::string path = std::string("C:\\") + argv[2];

  const auto start = std::chrono::steady_clock::now();
  DosFile file;
  if (dos_open_read(path, file) != DosErr::ok) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  int64_t length = -1;
  if (dos_file_length(file, length) != DosErr::ok) length = -1;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kStatsReadBlock]);
  ByteCounts counts;
  const CountResult r = count_file(file, buffer.get(), kStatsReadBlock, length, counts);
  const StatsFigures f = compute_figures(counts);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %" PRIu64 " %ld\n", seconds, f.mean, usage.ru_maxrss);
  return r == CountResult::ok ? 0 : 1;
}
