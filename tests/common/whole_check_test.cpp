#include "common/whole_check.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace krf {
namespace {

std::string hex(const WholeCheckValue& v) {
  char out[2 * kWholeCheckSize + 1];
  whole_check_hex(v, out);
  return out;
}

// The first 8 bytes of SHA-256 of the standard short messages.
TEST(WholeCheckTest, KnownValues) {
  EXPECT_EQ(hex(whole_check_of("", 0)), "e3b0c44298fc1c14");
  EXPECT_EQ(hex(whole_check_of("abc", 3)), "ba7816bf8f01cfea");
}

// Added in pieces of any size, the check is that of the whole; finish
// starts the sum afresh for the next file.
TEST(WholeCheckTest, PiecesGiveTheWhole) {
  std::vector<uint8_t> data(100000);
  std::mt19937 rng(7);
  for (auto& b : data) b = uint8_t(rng());
  const WholeCheckValue whole = whole_check_of(data.data(), data.size());
  WholeCheck check;
  ASSERT_TRUE(check.ready());
  for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1)
    check.add(data.data() + at, std::min(step, data.size() - at));
  EXPECT_EQ(check.finish(), whole);
  check.add("abc", 3);
  EXPECT_EQ(hex(check.finish()), "ba7816bf8f01cfea");
}

}  // namespace
}  // namespace krf
