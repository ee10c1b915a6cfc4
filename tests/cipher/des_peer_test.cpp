// The block function, fed the FIPS 46 key schedule, against OpenSSL's DES.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "cipher/block_cipher.hpp"
#include "tests/cipher/fips_schedule.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/des.h>

namespace krf {
namespace {

// Our block bytes b[0..7] are the DES input b[3] b[2] b[1] b[0] b[7] b[6] b[5] b[4].
void to_des_order(const uint8_t* b, uint8_t* d) {
  // Reversing each half in place is its own inverse, so the same loop serves for the input block
  // and for the enciphered result: bytes 0 1 2 3 4 5 6 7 become 3 2 1 0 7 6 5 4.
  for (int i = 0; i < 4; ++i) {
    d[i] = b[3 - i];
    d[4 + i] = b[7 - i];
  }
}

TEST(DesPeer, AgreesWithOpenSslOverRandomKeysAndBlocks) {
  std::mt19937_64 rng(46);
  for (int trial = 0; trial < 4000; ++trial) {
    uint8_t key[8], block[8], ours[8], des_in[8], theirs[8], back[8];
    uint64_t k = rng(), b = rng();
    std::memcpy(key, &k, 8);
    std::memcpy(block, &b, 8);

    DES_cblock okey;
    std::memcpy(okey, key, 8);
    DES_key_schedule ks;
    // The unchecked call takes the key without looking at parity bits or weak keys; random bytes
    // seldom have the odd parity the checking call demands.
    DES_set_key_unchecked(&okey, &ks);

    std::memcpy(ours, block, 8);
    block_crypt(test::fips_round_keys(key), ours);
    to_des_order(block, des_in);
    DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(des_in), reinterpret_cast<DES_cblock*>(theirs), &ks,
                    DES_ENCRYPT);
    uint8_t ours_des[8];
    to_des_order(ours, ours_des);
    ASSERT_EQ(std::memcmp(ours_des, theirs, 8), 0) << "trial " << trial;

    // Deciphering is the same block_crypt with the other schedule, so ours must return to the
    // block before any reordering.
    block_crypt(test::fips_round_keys(key, true), ours);
    ASSERT_EQ(std::memcmp(ours, block, 8), 0) << "trial " << trial;
    // OpenSSL's way back starts from its own output and ends at the reordered input, which shows
    // that ks and the byte order hold in both directions.
    DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(theirs), reinterpret_cast<DES_cblock*>(back), &ks,
                    DES_DECRYPT);
    ASSERT_EQ(std::memcmp(back, des_in, 8), 0);
  }
}

// The bit-sliced road (long runs) against OpenSSL too, block by block.
TEST(DesPeer, LongRunsAgreeWithOpenSsl) {
  std::mt19937_64 rng(64);
  for (int trial = 0; trial < 8; ++trial) {
    uint8_t key[8];
    uint64_t k = rng();
    std::memcpy(key, &k, 8);
    DES_cblock okey;
    std::memcpy(okey, key, 8);
    DES_key_schedule ks;
    DES_set_key_unchecked(&okey, &ks);

    // 2048 bytes are 256 blocks, enciphered below in one ecb_pass call; orig stays untouched,
    // because OpenSSL needs the plaintext of each block afterwards.
    uint8_t buf[2048], orig[2048];
    for (auto& x : orig) x = uint8_t(rng());
    std::memcpy(buf, orig, sizeof buf);
    ecb_pass(test::fips_round_keys(key), sizeof buf, buf);
    for (size_t i = 0; i < sizeof buf; i += 8) {
      uint8_t in[8], out[8], ours[8];
      to_des_order(orig + i, in);
      DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(in), reinterpret_cast<DES_cblock*>(out), &ks, DES_ENCRYPT);
      to_des_order(buf + i, ours);
      ASSERT_EQ(std::memcmp(ours, out, 8), 0) << "trial " << trial << " block " << i / 8;
    }
  }
}

}  // namespace
}  // namespace krf

#pragma GCC diagnostic pop
