// One whole-file run of the engine, timed: the driver of engine_ratios.sh.
//
//   bench_engine DIR NAME E|D LEVEL [--no-progress] [--no-check] [--times]
//
// DIR is mapped as drive C:.  E encrypts C:\NAME into C:\OUT.~00; D decrypts
// C:\OUT.~00 into C:\DEC\.  The run uses the headless screen on the real
// clock, so the progress display costs what it costs on a terminal apart
// from the terminal itself (which sees at most about 60 frames a second).
// --no-check makes, writes and compares no whole-file check (to measure its
// cost).  Prints the seconds the run took, wall clock and CPU (both threads); exit
// status 0 when the run succeeded.  --times prints besides, on standard
// error, how each thread spent the body: making blocks (reading and
// transforming them), using them (the caller: writing, the progress and the
// questions) and waiting for the other.
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/config_record.hpp"
#include "engine/engine.hpp"
#include "engine/engine_tuning.hpp"
#include "filerun/crew.hpp"
#include "filerun/file_job.hpp"
#include "config/operation_state.hpp"
#include "platform/dos_drives.hpp"
#include "platform/term_headless.hpp"

int main(int argc, char** argv) {
  using namespace krf;
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DIR NAME E|D LEVEL [--no-progress] [--no-check] [--times]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  CrewTimes times;
  const char mode = argv[3][0];
  const int level = std::atoi(argv[4]);
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-progress") == 0) engine_tuning.show_progress = false;
    if (std::strcmp(argv[i], "--no-check") == 0) job_tuning.whole_check = false;
    if (std::strcmp(argv[i], "--times") == 0) job_tuning.times = &times;
  }
  engine_tuning.final_pause = false;

  dos_reset("C=" + dir, dir);
  HeadlessBackend screen;
  term_set_backend(&screen);
  use_config(builtin_config(true));

  operation_state_reset();
  operation_state.timing_done = 1;
  operation_state.prop_rate = 50000;
  operation_state.des_rate = 50000;
  operation_state.auto_erase_destination = 'Y';
  operation_state.encrypt_level = uint8_t(level);
  std::strcpy(operation_state.key, "Benchmark key 1");
  std::strcpy(operation_state.encrypt_source_dir, "C:\\");
  std::strcpy(operation_state.encrypt_dest_dir, "C:\\");
  std::strcpy(operation_state.decrypt_source_dir, "C:\\");
  std::strcpy(operation_state.decrypt_dest_dir, "C:\\DEC");
  std::filesystem::create_directories(dir + "/DEC");
  operation_state.mode = mode == 'D' ? 'D' : 'E';
  std::snprintf(operation_state.encrypt_source_name, sizeof operation_state.encrypt_source_name, "%s", argv[2]);
  std::strcpy(operation_state.encrypt_dest_name, "OUT.~00");
  std::strcpy(operation_state.decrypt_source_name, "OUT.~00");

  const auto cpu_seconds = [] {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  int result = 0;
  const double cpu_start = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  try {
    result = run_file_operation();
  } catch (const HeadlessScriptEmpty& e) {
    std::fprintf(stderr, "the run stopped to ask something:\n%s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpu_seconds() - cpu_start;
  term_set_backend(nullptr);
  std::printf("%.4f %.4f\n", seconds, cpu);
  if (job_tuning.times) {
    std::fprintf(stderr, "caller: made %" PRIu64 " blocks in %.4f s, used blocks %.4f s, waited %.4f s\n", times.made[0],
                 times.making[0], times.using_items, times.waiting[0]);
    std::fprintf(stderr, "worker: made %" PRIu64 " blocks in %.4f s, waited %.4f s\n", times.made[1], times.making[1],
                 times.waiting[1]);
  }
  return result == 1 ? 0 : 1;
}
