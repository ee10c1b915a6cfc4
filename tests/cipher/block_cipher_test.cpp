#include "cipher/block_cipher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "tests/cipher/fips_schedule.hpp"

namespace krf {
namespace {

using Block = std::array<uint8_t, 8>;

TEST(BlockCipher, FipsVectorWithDirectlyLoadedSchedule) {
  const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  RoundKeys enc = test::fips_round_keys(key);
  // The published first and last round keys of this key: guards the helper.
  ASSERT_EQ(enc.k[0], 0x1B02EFFC7072u);
  ASSERT_EQ(enc.k[15], 0xCB3D8B0E17F5u);

  Block b = {0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89};
  block_crypt(enc, b.data());
  EXPECT_EQ(b, (Block{0x54, 0x13, 0xE8, 0x85, 0x05, 0xB4, 0x0A, 0x0F}));

  block_crypt(test::fips_round_keys(key, true), b.data());
  EXPECT_EQ(b, (Block{0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89}));
}

TEST(BlockCipher, KeyScheduleOfNibbleKey) {
  const uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};  // N[i] = i
  RoundKeys enc, dec;
  set_block_key(enc, key, kEncipher);
  set_block_key(dec, key, kDecipher);
  EXPECT_EQ(enc.k[0], 0x185A3E6B2D09u);
  EXPECT_EQ(enc.k[1], 0x296B4F7C3E1Au);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(dec.k[15 - r], enc.k[r]) << r;
}

// The chained mode straight from its definition, over block_crypt.
void reference_chained_encipher(const RoundKeys& t, size_t n, uint8_t* b) {
  std::vector<uint8_t> in(b, b + n);
  for (size_t i = 0; i + 8 <= n; i += 8) {
    if (i > 0)
      for (int j = 0; j < 8; ++j) b[i + j] ^= in[i - 8 + j];
    block_crypt(t, b + i);
  }
}

void reference_chained_decipher(const RoundKeys& t, size_t n, uint8_t* b) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    block_crypt(t, b + i);
    if (i > 0)
      for (int j = 0; j < 8; ++j) b[i + j] ^= b[i - 8 + j];
  }
}

class BlockModes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(2024);
    uint8_t key[8];
    for (auto& k : key) k = uint8_t(rng());
    set_block_key(enc_, key, kEncipher);
    set_block_key(dec_, key, kDecipher);
    plain_.resize(2048);
    for (auto& p : plain_) p = uint8_t(rng());
  }
  RoundKeys enc_, dec_;
  std::vector<uint8_t> plain_;
};

// Short runs take the table form and long runs the bit-sliced one: at every
// length both modes must give the bytes of the plain definitions, leave the
// tail alone, and come back.
TEST_F(BlockModes, EveryLengthMatchesDefinitionAndRoundTrips) {
  for (size_t n = 0; n <= 2048; ++n) {
    std::vector<uint8_t> ecb(plain_.begin(), plain_.begin() + long(n)), want = ecb;
    for (size_t i = 0; i + 8 <= n; i += 8) block_crypt(enc_, want.data() + i);
    ecb_pass(enc_, n, ecb.data());
    ASSERT_EQ(ecb, want) << "ecb n=" << n;
    ecb_pass(dec_, n, ecb.data());
    ASSERT_TRUE(std::equal(ecb.begin(), ecb.end(), plain_.begin())) << "ecb back n=" << n;

    std::vector<uint8_t> cbc(plain_.begin(), plain_.begin() + long(n)), ref = cbc;
    reference_chained_encipher(enc_, n, ref.data());
    chained_encipher(enc_, n, cbc.data());
    ASSERT_EQ(cbc, ref) << "chained n=" << n;
    reference_chained_decipher(dec_, n, ref.data());
    chained_decipher(dec_, n, cbc.data());
    ASSERT_EQ(cbc, ref) << "chained back n=" << n;
    ASSERT_TRUE(std::equal(cbc.begin(), cbc.end(), plain_.begin())) << "chained back n=" << n;
  }
}

TEST_F(BlockModes, EqualBlocksInCodebookAndChainedModes) {
  // Plaintext blocks y x x x y x: in codebook mode every x gives the same
  // ciphertext; chained, an x gives the same ciphertext only after the same
  // predecessor.
  std::vector<uint8_t> b(48);
  const Block x = {1, 2, 3, 4, 5, 6, 7, 8}, y = {9, 9, 9, 9, 9, 9, 9, 9};
  const Block blocks[6] = {y, x, x, x, y, x};
  for (int i = 0; i < 6; ++i) std::memcpy(&b[size_t(8 * i)], blocks[i].data(), 8);
  auto block = [&](const std::vector<uint8_t>& v, int i) { return std::vector<uint8_t>(&v[size_t(8 * i)], &v[size_t(8 * i + 8)]); };

  std::vector<uint8_t> e = b;
  ecb_pass(enc_, e.size(), e.data());
  EXPECT_EQ(block(e, 1), block(e, 2));
  EXPECT_EQ(block(e, 1), block(e, 5));

  std::vector<uint8_t> c = b;
  chained_encipher(enc_, c.size(), c.data());
  EXPECT_EQ(block(c, 2), block(c, 3));  // x after x twice
  EXPECT_NE(block(c, 1), block(c, 2));  // x after y, x after x
  EXPECT_EQ(block(c, 1), block(c, 5));  // x after y, both times
}

TEST_F(BlockModes, ThirteenBytesTouchOnlyTheFirstBlock) {
  for (auto pass : {&ecb_pass, &chained_encipher, &chained_decipher}) {
    std::vector<uint8_t> b(plain_.begin(), plain_.begin() + 13);
    pass(enc_, 13, b.data());
    EXPECT_FALSE(std::equal(b.begin(), b.begin() + 8, plain_.begin()));
    EXPECT_TRUE(std::equal(b.begin() + 8, b.end(), plain_.begin() + 8));
  }
  std::vector<uint8_t> b(plain_.begin(), plain_.begin() + 7);
  ecb_pass(enc_, 7, b.data());
  chained_encipher(enc_, 7, b.data());
  EXPECT_TRUE(std::equal(b.begin(), b.end(), plain_.begin()));
}

}  // namespace
}  // namespace krf
