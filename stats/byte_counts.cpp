#include "stats/byte_counts.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace krf {

void count_bytes(const uint8_t* data, size_t size, ByteCounts& c) {
  // Four tables of 32-bit counters take neighbouring bytes, so that runs of
  // one value do not wait on the same counter; each stretch is short enough
  // that a counter cannot wrap before it is added to the 64-bit counts.
  constexpr size_t kStretch = size_t(1) << 30;
  uint32_t t[4][256];
  while (size > 0) {
    const size_t n = std::min(size, kStretch);
    std::memset(t, 0, sizeof t);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      uint64_t a, b;
      std::memcpy(&a, data + i, 8);
      std::memcpy(&b, data + i + 8, 8);
      for (int k = 0; k < 8; k += 2) {
        ++t[0][(a >> (8 * k)) & 0xFF];
        ++t[1][(a >> (8 * k + 8)) & 0xFF];
        ++t[2][(b >> (8 * k)) & 0xFF];
        ++t[3][(b >> (8 * k + 8)) & 0xFF];
      }
    }
    for (; i < n; ++i) ++t[0][data[i]];
    for (int v = 0; v < 256; ++v) {
      const uint64_t k = uint64_t(t[0][v]) + t[1][v] + t[2][v] + t[3][v];
      c.counts[v] += k;
      c.byte_sum += k * uint64_t(v);
    }
    c.total += n;
    data += n;
    size -= n;
  }
}

CountResult count_file(DosFile& file, uint8_t* buffer, size_t buffer_size, int64_t length, ByteCounts& c) {
  const uint64_t start_total = c.total;
  for (;;) {
    size_t got = 0;
    if (dos_read(file, buffer, buffer_size, got) != DosErr::ok) return CountResult::read_error;
    count_bytes(buffer, got, c);
    if (got < buffer_size) break;
  }
  const uint64_t read = c.total - start_total;
  if (length > 0 && read < uint64_t(length)) return CountResult::read_error;
  if (read == 0) return CountResult::empty;
  return CountResult::ok;
}

uint64_t table_scale_for(uint64_t max) {
  uint64_t s = 1;
  if (max > 1000) s = 10;
  for (uint64_t limit : {10000ull, 100000ull, 1000000ull, 10000000ull})
    if (max > limit) s *= 10;
  while (max / s > 9999) s *= 10;  // "%4" cannot show more
  return s;
}

StatsFigures compute_figures(const ByteCounts& c) {
  StatsFigures f;
  f.mean = c.total ? c.byte_sum / c.total : 0;
  f.max = c.counts[0];
  f.min = c.counts[0];
  for (int v = 1; v < 256; ++v) {
    if (c.counts[v] > f.max) {  // strictly larger: a tie keeps the lower value
      f.max = c.counts[v];
      f.mode = v;
    }
    f.min = std::min(f.min, c.counts[v]);
  }
  f.range = f.max - f.min + 1;

  uint64_t sorted[256];
  std::copy(std::begin(c.counts), std::end(c.counts), sorted);
  std::sort(std::begin(sorted), std::end(sorted));
  const uint64_t median_sum = sorted[127] + sorted[128];
  f.median = median_sum / 2;
  f.half = int(median_sum % 2);

  // Each difference and its square in floating point: a count may lie far
  // beyond 46,340 from the mean.
  double sum = 0;
  for (uint64_t k : c.counts) {
    const double d = double(k) - double(f.mean);
    sum += d * d;
  }
  f.std_dev = uint64_t(std::sqrt(sum * (1.0 / 256)));
  f.table_scale = table_scale_for(f.max);
  return f;
}

void block_sums(const ByteCounts& c, uint64_t (&sums)[16]) {
  for (int k = 0; k < 16; ++k) {
    sums[k] = 0;
    for (int v = 0; v < 16; ++v) sums[k] += c.counts[16 * k + v];
  }
}

uint64_t histogram_scale_for(uint64_t bmax) { return bmax / 50 + 1; }

}  // namespace krf
