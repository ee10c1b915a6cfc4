// The age payload's reader, on streams that were sealed whole and then
// changed.
//
// Input: byte 0 picks a change, bytes 1..3 the plaintext's length (up to
// three chunks and 100 bytes: four chunks, room enough to swap two of them
// ahead of the final one or drop one), bytes 4..5 where the change falls,
// byte 6 the size of the streaming reader's small pieces; the rest is
// repeated as the plaintext.
// The stream is read at fixed offsets and as a stream: both must agree,
// release only a prefix of the plaintext, and succeed exactly when the
// stream is the one that was sealed.  The whole input is also read as an age
// file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cipher/age_payload.hpp"
#include "tests/support/age_read_all.hpp"

using namespace krf::age;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

using Bytes = std::vector<uint8_t>;

// What a reader released, held against the plaintext as it comes: how
// much, and whether it is all the plaintext's own first bytes.
struct Read {
  size_t released = 0;
  bool prefix = true;
  PayloadError error;
  bool ok = false;
  void release(const Bytes& plain, const uint8_t* p, size_t n) {
    prefix = prefix && n <= plain.size() - released && (n == 0 || std::memcmp(plain.data() + released, p, n) == 0);
    released += n;
  }
};

// Each input's buffers are the last input's, and what is released is
// compared as it comes rather than gathered: the reading costs more than
// the copying.
Read at_offsets(const PayloadKey& key, const Bytes& s, const Bytes& expected) {
  Read r;
  const StreamLayout l = stream_layout(s.size());
  ChunkCipher cipher;
  static Bytes plain(kPlainChunkSize);
  for (uint64_t i = 0; i < l.chunks; ++i) {
    const bool at_end = i + 1 == l.chunks;
    const ChunkResult c = open_stream_chunk(cipher, key, i, at_end, s.data() + i * kSealedChunkSize,
                                            at_end ? l.last_length : kSealedChunkSize, plain.data());
    if (c.released) r.release(expected, plain.data(), c.plain);
    if (c.error.fault != PayloadFault::none) {
      r.error = c.error;
      return r;
    }
  }
  r.ok = true;
  return r;
}

// The stream fed to the reader in pieces that alternate between `step`
// bytes and a sealed chunk less one byte: every piece ends at another place
// in its chunk, small pieces fill a chunk bit by bit, and a stream of four
// chunks takes a few writes rather than one per byte.
Read streaming(const PayloadKey& key, const Bytes& s, size_t step, const Bytes& expected) {
  Read r;
  PayloadReader reader(key);
  const ByteSink sink = [&](const uint8_t* p, size_t n) {
    r.release(expected, p, n);
    return true;
  };
  bool ok = true;
  bool small = true;
  for (size_t at = 0, piece = step; ok && at < s.size(); at += piece, small = !small) {
    piece = small ? step : kSealedChunkSize - 1;
    ok = reader.write(s.data() + at, std::min(piece, s.size() - at), sink);
  }
  r.ok = ok && reader.finish(sink);
  r.error = reader.error();
  return r;
}

// n bytes of the pattern repeated (none: 0, 1, 2 .. 255, 0, 1 ..).  The
// pattern is copied once and the filled part doubled, so a long plaintext
// costs a few copies, not a loop over its bytes.
void repeated(const uint8_t* pattern, size_t pattern_size, size_t n, Bytes& out) {
  out.resize(n);
  if (n == 0) return;
  size_t filled = 0;
  if (pattern) {
    filled = std::min(pattern_size, n);
    std::memcpy(out.data(), pattern, filled);
  } else {
    for (; filled < 256 && filled < n; ++filled) out[filled] = uint8_t(filled);
  }
  while (filled < n) {
    const size_t more = std::min(filled, n - filled);
    std::memcpy(out.data() + filled, out.data(), more);
    filled += more;
  }
}

const Identities& identities() {
  static const Identities ids = [] {
    Identities i;
    X25519Identity id;
    parse_identity("AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0", id);
    i.x25519.push_back(id);
    i.passphrases.emplace_back(std::string_view("password"));
    i.max_work_factor = 10;
    return i;
  }();
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::age_read_all(data, size, identities());
  if (size < 7) return 0;

  const uint8_t op = data[0] % 6;
  const size_t length = (size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3]) % (3 * kPlainChunkSize + 100);
  const size_t where = size_t(data[4]) << 8 | data[5];
  const size_t step = 1 + size_t(data[6]) * 701;
  static Bytes plain, sealed, s;
  repeated(size > 7 ? data + 7 : nullptr, size - 7, length, plain);

  PayloadKey key;
  for (size_t i = 0; i < sizeof key.bytes; ++i) key.bytes[i] = uint8_t(i * 7);
  sealed.clear();
  {
    PayloadWriter w(key);
    const ByteSink sink = [&](const uint8_t* p, size_t n) {
      sealed.insert(sealed.end(), p, p + n);
      return true;
    };
    check(w.write(plain.data(), plain.size(), sink) && w.finish(sink));
  }
  check(sealed.size() == sealed_stream_size(length));

  s = sealed;
  const uint64_t chunks = plain_chunk_count(length);
  switch (op) {
    case 1: s.resize(where * 97 % (s.size() + 1)); break;
    case 2: s[where * 97 % s.size()] ^= uint8_t(1 << (where % 8)); break;
    case 3: s.insert(s.end(), where % 40, 0xaa); break;
    case 4:  // two chunks swapped
      if (chunks > 2) {
        const uint64_t j = 1 + where % (chunks - 2);
        std::swap_ranges(s.begin(), s.begin() + long(kSealedChunkSize), s.begin() + long(j * kSealedChunkSize));
      }
      break;
    case 5:  // a chunk dropped
      if (chunks > 1) {
        const uint64_t j = where % (chunks - 1);
        s.erase(s.begin() + long(j * kSealedChunkSize), s.begin() + long((j + 1) * kSealedChunkSize));
      }
      break;
    default: break;
  }

  const Read a = at_offsets(key, s, plain);
  const Read b = streaming(key, s, step, plain);
  // Both release the same bytes: as many, and each the plaintext's first.
  check(a.ok == b.ok && a.released == b.released && a.prefix && b.prefix);
  check(a.error.fault == b.error.fault && a.error.chunk == b.error.chunk && a.error.offset == b.error.offset);
  check(a.ok == (s == sealed));
  check(a.ok ? a.released == plain.size() : a.error.fault != PayloadFault::none);
  return 0;
}
