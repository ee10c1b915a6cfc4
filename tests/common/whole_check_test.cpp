#include "common/whole_check.hpp"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/random_bytes.hpp"

namespace krf {
namespace {

std::string hex(const WholeCheckValue& v) {
  char out[2 * kWholeCheckSize + 1];
  whole_check_hex(v, out);
  return out;
}

// XXH3-128 over the XXH3-128 of each 128 KiB piece, canonical byte order:
// an empty file has no piece; "abc" is one piece.  The values are a file
// format: files written today must check tomorrow.
TEST(WholeCheckTest, KnownValues) {
  EXPECT_EQ(hex(whole_check_of("", 0)), "99aa06d3014798d8");
  EXPECT_EQ(hex(whole_check_of("abc", 3)), "f758394eebabb2bb");
  const PieceDigest abc = piece_digest("abc", 3);
  EXPECT_EQ(abc[0], 0x06);
  EXPECT_EQ(abc[15], 0x50);
}

// The pieces' hashes, made with whatever vectors the processor has, are the
// library's plain XXH3-128 (its SSE2 form) for every kind of length: the
// short forms, the stripes, a whole piece.  And a file of more than one
// piece keeps its known check.
TEST(WholeCheckTest, PieceHashesAreThePlainXxh3OnEveryLength) {
  const Bytes data = random_bytes(kWholeCheckPiece + 4096, 11);
  for (size_t n : {size_t(0), size_t(1), size_t(16), size_t(17), size_t(128), size_t(129), size_t(240), size_t(241),
                   size_t(1023), size_t(1024), size_t(1025), size_t(4095), size_t(4096), size_t(65537),
                   kWholeCheckPiece - 1, kWholeCheckPiece}) {
    for (size_t offset : {size_t(0), size_t(3)}) {
      SCOPED_TRACE(testing::Message() << n << " bytes at " << offset);
      XXH128_canonical_t plain;
      XXH128_canonicalFromHash(&plain, XXH3_128bits(data.data() + offset, n));
      const PieceDigest d = piece_digest(data.data() + offset, n);
      EXPECT_TRUE(std::equal(d.begin(), d.end(), plain.digest));
    }
  }
  const std::string text = pattern_text(2 * kWholeCheckPiece + 5, 9);
  EXPECT_EQ(hex(whole_check_of(text.data(), text.size())), "ce2686699610b06d");
}

// Bytes added in pieces of any size, and pieces summed elsewhere and added
// whole, give the same check; finish starts afresh.
TEST(WholeCheckTest, AnyCuttingGivesTheSameCheck) {
  const std::vector<uint8_t> data = random_bytes(3 * kWholeCheckPiece + 1000, 7);
  const WholeCheckValue whole = whole_check_of(data.data(), data.size());

  WholeCheck bytes;
  ASSERT_TRUE(bytes.ready());
  for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1)
    bytes.add(data.data() + at, std::min(step, data.size() - at));
  EXPECT_EQ(bytes.finish(), whole);

  WholeCheck pieces;
  for (size_t at = 0; at < data.size(); at += kWholeCheckPiece)
    pieces.add_piece(piece_digest(data.data() + at, std::min(kWholeCheckPiece, data.size() - at)));
  EXPECT_EQ(pieces.finish(), whole);

  bytes.add("abc", 3);
  EXPECT_EQ(hex(bytes.finish()), "f758394eebabb2bb");

  // A piece moved is another file.
  std::vector<uint8_t> swapped(data);
  std::swap_ranges(swapped.begin(), swapped.begin() + long(kWholeCheckPiece), swapped.begin() + long(kWholeCheckPiece));
  EXPECT_NE(whole_check_of(swapped.data(), swapped.size()), whole);
}

}  // namespace
}  // namespace krf
