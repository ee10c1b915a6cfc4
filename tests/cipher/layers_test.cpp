/*
 * Checks the key, keystream and reversal layers one by one, then the whole-level transforms built
 * from them. The layer tests run on zero or counting buffers, so the expected bytes can be written
 * down directly. The level tests share a fixture holding a key context and plain bytes: they run
 * encipher_buffer and decipher_buffer on copies and compare with the slow reference functions,
 * with another level or with the plain bytes. The context and the reference functions must be
 * given the same key string, or the two sides cannot agree.
 */
#include "cipher/layers.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/random_bytes.hpp"

namespace krf {
namespace {

// Key strings covering every L3 run length 2..17, the shortest and the
// longest strings, and bytes above 127.
std::vector<std::string> sample_key_strings() {
  std::vector<std::string> keys = {"AAAAG", "AAAAF", "Sesame", "k", std::string(44, 'z'),
                                   "\xE9t\xE9 \xFF\x80 pass", "CorrectHorseBatteryStapleXQZW"};
  std::string s = "Key12";
  // The 16 characters '0' to '?' raise the sum by one each while the length stays 5, so (sum +
  // length) mod 16 takes each value once, and with it each run length.
  for (int i = 0; i < 16; ++i) {
    s[4] = char('0' + i);
    keys.push_back(s);
  }
  return keys;
}

// The key string's sum picks an entry by sum % 50, so changing or reordering one changes the
// keystream of the key strings that land on it.
TEST(Layers, PeriodTableIsTheFixedOne) {
  const uint16_t want[50] = {1009, 1031, 1049, 1069, 1091, 1109, 1129, 1151, 1171, 1193, 1213, 1229, 1249,
                             1277, 1289, 1319, 1361, 1367, 1373, 1399, 1409, 1429, 1451, 1471, 1489, 1511,
                             1531, 1549, 1571, 1597, 1609, 1637, 1657, 1669, 1693, 1709, 1733, 1753, 1777,
                             1789, 1811, 1831, 1861, 1871, 1889, 1913, 1931, 1949, 1973, 1993};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(kKeystreamPeriods[i], want[i]) << i;
}

TEST(Layers, KeyLayerRepeatsTheKeyString) {
  Bytes b(12, 0);
  // XOR into zeros leaves the layer's own bytes: 12 bytes are two whole keys and the first two
  // characters of a third.
  xor_key_layer(b.size(), "ABCDE", b.data());
  EXPECT_EQ(std::string(b.begin(), b.end()), "ABCDEABCDEAB");
}

TEST(Layers, KeystreamRepeatsWithThePeriodOfItsSum) {
  for (const std::string& k : sample_key_strings()) {
    uint16_t s = key_string_sum(k.c_str());
    // "Sesame" sums to 606, and 606 % 50 = 6 picks 1129. The 300 bytes beyond one period are what
    // the loop compares with the start.
    size_t p = kKeystreamPeriods[s % 50];
    Bytes b(p + 300, 0);
    xor_keystream_layer(b.size(), k.c_str(), b.data());
    for (size_t j = 0; j < 300; ++j) ASSERT_EQ(b[j], b[j + p]) << k << " at " << j;
    // A constant stream would repeat at any distance, so the stream must also differ from itself
    // shifted by one byte.
    EXPECT_NE(Bytes(b.begin(), b.begin() + 300), Bytes(b.begin() + 1, b.begin() + 301)) << k;
  }
}

// Pins the stream's bytes, which the period test leaves open.
TEST(Layers, KeystreamKnownAnswers) {
  struct Case {
    const char* key;
    uint16_t sum;
    Bytes first;
  } cases[] = {
      {"Sesame", 606, {0xE2, 0x73, 0xFA, 0x8B, 0x3A, 0xD9, 0x5C, 0x11}},
      {"k", 107, {0xBD, 0x2A, 0xC7, 0x7C, 0xE9, 0x86, 0x33, 0xA8}},
      {"AAAAF", 330, {0xCA, 0x8D, 0x4C, 0x0F, 0xD2, 0x94, 0x57, 0x16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_string_sum(c.key), c.sum) << c.key;
    Bytes b(8, 0);
    xor_keystream_layer(b.size(), c.key, b.data());
    EXPECT_EQ(b, c.first) << c.key;
  }
}

TEST(Layers, ReversalRunsOfTwoAndSeventeen) {
  struct Case {
    const char* key;
    unsigned run;
  } cases[] = {{"AAAAG", 2}, {"AAAAF", 17}};  // (sum + length) mod 16 = 0 and 15
  // The run is that remainder plus 2: "AAAAG" gives 331 + 5 = 336, remainder 0, and "AAAAF" gives
  // 330 + 5 = 335, remainder 15.
  for (const Case& c : cases) {
    ASSERT_EQ(reversal_run_length(c.key), c.run);
    for (size_t n : {0u, 1u, 16u, 17u, 35u, 2048u}) {
      Bytes b(n), want(n);
      for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i);
      for (size_t start = 0; start < n; start += c.run) {
        // A short last run is reversed within itself: with n = 35 and runs of 17, byte 34 stands
        // alone and stays in place.
        size_t len = std::min<size_t>(c.run, n - start);
        for (size_t i = 0; i < len; ++i) want[start + i] = uint8_t(start + len - 1 - i);
      }
      reverse_chunks_layer(n, c.key, b.data());
      EXPECT_EQ(b, want) << c.key << " n=" << n;
    }
  }
}

// The level transforms exactly as written: the layers one pass at a time,
// then the block modes.  The fast paths must give the same bytes.
void reference_encipher(uint8_t level, size_t n, const std::string& s, const KeyContext& ctx, uint8_t* b) {
  auto l1 = [&] { xor_key_layer(n, s.c_str(), b); };
  auto l2 = [&] { xor_keystream_layer(n, s.c_str(), b); };
  auto l3 = [&] { reverse_chunks_layer(n, s.c_str(), b); };
  if (level == kLevelPropPlus) {
    for (auto f : {1, 2, 3, 1, 2, 1, 2, 3, 1, 2, 1, 2, 3}) (f == 1 ? l1() : f == 2 ? l2() : l3());
    return;
  }
  // Commas run the layers left to right. Levels above 3 would get these layers here too, while
  // encipher_buffer leaves the data alone, so call this for levels 0 to 3 only.
  l1(), l2(), l3();
  if (level == kLevelDes) ecb_pass(ctx.encipher_keys, n, b);
  if (level == kLevelDesCbc) chained_encipher(ctx.encipher_keys, n, b);
}

void reference_decipher(uint8_t level, size_t n, const std::string& s, const KeyContext& ctx, uint8_t* b) {
  auto l1 = [&] { xor_key_layer(n, s.c_str(), b); };
  auto l2 = [&] { xor_keystream_layer(n, s.c_str(), b); };
  auto l3 = [&] { reverse_chunks_layer(n, s.c_str(), b); };
  if (level == kLevelPropPlus) {
    // The enciphering list read backwards; each layer is its own inverse, so only the order
    // changes.
    for (auto f : {3, 2, 1, 2, 1, 3, 2, 1, 2, 1, 3, 2, 1}) (f == 1 ? l1() : f == 2 ? l2() : l3());
    return;
  }
  // The block mode went on last, so it comes off first. ECB needs only the other round keys,
  // chaining its own function.
  if (level == kLevelDes) ecb_pass(ctx.decipher_keys, n, b);
  if (level == kLevelDesCbc) chained_decipher(ctx.decipher_keys, n, b);
  l3(), l2(), l1();
}

class LevelTransforms : public ::testing::Test {
 protected:
  void prepare(const std::string& s) {
    const uint8_t bk[8] = {0x5A, 0x17, 0x03, 0xC4, 'S', 'e', 's', 'a'};
    ASSERT_EQ(prepare_key_context(ctx_, s.c_str(), bk), 1);
  }
  KeyContext ctx_;
  // The longest length used below is 4100, so a longer one needs more bytes here.
  Bytes plain_ = random_bytes(4100, 99);
};

TEST_F(LevelTransforms, EveryLevelEveryLengthMatchesTheLayerSequenceAndRoundTrips) {
  const std::string s = "Sesame!QRST";
  prepare(s);
  for (uint8_t level = 0; level <= 3; ++level)
    for (size_t n = 0; n <= 2048; ++n) {
      // ref copies fast after fast is filled, so both sides start from the same bytes.
      Bytes fast(plain_.begin(), plain_.begin() + long(n)), ref = fast;
      encipher_buffer(level, n, ctx_, fast.data());
      reference_encipher(level, n, s, ctx_, ref.data());
      ASSERT_EQ(fast, ref) << "level " << int(level) << " n=" << n;
      decipher_buffer(level, n, ctx_, fast.data());
      reference_decipher(level, n, s, ctx_, ref.data());
      ASSERT_EQ(fast, ref) << "level " << int(level) << " n=" << n;
      ASSERT_TRUE(std::equal(fast.begin(), fast.end(), plain_.begin())) << "level " << int(level) << " n=" << n;
    }
}

TEST_F(LevelTransforms, FullChunksMatchForEveryRunLengthAndKeyLength) {
  for (const std::string& s : sample_key_strings()) {
    prepare(s);
    for (uint8_t level = 0; level <= 3; ++level)
      for (size_t n : {size_t(2048), size_t(2047), size_t(120), size_t(4100)}) {
        Bytes fast(plain_.begin(), plain_.begin() + long(n)), ref = fast;
        encipher_buffer(level, n, ctx_, fast.data());
        reference_encipher(level, n, s, ctx_, ref.data());
        ASSERT_EQ(fast, ref) << s << " level " << int(level) << " n=" << n;
        decipher_buffer(level, n, ctx_, fast.data());
        ASSERT_TRUE(std::equal(fast.begin(), fast.end(), plain_.begin())) << s << " level " << int(level);
      }
  }
}

// In level 2's thirteen passes, each 1, 2, 1, 2 between reversals cancels, as XOR layers undo
// themselves. That leaves 1, 2, 3, 3, 3, and two reversals cancel too, giving level 0's 1, 2, 3.
TEST_F(LevelTransforms, LevelTwoGivesTheBytesOfLevelZero) {
  prepare("Prop-plus key");
  for (size_t n : {size_t(1), size_t(100), size_t(2048)}) {
    Bytes a(plain_.begin(), plain_.begin() + long(n)), b = a;
    encipher_buffer(kLevelProp, n, ctx_, a.data());
    encipher_buffer(kLevelPropPlus, n, ctx_, b.data());
    EXPECT_EQ(a, b) << n;
    // Without this, two levels that both did nothing would pass.
    EXPECT_FALSE(std::equal(a.begin(), a.end(), plain_.begin())) << n;
  }
}

TEST_F(LevelTransforms, LevelsOutsideZeroToThreeChangeNothing) {
  prepare("Sesame");
  for (int level : {4, 7, 128, 255}) {
    Bytes b(plain_.begin(), plain_.begin() + 2048);
    encipher_buffer(uint8_t(level), b.size(), ctx_, b.data());
    decipher_buffer(uint8_t(level), b.size(), ctx_, b.data());
    EXPECT_TRUE(std::equal(b.begin(), b.end(), plain_.begin())) << level;
  }
}

TEST_F(LevelTransforms, KeyStringsOutsideOneToFortyFourAreRefused) {
  const uint8_t bk[8] = {};
  EXPECT_EQ(prepare_key_context(ctx_, "", bk), 0);
  // 45 is one past the limit; the 44-character key in sample_key_strings is the longest accepted.
  EXPECT_EQ(prepare_key_context(ctx_, std::string(45, 'x').c_str(), bk), 0);
  Bytes b(plain_.begin(), plain_.begin() + 64);
  encipher_buffer(kLevelDes, b.size(), ctx_, b.data());  // a refused context changes nothing
  EXPECT_TRUE(std::equal(b.begin(), b.end(), plain_.begin()));
}

}  // namespace
}  // namespace krf
