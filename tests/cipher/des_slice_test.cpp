// Every bit-sliced form this processor runs against the table-driven block
// function, on the same random keys and blocks.
#include "cipher/des_slice.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/random_bytes.hpp"

namespace krf {
namespace {

using des_slice::kSliceBlocks;

Bytes table_form(const RoundKeys& rk, Bytes b) {
  for (size_t i = 0; i + 8 <= b.size(); i += 8) block_crypt(rk, b.data() + i);
  return b;
}

class SliceForm : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!des_slice::form_available(GetParam()))
      GTEST_SKIP() << "this processor or build has no " << des_slice::form_name(GetParam()) << " form";
  }
};

// Random keys in both directions, full slices and every kind of short one.
TEST_P(SliceForm, MatchesTheTableFormOnRandomKeysAndBlocks) {
  std::mt19937 rng(uint32_t(7 + GetParam()));
  for (int trial = 0; trial < 24; ++trial) {
    uint8_t key[8];
    for (auto& k : key) k = uint8_t(rng());
    RoundKeys rk;
    set_block_key(rk, key, trial % 2 ? kDecipher : kEncipher);
    for (size_t nb : {size_t(1), size_t(2), size_t(17), size_t(64), size_t(129), size_t(255), kSliceBlocks}) {
      const Bytes plain = random_bytes(8 * nb, rng());
      Bytes b = plain;
      des_slice::slice_blocks(GetParam(), rk, b.data(), nb);
      ASSERT_EQ(b, table_form(rk, plain)) << "trial " << trial << ", " << nb << " blocks";
    }
  }
}

// Keys and blocks of all zero and all one bits, and single bits: a key bit
// or a plane taken from the wrong place shows here.
TEST_P(SliceForm, MatchesTheTableFormOnExtremeKeysAndBlocks) {
  // Blocks 0..63: bit i alone; 64..127: all ones; 128..191: zero;
  // 192..255: all ones but bit i - 192.
  Bytes plain(8 * kSliceBlocks, 0);
  for (size_t i = 0; i < kSliceBlocks; ++i) {
    const size_t bit = i % 64;
    const auto one = uint8_t(0x80 >> (bit % 8));
    if (i < 64) plain[8 * i + bit / 8] = one;
    if (i >= 64 && i < 128) std::memset(&plain[8 * i], 0xFF, 8);
    if (i >= 192) {
      std::memset(&plain[8 * i], 0xFF, 8);
      plain[8 * i + bit / 8] = uint8_t(~one);
    }
  }
  const uint8_t keys[][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                             {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                             {0x80, 0, 0, 0, 0, 0, 0, 1},
                             {0x0F, 0xF0, 0x0F, 0xF0, 0x55, 0xAA, 0x33, 0xCC}};
  for (const auto& key : keys)
    for (int dir : {kEncipher, kDecipher}) {
      RoundKeys rk;
      set_block_key(rk, key, dir);
      Bytes b = plain;
      des_slice::slice_blocks(GetParam(), rk, b.data(), kSliceBlocks);
      ASSERT_EQ(b, table_form(rk, plain)) << "key " << int(key[0]) << " direction " << dir;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, SliceForm,
                         ::testing::Values(int(des_slice::kPortable), int(des_slice::kAvx2),
                                           int(des_slice::kAvx512)),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(des_slice::form_name(info.param));
                         });

TEST(SliceForms, TheBestFormThisProcessorRunsIsTheOneUsed) {
  int best = des_slice::kPortable;
  for (int f = 0; f < des_slice::kFormCount; ++f)
    if (des_slice::form_available(f)) best = f;
  EXPECT_EQ(des_slice::chosen_form(), best) << des_slice::form_name(des_slice::chosen_form());
  std::printf("block cipher form in use: %s\n", des_slice::form_name(des_slice::chosen_form()));
}

}  // namespace
}  // namespace krf
