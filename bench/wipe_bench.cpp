// One wipe, timed: the driver of wipe_ratios.sh.
//
//   bench_wipe DIR NAME [PASSES]
//
// DIR is mapped as drive C:; C:\NAME is wiped with PASSES passes (1 when not
// given), each of three patterns forced to the disk, then deleted.  The run
// uses the headless screen on the real clock, without the closing pause.
// Prints the seconds the wipe took; exit status 0 when it succeeded.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_record.hpp"
#include "config/operation_state.hpp"
#include "files/wipe.hpp"
#include "files/wipe_tuning.hpp"
#include "platform/dos_drives.hpp"
#include "platform/term_headless.hpp"

int main(int argc, char** argv) {
  using namespace krf;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR NAME [PASSES]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int passes = argc > 3 ? std::atoi(argv[3]) : 1;
  if (passes < 0 || passes > 99) {
    std::fprintf(stderr, "passes: 0 to 99\n");
    return 2;
  }
  dos_reset("C=" + dir, dir);
  HeadlessBackend screen;
  term_set_backend(&screen);
  use_config(builtin_config(true));
  operation_state_reset();
  operation_state.wipe_passes = uint8_t(passes);
  wipe_tuning.final_pause = false;

  const std::string path = std::string("C:\\") + argv[2];
  int result = 0;
  const auto start = std::chrono::steady_clock::now();
  try {
    result = wipe_file(path.c_str());
  } catch (const HeadlessScriptEmpty& e) {
    std::fprintf(stderr, "the wipe stopped to ask something:\n%s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  term_set_backend(nullptr);
  std::printf("%.4f\n", seconds);
  return result == 1 ? 0 : 1;
}
