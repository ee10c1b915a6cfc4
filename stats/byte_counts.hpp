// Counting the byte values of a file, and the figures the statistics screen
// shows from the counts.  The screen and the benchmark both count through
// count_file, so what is timed is what the user waits for.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos_file.hpp"

namespace krf {

// How often each byte value occurs, how many bytes were read and the sum of
// their values.  64-bit throughout: files of any length fit.
struct ByteCounts {
  uint64_t counts[256] = {};
  uint64_t total = 0;
  uint64_t byte_sum = 0;
};

// Adds size bytes of data to the counts.
void count_bytes(const uint8_t* data, size_t size, ByteCounts& c);

// The file is read in blocks of this size; nothing else of it is kept.
inline constexpr size_t kStatsReadBlock = size_t(1) << 20;

enum class CountResult : uint8_t {
  ok,
  empty,       // nothing to read
  read_error,  // a read failed, or the file ended before its length at the start
};

// Reads an open file from its start to its end through buffer (buffer_size
// bytes, at least 1) and adds every byte to the counts.  length is the
// file's length when it was opened (-1 if unknown): a file that ends before
// it has shrunk while being read, and its figures would be wrong.
CountResult count_file(DosFile& file, uint8_t* buffer, size_t buffer_size, int64_t length, ByteCounts& c);

// The figures of the report.  Integer arithmetic, 64-bit; the standard
// deviation is summed and rooted in floating point.
struct StatsFigures {
  uint64_t mean = 0;     // byte sum / total, truncated: 0-255
  int mode = 0;          // the value with the largest count; the lowest on a tie
  uint64_t max = 0;      // largest and smallest count, zero counts included
  uint64_t min = 0;
  uint64_t range = 0;    // max - min + 1
  uint64_t median = 0;   // (sorted[127] + sorted[128]) / 2, truncated
  int half = 0;          // 1 when that sum is odd
  uint64_t std_dev = 0;  // sqrt(sum of (count - mean)^2 / 256), truncated
  uint64_t table_scale = 1;
};
StatsFigures compute_figures(const ByteCounts& c);

// The divisor of the table: 1, then x10 for max over 1,000, 10,000, 100,000,
// 1,000,000 and 10,000,000; and x10 again while a count would still need
// more than four digits.
uint64_t table_scale_for(uint64_t max);

// The sum of the counts of byte values 16k .. 16k+15, k = 0..15.
void block_sums(const ByteCounts& c, uint64_t (&sums)[16]);

// The bar divisor of the histogram: the smallest e with bmax / e below 50.
uint64_t histogram_scale_for(uint64_t bmax);

}  // namespace krf
