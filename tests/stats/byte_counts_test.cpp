/*
 * Checks the byte counter and the figures derived from it at three levels. Counting in memory is
 * compared with a plain loop, the figures and scales are compared with values worked out by hand
 * on filled-in ByteCounts, and count_file runs on real files in a temporary directory. The file
 * cases pass the expected length separately from the open file, so the two can disagree, and one
 * case makes a read fail through the io_fault hooks.
 */
#include "stats/byte_counts.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/io_faults.hpp"

namespace krf {
namespace {

ByteCounts naive(const std::vector<uint8_t>& data) {
  ByteCounts c;
  for (uint8_t b : data) {
    ++c.counts[b];
    c.byte_sum += b;
  }
  c.total = data.size();
  return c;
}

// The ASSERT leaves only this helper, at the first differing value; the caller's loops go on.
void expect_same(const ByteCounts& a, const ByteCounts& b) {
  EXPECT_EQ(a.total, b.total);
  EXPECT_EQ(a.byte_sum, b.byte_sum);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(a.counts[v], b.counts[v]) << "value " << v;
}

// Every start offset and length round the unrolled stride, added piece by
// piece, counts as one byte at a time does.
TEST(CountBytes, MatchesCountingOneByteAtATime) {
  // A fixed seed gives the same bytes on every run. 70000 bytes cover the furthest slice, 16 +
  // 65537.
  std::mt19937 rng(7);
  std::vector<uint8_t> data(70000);
  for (auto& b : data) b = uint8_t(rng() % 7 == 0 ? 0xFF : rng());
  for (size_t offset = 0; offset < 17; ++offset) {
    for (size_t length : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(4099), size_t(65537)}) {
      SCOPED_TRACE(testing::Message() << offset << "+" << length);
      std::vector<uint8_t> part(data.begin() + long(offset), data.begin() + long(offset + length));
      ByteCounts c;
      // The second call must add to c, not restart it. Length 15 splits into 7 and 8; lengths 0
      // and 1 make the first piece empty.
      const size_t half = length / 2;
      count_bytes(part.data(), half, c);
      count_bytes(part.data() + half, length - half, c);
      expect_same(c, naive(part));
    }
  }
}

TEST(Figures, TheThousandLettersA) {
  ByteCounts c;
  c.counts[0x41] = 1000;
  c.total = 1000;
  c.byte_sum = 65000;
  const StatsFigures f = compute_figures(c);
  EXPECT_EQ(f.mode, 65);
  EXPECT_EQ(f.mean, 65u);
  EXPECT_EQ(f.max, 1000u);
  EXPECT_EQ(f.min, 0u);
  EXPECT_EQ(f.range, 1001u);
  EXPECT_EQ(f.median, 0u);
  EXPECT_EQ(f.half, 0);
  // The deviation is that of the 256 counts from the mean byte value: sqrt((935^2 + 255 * 65^2) /
  // 256) = 87.3, cut to 87.
  EXPECT_EQ(f.std_dev, 87u);
  EXPECT_EQ(f.table_scale, 1u);
}

TEST(Figures, TieMedianHalfAndLargeCounts) {
  // Two values share the largest count: the lower one is the mode.
  ByteCounts tie;
  tie.counts[0x51] = 5;
  tie.counts[0x43] = 5;
  tie.counts[0x10] = 2;
  EXPECT_EQ(compute_figures(tie).mode, 0x43);

  // An odd median sum gives the half: sorted[127] = 3, sorted[128] = 4.
  ByteCounts odd;
  for (int v = 0; v < 256; ++v) odd.counts[v] = v < 128 ? 3 : 4;
  odd.total = 128 * 3 + 128 * 4;
  const StatsFigures f = compute_figures(odd);
  // 3 + 4 = 7, halved to 3 with remainder 1, which half reports.
  EXPECT_EQ(f.median, 3u);
  EXPECT_EQ(f.half, 1);

  // Counts far beyond 32 bits: mean from 64-bit sums, squares in floating point.
  ByteCounts big;
  // 6e9 squared is 3.6e19, above the 64-bit limit of about 1.8e19.
  big.counts[0xFF] = 6'000'000'000ull;
  big.counts[0x00] = 2'000'000'000ull;
  big.total = 8'000'000'000ull;
  big.byte_sum = 255ull * 6'000'000'000ull;
  const StatsFigures g = compute_figures(big);
  EXPECT_EQ(g.mean, 191u);
  EXPECT_EQ(g.mode, 255);
  EXPECT_EQ(g.range, 6'000'000'001ull);  // the other 254 counts are 0
  EXPECT_EQ(g.std_dev, 395284692u);  // sqrt(((6e9-191)^2 + (2e9-191)^2 + 254 * 191^2) / 256)
  EXPECT_EQ(g.table_scale, 1'000'000u);  // 6000 per cell: four digits
}

TEST(Figures, Scales) {
  // 999999999 / 100000 = 9999 still has four digits; 1000000000 would need five, so the scale
  // steps up.
  const uint64_t table[][2] = {{0, 1},          {1000, 1},        {1001, 10},          {10000, 10},
                               {10001, 100},    {100001, 1000},   {1000001, 10000},    {10000000, 10000},
                               {10000001, 100000}, {999999999, 100000}, {1000000000, 1000000}};
  for (const auto& t : table) EXPECT_EQ(table_scale_for(t[0]), t[1]) << t[0];
  const uint64_t bars[][2] = {{0, 1}, {49, 1}, {50, 2}, {99, 2}, {100, 3}, {1000, 21}, {20000000, 400001}};
  for (const auto& t : bars) {
    EXPECT_EQ(histogram_scale_for(t[0]), t[1]) << t[0];
    EXPECT_LT(t[0] / t[1], 50u);
    // The scale must also be the smallest that fits: 1000 / 21 = 47, but 1000 / 20 = 50. Scale 1
    // is left out, as it would divide by zero.
    if (t[1] > 1) {
      EXPECT_GE(t[0] / (t[1] - 1), 50u);
    }
  }
}

class CountFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/krf_count_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // Disarmed here so that a fault still armed when a test ends early cannot reach the next one.
    io_fault_disarm();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string make(const std::string& name, size_t size) {
    std::string path = dir + "/" + name;
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 % 251);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static DosFile open_host(const std::string& path) { return DosFile(::open(path.c_str(), O_RDONLY)); }
  std::string dir;
};

TEST_F(CountFile, WholeBlocksEmptyShrunkAndFailedReads) {
  std::vector<uint8_t> buffer(2048);
  // A length that is a multiple of the block ends with a read of 0.
  {
    DosFile f = open_host(make("whole", 3 * 2048));
    ByteCounts c;
    EXPECT_EQ(count_file(f, buffer.data(), buffer.size(), 3 * 2048, c), CountResult::ok);
    EXPECT_EQ(c.total, 3u * 2048);
  }
  {
    DosFile f = open_host(make("empty", 0));
    ByteCounts c;
    EXPECT_EQ(count_file(f, buffer.data(), buffer.size(), 0, c), CountResult::empty);
  }
  // The file loses its end after it was opened; one that grows is read to
  // its new end.
  for (const int64_t now : {3000, 0}) {
    // Both lengths fall short of the expected 5000. With 0 the first read already brings nothing,
    // yet the result is read_error, not empty, because bytes were expected.
    const std::string path = make("shrinks", 5000);
    DosFile f = open_host(path);
    ASSERT_EQ(::truncate(path.c_str(), now), 0);
    ByteCounts c;
    EXPECT_EQ(count_file(f, buffer.data(), buffer.size(), 5000, c), CountResult::read_error) << now;
  }
  {
    DosFile f = open_host(make("grows", 7000));
    ByteCounts c;
    EXPECT_EQ(count_file(f, buffer.data(), buffer.size(), 5000, c), CountResult::ok);
    EXPECT_EQ(c.total, 7000u);
  }
  // The second read fails.
  {
    DosFile f = open_host(make("fails", 5000));
    // With 2048-byte blocks the second read would bring bytes 2048 to 4095, so the failure falls
    // mid-file, after one good block.
    io_fault_arm(IoFault::read, 2, EIO);
    ByteCounts c;
    EXPECT_EQ(count_file(f, buffer.data(), buffer.size(), 5000, c), CountResult::read_error);
  }
}

}  // namespace
}  // namespace krf
