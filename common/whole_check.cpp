/*
 * Computes a two-level hash: the bytes of the open piece go into one state, and each finished
 * piece's canonical digest goes into a second state, whose own digest is cut to its first bytes.
 * Digests made elsewhere enter that second state directly, so both ways of adding must follow the
 * order of the file. Finishing closes a short last piece and leaves both states reset for another
 * sum.
 */
#include "common/whole_check.hpp"

#include <xxhash.h>
#if KRF_XXH3_DISPATCH
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cstring>

namespace krf {

namespace {

XXH3_state_t* state(void* p) { return static_cast<XXH3_state_t*>(p); }

// The library's forms that use the widest vectors the processor has, where
// it has them (AVX2 and AVX-512 hash three times as fast as the SSE2 form
// the plain calls are built for); the same values either way.
#if KRF_XXH3_DISPATCH
XXH128_hash_t hash128(const void* data, size_t size) { return XXH3_128bits_dispatch(data, size); }
void update128(void* s, const void* data, size_t size) { XXH3_128bits_update_dispatch(state(s), data, size); }
#else
XXH128_hash_t hash128(const void* data, size_t size) { return XXH3_128bits(data, size); }
void update128(void* s, const void* data, size_t size) { XXH3_128bits_update(state(s), data, size); }
#endif

// Null when the allocation or the first reset fails; ready() then reports false.
void* new_state() {
  XXH3_state_t* s = XXH3_createState();
  if (s && XXH3_128bits_reset(s) != XXH_OK) {
    XXH3_freeState(s);
    s = nullptr;
  }
  return s;
}

PieceDigest canonical(XXH128_hash_t h) {
  XXH128_canonical_t c;
  XXH128_canonicalFromHash(&c, h);
  PieceDigest out;
  static_assert(sizeof c.digest == std::tuple_size_v<PieceDigest>);
  std::memcpy(out.data(), c.digest, out.size());
  return out;
}

PieceDigest final_digest(void* s) {
  const PieceDigest d = canonical(XXH3_128bits_digest(state(s)));
  // The reset lets the same state take the next piece, or the next sum, without a new allocation.
  XXH3_128bits_reset(state(s));
  return d;
}

}  // namespace

PieceDigest piece_digest(const void* data, size_t size) { return canonical(hash128(data, size)); }

WholeCheck::WholeCheck() : whole_(new_state()), piece_(new_state()) {}

WholeCheck::~WholeCheck() {
  XXH3_freeState(state(whole_));
  XXH3_freeState(state(piece_));
}

void WholeCheck::add(const void* data, size_t size) {
  if (!ready()) return;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // Takes no more than the open piece still lacks: with 100,000 bytes in it, an add of 50,000
    // puts in 31,072, closes the piece and starts the next with 18,928.
    const size_t n = std::min(size, kWholeCheckPiece - filled_);
    update128(piece_, p, n);
    filled_ += n;
    p += n;
    size -= n;
    if (filled_ == kWholeCheckPiece) close_piece();
  }
}

void WholeCheck::close_piece() {
  const PieceDigest d = final_digest(piece_);
  XXH3_128bits_update(state(whole_), d.data(), d.size());
  filled_ = 0;
}

void WholeCheck::add_piece(const PieceDigest& digest) {
  if (ready()) XXH3_128bits_update(state(whole_), digest.data(), digest.size());
}

WholeCheckValue WholeCheck::finish() {
  WholeCheckValue out{};
  if (!ready()) return out;
  // A length that is an exact multiple of the piece size adds no empty piece here, and empty input
  // gives the hash of no digests at all.
  if (filled_ > 0) close_piece();
  const PieceDigest d = final_digest(whole_);
  std::memcpy(out.data(), d.data(), kWholeCheckSize);
  return out;
}

WholeCheckValue whole_check_of(const void* data, size_t size) {
  WholeCheck check;
  check.add(data, size);
  return check.finish();
}

void whole_check_hex(const WholeCheckValue& value, char out[2 * kWholeCheckSize + 1]) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < kWholeCheckSize; ++i) {
    out[2 * i] = kDigits[value[i] >> 4];
    out[2 * i + 1] = kDigits[value[i] & 15];
  }
  out[2 * kWholeCheckSize] = '\0';
}

}  // namespace krf
