// The FIPS 46 key schedule (PC-1, left shifts, PC-2), for tests only: the
// product never uses it, but feeding its round keys straight into the block
// function lets the block function be checked against published vectors
// and against other DES implementations.
#pragma once
#include <cstdint>

#include "cipher/block_cipher.hpp"

namespace krf::test {

inline RoundKeys fips_round_keys(const uint8_t key[8], bool decipher = false) {
  static constexpr uint8_t pc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                      10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                      63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                      14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
  static constexpr uint8_t pc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                      26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                      51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
  static constexpr int shifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
  auto key_bit = [&](int i) { return (key[(i - 1) / 8] >> (7 - (i - 1) % 8)) & 1; };  // i = 1..64
  uint32_t c = 0, d = 0;
  for (int i = 0; i < 28; ++i) c = (c << 1) | uint32_t(key_bit(pc1[i]));
  for (int i = 28; i < 56; ++i) d = (d << 1) | uint32_t(key_bit(pc1[i]));
  RoundKeys rk;
  for (int r = 0; r < 16; ++r) {
    for (int s = 0; s < shifts[r]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    uint64_t cd = (uint64_t(c) << 28) | d;  // bit 1 of CD is bit 55
    uint64_t k = 0;
    for (int i = 0; i < 48; ++i) k = (k << 1) | ((cd >> (56 - pc2[i])) & 1);
    rk.k[decipher ? 15 - r : r] = k;
  }
  expand_round_keys(rk);
  return rk;
}

}  // namespace krf::test
