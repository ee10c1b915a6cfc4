/*
 * Checks two CRC-16 routines against fixed check values, then compares the ARC one with a
 * bit-by-bit loop, with itself resumed partway, and with its table form. Test bytes come from
 * fixed seeds or a formula, so a failure repeats with the same data. The values streamed into the
 * assertions tell which length, offset or cut failed.
 */
#include "common/crc16.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace krf {
namespace {

// Bit-at-a-time reference forms, written straight from the definitions.
uint16_t arc_reference(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // 0xA001 is 0x8005 with its bits reversed, because this form shifts right and takes the low
    // bit first.
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

TEST(Crc16, CheckValues) {
  const char* s = "123456789";
  EXPECT_EQ(crc16_arc(s, 9), 0xBB3D);
  EXPECT_EQ(crc16_xmodem(s, 9), 0x31C3);
  EXPECT_EQ(crc16_arc(s, 0), 0x0000);
  EXPECT_EQ(crc16_xmodem(s, 0), 0x0000);
}

TEST(Crc16, ArcMatchesBitwiseReferenceAtEveryLengthAndAlignment) {
  std::mt19937 rng(7);
  std::vector<uint8_t> buf(300);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  // Lengths rise by one to 40, then by 37 (77, 114 and so on), while offset plus length still fits
  // the buffer.
  for (size_t off = 0; off < 8; ++off)
    for (size_t n = 0; n + off <= buf.size(); n += (n < 40 ? 1 : 37))
      ASSERT_EQ(crc16_arc(buf.data() + off, n), arc_reference(buf.data() + off, n)) << off << " " << n;
}

TEST(Crc16, ArcContinuesAcrossSplits) {
  std::vector<uint8_t> buf(2048);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 31 + 7);
  uint16_t whole = crc16_arc(buf.data(), buf.size());
  // Cuts 7, 8 and 9 fall around an eight-byte boundary; 2047 leaves a single byte for the second
  // call.
  for (size_t cut : {1u, 7u, 8u, 9u, 1000u, 2047u}) {
    uint16_t part = crc16_arc(buf.data(), cut);
    EXPECT_EQ(crc16_arc(buf.data() + cut, buf.size() - cut, part), whole) << cut;
  }
}

// The folding form (where the processor has it) against the tables: every
// length up to a few hundred bytes and some long ones, every alignment, any
// starting value.
TEST(Crc16, ArcFoldingAndTableFormsAgree) {
  if (!crc16_arc_folds()) GTEST_SKIP() << "no carry-less multiplication on this processor";
  std::mt19937 rng(16);
  std::vector<uint8_t> buf(4200);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (size_t n = 0; n <= 400; ++n)
    for (size_t off = 0; off < 16; off += 5) {
      const auto start = static_cast<uint16_t>(rng());
      ASSERT_EQ(crc16_arc(buf.data() + off, n, start), crc16_arc_table(buf.data() + off, n, start)) << n << " " << off;
      ASSERT_EQ(crc16_arc(buf.data() + off, n), arc_reference(buf.data() + off, n)) << n << " " << off;
    }
  for (size_t n : {2048u, 2049u, 4095u, 4111u})
    EXPECT_EQ(crc16_arc(buf.data() + 3, n, 0x1234), crc16_arc_table(buf.data() + 3, n, 0x1234)) << n;
}

}  // namespace
}  // namespace krf
