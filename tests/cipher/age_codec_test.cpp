// The two codecs of the age format that are ours: Bech32 and base64 (the
// header's canonical unpadded form and the armor's padded one).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cipher/age_base64.hpp"
#include "cipher/age_bech32.hpp"

namespace krf::age {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes draw(std::mt19937& rng, size_t n) {
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// BIP 173's own valid strings, and strings its decoder must refuse.
TEST(AgeBech32, ValidAndInvalidStrings) {
  struct Case {
    const char* text;
    Bech32Status status;
    const char* hrp;
  };
  const Case cases[] = {
      {"A12UEL5L", Bech32Status::ok, "A"},
      {"a12uel5l", Bech32Status::ok, "a"},
      {"an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs",
       Bech32Status::ok, "an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio"},
      {"abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw", Bech32Status::ok, "abcdef"},
      {"split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", Bech32Status::ok, "split"},
      {"?1ezyfcl", Bech32Status::ok, "?"},
      {"A12uEL5L", Bech32Status::mixed_case, ""},
      {"A1G7SGD8", Bech32Status::bad_checksum, ""},        // checksum over the upper-case form
      {"a12uel5m", Bech32Status::bad_checksum, ""},        // last character changed
      {"a1lqfn3a", Bech32Status::bad_checksum, ""},        // a valid Bech32m string
      {"pzry9x0s0muk", Bech32Status::no_separator, ""},
      {"1pzry9x0s0muk", Bech32Status::no_separator, ""},   // empty human-readable part
      {"li1dgmt3", Bech32Status::no_separator, ""},        // checksum too short
      {"x1b4n0q5v", Bech32Status::bad_character, ""},      // 'b' is not in the data set
      {"de1lg7wt\xff", Bech32Status::bad_character, ""},
      {"a1 2uel5l", Bech32Status::bad_character, ""},
      // (made with BIP 173's reference code)
      {"a1qqqqqqqqqpy4lxc5", Bech32Status::bad_padding, ""},  // 10 groups: 2 bits left over, not zero
      {"a1qqqqqqqqqvgade4", Bech32Status::bad_padding, ""},   // 9 groups: 5 bits left over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string hrp;
    uint8_t data[64];
    size_t n = 99;
    EXPECT_EQ(bech32_decode(c.text, hrp, data, sizeof data, n), c.status);
    EXPECT_EQ(hrp, c.hrp);
    if (c.status != Bech32Status::ok) {
      EXPECT_EQ(n, 0u);
    }
  }
}

TEST(AgeBech32, EncodesWhatItDecodesInEitherCaseWithoutALengthLimit) {
  std::mt19937 rng(173);
  for (size_t n : {0, 1, 20, 32, 31, 200}) {
    const Bytes data = draw(rng, n);
    for (bool upper : {false, true}) {
      const std::string s = bech32_encode("age-secret-key-", data.data(), data.size(), upper);
      ASSERT_FALSE(s.empty());
      std::string hrp;
      Bytes back(n + 1);
      size_t got = 0;
      ASSERT_EQ(bech32_decode(s, hrp, back.data(), back.size(), got), Bech32Status::ok) << s;
      EXPECT_EQ(hrp, upper ? "AGE-SECRET-KEY-" : "age-secret-key-");
      EXPECT_EQ(Bytes(back.begin(), back.begin() + long(got)), data);
      // Room for one byte less is refused.
      if (n) {
        EXPECT_EQ(bech32_decode(s, hrp, back.data(), n - 1, got), Bech32Status::too_long);
      }
    }
  }
  EXPECT_EQ(bech32_encode("Age", nullptr, 0), "");  // an upper-case part is the caller's mistake
  EXPECT_EQ(bech32_encode("", nullptr, 0), "");
}

TEST(AgeBase64, UnpaddedIsCanonicalOnly) {
  struct Case {
    const char* text;
    bool ok;
    Bytes bytes;
  };
  const Case cases[] = {
      {"", true, {}},
      {"AA", true, {0}},
      {"AB", false, {}},  // unused bits set
      {"/w", true, {0xff}},
      {"//8", true, {0xff, 0xff}},
      {"//9", false, {}},
      {"AAAA", true, {0, 0, 0}},
      {"A", false, {}},      // 4k+1 characters
      {"AAAAA", false, {}},
      {"AA==", false, {}},   // padding
      {"AA=", false, {}},
      {"AA AA", false, {}},
      {"AA\n", false, {}},
      {"-_", false, {}},     // the URL alphabet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes out{7};
    EXPECT_EQ(b64_decode(c.text, out), c.ok);
    Bytes want{7};
    if (c.ok) want.insert(want.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(out, want);
  }
  uint8_t two[2];
  EXPECT_TRUE(b64_decode_exact("//8", two, 2));
  EXPECT_FALSE(b64_decode_exact("//8", two, 1));
  EXPECT_FALSE(b64_decode_exact("/w", two, 2));
}

TEST(AgeBase64, PaddedIsCanonicalOnly) {
  struct Case {
    const char* text;
    bool ok;
    Bytes bytes;
  };
  const Case cases[] = {
      {"", true, {}},
      {"AA==", true, {0}},
      {"AAA=", true, {0, 0}},
      {"AAAA", true, {0, 0, 0}},
      {"AB==", false, {}},   // unused bits set
      {"AAB=", false, {}},
      {"AA", false, {}},     // padding missing
      {"AA=", false, {}},
      {"A===", false, {}},
      {"AA=A", false, {}},
      {"AA==AAAA", false, {}},  // padding in the middle
      {"====", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t out[8];
    size_t n = 0;
    EXPECT_EQ(b64_decode_padded(c.text, out, n), c.ok);
    if (c.ok) {
      EXPECT_EQ(Bytes(out, out + n), c.bytes);
    }
  }
}

TEST(AgeBase64, RoundTripsEveryLengthBothWays) {
  std::mt19937 rng(4648);
  for (size_t n = 0; n < 70; ++n) {
    const Bytes data = draw(rng, n);
    const std::string raw = b64_encode(data.data(), n);
    EXPECT_EQ(raw.size(), b64_unpadded_length(n));
    EXPECT_EQ(raw.find('='), std::string::npos);
    Bytes back;
    ASSERT_TRUE(b64_decode(raw, back));
    EXPECT_EQ(back, data);

    std::string padded;
    b64_encode_padded(data.data(), n, padded);
    EXPECT_EQ(padded.size() % 4, 0u);
    Bytes back2(n + 3);
    size_t got = 0;
    ASSERT_TRUE(b64_decode_padded(padded, back2.data(), got));
    EXPECT_EQ(Bytes(back2.begin(), back2.begin() + long(got)), data);
  }
}

}  // namespace
}  // namespace krf::age
