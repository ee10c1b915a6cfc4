// The age payload's reader, on streams that were sealed whole and then
// changed.
//
// Input: byte 0 picks a change, bytes 1..3 the plaintext's length (up to
// five chunks), bytes 4..5 where the change falls, byte 6 the streaming
// reader's piece size; the rest is repeated as the plaintext.  The stream is
// read at fixed offsets and as a stream: both must agree, release only a
// prefix of the plaintext, and succeed exactly when the stream is the one
// that was sealed.  The whole input is also read as an age file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

struct Read {
  Bytes released;
  PayloadError error;
  bool ok = false;
};

Read at_offsets(const PayloadKey& key, const Bytes& s) {
  Read r;
  const StreamLayout l = stream_layout(s.size());
  ChunkCipher cipher;
  static Bytes plain(kPlainChunkSize);
  for (uint64_t i = 0; i < l.chunks; ++i) {
    const bool at_end = i + 1 == l.chunks;
    const ChunkResult c = open_stream_chunk(cipher, key, i, at_end, s.data() + i * kSealedChunkSize,
                                            at_end ? l.last_length : kSealedChunkSize, plain.data());
    if (c.released) r.released.insert(r.released.end(), plain.begin(), plain.begin() + long(c.plain));
    if (c.error.fault != PayloadFault::none) {
      r.error = c.error;
      return r;
    }
  }
  r.ok = true;
  return r;
}

Read streaming(const PayloadKey& key, const Bytes& s, size_t step) {
  Read r;
  PayloadReader reader(key);
  const ByteSink sink = [&](const uint8_t* p, size_t n) {
    r.released.insert(r.released.end(), p, p + n);
    return true;
  };
  bool ok = true;
  for (size_t at = 0; ok && at < s.size(); at += step) ok = reader.write(s.data() + at, std::min(step, s.size() - at), sink);
  r.ok = ok && reader.finish(sink);
  r.error = reader.error();
  return r;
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
  const size_t length = (size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3]) % (5 * kPlainChunkSize + 100);
  const size_t where = size_t(data[4]) << 8 | data[5];
  const size_t step = 1 + size_t(data[6]) * 701;
  Bytes plain(length);
  for (size_t i = 0; i < length; ++i) plain[i] = size > 7 ? data[7 + i % (size - 7)] : uint8_t(i);

  PayloadKey key;
  for (size_t i = 0; i < sizeof key.bytes; ++i) key.bytes[i] = uint8_t(i * 7);
  Bytes sealed;
  {
    PayloadWriter w(key);
    const ByteSink sink = [&](const uint8_t* p, size_t n) {
      sealed.insert(sealed.end(), p, p + n);
      return true;
    };
    check(w.write(plain.data(), plain.size(), sink) && w.finish(sink));
  }
  check(sealed.size() == sealed_stream_size(length));

  Bytes s = sealed;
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

  const Read a = at_offsets(key, s);
  const Read b = streaming(key, s, step);
  check(a.ok == b.ok && a.released == b.released);
  check(a.error.fault == b.error.fault && a.error.chunk == b.error.chunk && a.error.offset == b.error.offset);
  check(a.ok == (s == sealed));
  check(a.ok ? a.released == plain : a.error.fault != PayloadFault::none);
  check(a.released.size() <= plain.size() && std::equal(a.released.begin(), a.released.end(), plain.begin()));
  return 0;
}
