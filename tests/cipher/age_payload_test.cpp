// The STREAM payload: sizes at the chunk edges, chunks sealed at their
// fixed offsets on two threads, and the faults a reader must find, with the
// chunk they are found at, through both the offsets and the stream.
#include "cipher/age_payload.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace krf::age {
namespace {

using Bytes = std::vector<uint8_t>;

// One seeded generator gives the key, the plaintexts and the sizes of the pieces, so the data
// depends on the order of the calls but is the same on every run.
struct Fixture {
  std::mt19937 rng{0xa6e};
  PayloadKey key;

  Fixture() {
    for (auto& b : key.bytes) b = uint8_t(rng());
  }
  Bytes draw(size_t n) {
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
  }
  // The plaintext through a PayloadWriter, fed in uneven pieces.
  Bytes seal(const Bytes& plain) {
    PayloadWriter w(key);
    Bytes out;
    const ByteSink sink = [&](const uint8_t* p, size_t n) {
      out.insert(out.end(), p, p + n);
      return true;
    };
    // Steps of 1 to 100000 bytes, held to what is left, end without regard to chunk edges. Empty
    // plaintext skips the loop, and finish alone then makes the one empty chunk.
    for (size_t at = 0; at < plain.size();) {
      const size_t step = std::min<size_t>(plain.size() - at, 1 + rng() % 100000);
      EXPECT_TRUE(w.write(plain.data() + at, step, sink));
      at += step;
    }
    EXPECT_TRUE(w.finish(sink));
    return out;
  }
};

struct Read {
  Bytes released;
  PayloadError error;
  bool ok = false;
};

// Chunk i is found at i * kSealedChunkSize, and which chunk is last follows from the length alone.
// Stops at the first fault, keeping what was released up to then.
Read read_at_offsets(const PayloadKey& key, const Bytes& stream) {
  Read r;
  const StreamLayout l = stream_layout(stream.size());
  ChunkCipher cipher;
  Bytes plain(kPlainChunkSize);
  for (uint64_t i = 0; i < l.chunks; ++i) {
    const bool at_end = i + 1 == l.chunks;
    const ChunkResult c = open_stream_chunk(cipher, key, i, at_end, stream.data() + i * kSealedChunkSize,
                                            at_end ? l.last_length : kSealedChunkSize, plain.data());
    // Taken before the fault is looked at, because one call can bring both: when the final chunk
    // is missing, chunk 1 opens and is released, and its result names chunk 2 as truncated.
    if (c.released) r.released.insert(r.released.end(), plain.begin(), plain.begin() + long(c.plain));
    if (c.error.fault != PayloadFault::none) {
      r.error = c.error;
      return r;
    }
    EXPECT_EQ(c.final, at_end);
  }
  r.ok = true;
  return r;
}

Read read_streaming(const PayloadKey& key, const Bytes& stream, size_t step) {
  Read r;
  PayloadReader reader(key);
  const ByteSink sink = [&](const uint8_t* p, size_t n) {
    r.released.insert(r.released.end(), p, p + n);
    return true;
  };
  bool ok = true;
  for (size_t at = 0; ok && at < stream.size(); at += step)
    ok = reader.write(stream.data() + at, std::min(step, stream.size() - at), sink);
  // Feeding stops after the first refused piece, and the && then skips finish. Otherwise finish
  // has to be called, since a missing final chunk shows only once the input has ended.
  r.ok = ok && reader.finish(sink);
  r.error = reader.error();
  EXPECT_EQ(reader.released_bytes(), r.released.size());
  return r;
}

TEST(AgePayload, EdgeSizesRoundTripAtOffsetsAndAsAStream) {
  Fixture f;
  // A full last chunk is itself the final one, with no empty chunk after it: three chunks' worth
  // makes 3, and 5 bytes more make a fourth of 5 + 16 = 21 bytes. Empty plaintext still makes one.
  for (size_t n : {size_t(0), size_t(1), kPlainChunkSize - 1, kPlainChunkSize, kPlainChunkSize + 1,
                   3 * kPlainChunkSize, 3 * kPlainChunkSize + 5}) {
    SCOPED_TRACE(n);
    const Bytes plain = f.draw(n);
    const Bytes stream = f.seal(plain);
    ASSERT_EQ(stream.size(), sealed_stream_size(n));
    EXPECT_EQ(stream_layout(stream.size()).chunks, plain_chunk_count(n));
    const Read a = read_at_offsets(f.key, stream);
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.released == plain);
    // Many pieces to a chunk, exactly one, and one byte over, which shifts the chunk edge inside
    // the piece by a byte each time.
    for (size_t step : {size_t(1000), kSealedChunkSize, kSealedChunkSize + 1}) {
      const Read b = read_streaming(f.key, stream, step);
      EXPECT_TRUE(b.ok) << "fed " << step;
      EXPECT_TRUE(b.released == plain) << "fed " << step;
    }
  }
}

// Chunks sealed at their own offsets by two threads, each with its own
// context, make the same stream as the writer.
TEST(AgePayload, ChunksSealedAtTheirOffsetsOnTwoThreadsMakeTheSameStream) {
  Fixture f;
  const size_t n = 7 * kPlainChunkSize + 333;
  const Bytes plain = f.draw(n);
  const uint64_t chunks = plain_chunk_count(n);
  // Sized in full before the threads start, as it must not move while they write. Each writes only
  // the ranges of its own chunks and its own element of ok, so no lock is needed.
  Bytes stream(sealed_stream_size(n));
  bool ok[2] = {false, false};
  auto work = [&](int t) {
    ChunkCipher c;
    ok[t] = c.ready();
    // Thread 0 takes chunks 0, 2, 4 and 6, thread 1 takes 1, 3, 5 and 7; the last of these holds
    // the remaining 333 bytes and carries the final flag.
    for (uint64_t i = uint64_t(t); i < chunks; i += 2) {
      const size_t len = i + 1 == chunks ? n - i * kPlainChunkSize : kPlainChunkSize;
      ok[t] = ok[t] && c.seal(f.key, i, i + 1 == chunks, plain.data() + i * kPlainChunkSize, len,
                              stream.data() + i * kSealedChunkSize);
    }
  };
  std::thread other(work, 1);
  work(0);
  // Has to come before ok and stream are read here.
  other.join();
  EXPECT_TRUE(ok[0] && ok[1]);
  EXPECT_TRUE(stream == f.seal(plain));
}

TEST(AgePayload, FaultsAreFoundAtTheirChunkAfterReleasingTheChunksBefore) {
  Fixture f;
  const Bytes plain3 = f.draw(2 * kPlainChunkSize + 100);  // two full chunks and a short one
  const Bytes plain2 = f.draw(2 * kPlainChunkSize);        // the second full chunk is the final one
  const Bytes s3 = f.seal(plain3), s2 = f.seal(plain2);
  const size_t C = kSealedChunkSize;

  auto cut = [](Bytes s, size_t n) {
    s.resize(n);
    return s;
  };
  auto flip = [](Bytes s, size_t at) {
    s[at] ^= 0x20;
    return s;
  };
  auto swap01 = [&](Bytes s) {
    std::swap_ranges(s.begin(), s.begin() + long(C), s.begin() + long(C));
    return s;
  };
  Bytes s2_more = s2;
  s2_more.push_back(0);

  struct Case {
    const char* why;
    Bytes stream;
    const Bytes& plain;
    PayloadFault fault;
    uint64_t chunk;
    size_t released;  // plaintext bytes released before the fault
  };
  // The final chunk of s3 is 116 bytes. One byte more or less still reads as one chunk, whose tag
  // then fails, so it is bad_chunk; after a full final chunk the extra byte starts chunk 2 and is
  // trailing_data. Ten bytes cannot hold a 16-byte tag, hence short_chunk. Swapped chunks fail at
  // chunk 0 because a chunk's index goes into its nonce.
  const Case cases[] = {
      {"no chunk at all", {}, plain3, PayloadFault::truncated, 0, 0},
      {"the final chunk missing", cut(s3, 2 * C), plain3, PayloadFault::truncated, 2, 2 * kPlainChunkSize},
      {"the final chunk cut by a byte", cut(s3, s3.size() - 1), plain3, PayloadFault::bad_chunk, 2,
       2 * kPlainChunkSize},
      {"the final chunk shorter than a tag", cut(s3, 2 * C + 10), plain3, PayloadFault::short_chunk, 2,
       2 * kPlainChunkSize},
      {"an empty chunk after the full final one", [&] { Bytes s = s2; s.resize(s.size() + kTagSize); return s; }(),
       plain2, PayloadFault::trailing_data, 2, 2 * kPlainChunkSize},
      {"a byte after the final chunk", s2_more, plain2, PayloadFault::trailing_data, 2, 2 * kPlainChunkSize},
      {"a byte after a short final chunk", [&] { Bytes s = s3; s.push_back(0); return s; }(), plain3,
       PayloadFault::bad_chunk, 2, 2 * kPlainChunkSize},
      {"the first two chunks swapped", swap01(s3), plain3, PayloadFault::bad_chunk, 0, 0},
      {"a bit flipped in chunk 1", flip(s3, C + 5000), plain3, PayloadFault::bad_chunk, 1, kPlainChunkSize},
      {"a bit flipped in the final tag", flip(s3, s3.size() - 1), plain3, PayloadFault::bad_chunk, 2,
       2 * kPlainChunkSize},
      {"a bit flipped in chunk 0's tag", flip(s2, C - 1), plain2, PayloadFault::bad_chunk, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Read a = read_at_offsets(f.key, c.stream);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error.fault, c.fault);
    EXPECT_EQ(a.error.chunk, c.chunk);
    EXPECT_EQ(a.error.offset, c.chunk * C);
    ASSERT_EQ(a.released.size(), c.released);
    EXPECT_TRUE(std::equal(a.released.begin(), a.released.end(), c.plain.begin()));
    for (size_t step : {size_t(4099), C + 1}) {
      const Read b = read_streaming(f.key, c.stream, step);
      EXPECT_FALSE(b.ok);
      EXPECT_EQ(b.error.fault, c.fault) << "fed " << step;
      EXPECT_EQ(b.error.chunk, c.chunk) << "fed " << step;
      EXPECT_TRUE(b.released == a.released) << "fed " << step;
    }
  }
}

TEST(AgePayload, AChunkThatFailsLeavesNoPlaintextBehind) {
  Fixture f;
  const Bytes plain = f.draw(1000);
  Bytes sealed(plain.size() + kTagSize);
  ASSERT_TRUE(seal_chunk(f.key, 4, true, plain.data(), plain.size(), sealed.data()));
  Bytes out(plain.size(), 0xee);
  EXPECT_TRUE(open_chunk(f.key, 4, true, sealed.data(), sealed.size(), out.data()));
  EXPECT_TRUE(out == plain);
  // The wrong place, the wrong flag, a changed tag: each wipes what OpenSSL wrote.
  const std::tuple<uint64_t, bool, uint8_t> wrongs[] = {{3, true, 0}, {4, false, 0}, {4, true, 1}};
  // Index, final flag and a mask for the tag's last byte, where 0 leaves the tag as it is. Each
  // row departs from the true 4, true, 0 in one place only.
  for (auto [index, last, tag_flip] : wrongs) {
    Bytes bad = sealed;
    bad.back() ^= tag_flip;
    // Refilled for each row, so that bytes left untouched would show as well as leftover
    // plaintext.
    std::fill(out.begin(), out.end(), 0xee);
    EXPECT_FALSE(open_chunk(f.key, index, last, bad.data(), bad.size(), out.data()));
    EXPECT_TRUE(out == Bytes(plain.size(), 0));
  }
  // In place.
  Bytes inplace = sealed;
  EXPECT_TRUE(open_chunk(f.key, 4, true, inplace.data(), inplace.size(), inplace.data()));
  EXPECT_TRUE(Bytes(inplace.begin(), inplace.begin() + long(plain.size())) == plain);
}

TEST(AgePayload, TheStreamsLayoutFromItsLength) {
  struct Case {
    uint64_t length, chunks;
    size_t last;
  };
  const size_t C = kSealedChunkSize;
  // An empty stream counts as one chunk of length 0, which a reader then reports as truncated at
  // chunk 0. last includes the tag, so 17 stands for one byte of plaintext.
  const Case cases[] = {{0, 1, 0}, {16, 1, 16}, {C, 1, C}, {C + 1, 2, 1}, {2 * C, 2, C}, {2 * C + 17, 3, 17}};
  for (const Case& c : cases) {
    const StreamLayout l = stream_layout(c.length);
    EXPECT_EQ(l.chunks, c.chunks) << c.length;
    EXPECT_EQ(l.last_length, c.last) << c.length;
  }
  // 16 bytes of nonce come before the stream, and the tag of the one empty chunk makes 32.
  EXPECT_EQ(payload_size(0), 32u);
  EXPECT_EQ(payload_size(kPlainChunkSize), 16u + C);
  EXPECT_EQ(payload_size(kPlainChunkSize + 1), 16u + C + 17);
}

}  // namespace
}  // namespace krf::age
