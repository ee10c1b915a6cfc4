// Throughput of the proprietary and DES levels and of age (level 4),
// measured once per run, and the time estimates made from it.
#pragma once
#include <cstdint>

namespace krf {

// Runs the measurement (with its window) the first time in a run; afterwards
// it does nothing and the rates in the operation state are used silently.
// The per-file estimates of the directory listing are made from these rates
// by the file list's owner.
void measure_throughput();

// trunc(bytes / rate) + 4 seconds.
int64_t estimate_seconds(uint64_t bytes, float rate);

// The rate the estimates use for a sample of `bytes` done in `seconds`:
// two thirds of the raw rate, leaving room for reading and writing.  A time
// of 0 (nothing measurable) gives 50000.
float throughput_rate(uint64_t bytes, double seconds);

// Time of day in hundredths of a second; the stopwatch returns the time
// between start (0) and stop (1) in hundredths, across midnight.
int32_t hundredths_now();
int32_t stopwatch(int action);
// stop - start in hundredths, plus a day when stop is earlier (midnight passed).
int32_t hundredths_between(int32_t start, int32_t stop);

}  // namespace krf
