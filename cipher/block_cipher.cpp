// Two forms of one block function:
//  - a table-driven one for single blocks and short runs (S-boxes merged
//    with P into eight 64-entry tables, IP and IP-1 by byte-indexed tables);
//  - a bit-sliced one for long runs: up to 256 blocks are transposed so that
//    each of 64 vectors holds one bit position of every block, the S-boxes
//    become straight-line logic (des_sboxes.inc) and every permutation is
//    free renaming (des_slice_kernel.inc, compiled once per instruction-set
//    level; the best level the processor runs is picked here, once).
//    Codebook passes and both directions of the chained mode have
//    independent block-function calls, so they all take this road.
#include "cipher/block_cipher.hpp"

#include <cstring>

#include "cipher/des_slice.hpp"
#include "cipher/des_tables.hpp"
#include "common/secure_clear.hpp"

namespace krf {
namespace {

using namespace des_tables;

// Nibble offsets of a round key, most significant first.
constexpr uint8_t kKeyNibbles[12] = {1, 8, 5, 10, 3, 14, 6, 11, 2, 13, 0, 9};

// ---- table-driven form ---------------------------------------------------

struct PermTables {
  uint64_t t[8][256] = {};
};

// Output bit i (1..64, 1 the most significant) takes input bit p[i-1].
constexpr PermTables make_perm(const uint8_t (&p)[64]) {
  PermTables pt{};
  for (int i = 1; i <= 64; ++i) {
    int in = p[i - 1] - 1;  // 0-based, from the most significant
    int byte = in / 8, bit = 7 - in % 8;
    for (int x = 0; x < 256; ++x)
      if (x & (1 << bit)) pt.t[byte][x] |= uint64_t{1} << (64 - i);
  }
  return pt;
}

constexpr PermTables kIPT = make_perm(kIP);
constexpr PermTables kFPT = make_perm(kFP);

inline uint64_t permute(const PermTables& pt, uint64_t v) {
  uint64_t r = 0;
  for (int b = 0; b < 8; ++b) r |= pt.t[b][(v >> (56 - 8 * b)) & 0xFF];
  return r;
}

// S-box s followed by P, indexed by the six input bits (first bit most
// significant): row from bits 1 and 6, column from bits 2..5.
struct SpTables {
  uint32_t t[8][64] = {};
};

constexpr SpTables make_sp() {
  SpTables sp{};
  for (int s = 0; s < 8; ++s)
    for (int x = 0; x < 64; ++x) {
      int row = ((x >> 4) & 2) | (x & 1), col = (x >> 1) & 15;
      uint32_t pre = uint32_t(kS[s][row * 16 + col]) << (28 - 4 * s);  // bits 4s+1..4s+4
      uint32_t out = 0;
      for (int i = 1; i <= 32; ++i)
        if (pre & (uint32_t{1} << (32 - kP[i - 1]))) out |= uint32_t{1} << (32 - i);
      sp.t[s][x] = out;
    }
  return sp;
}

constexpr SpTables kSP = make_sp();

inline uint32_t rotl32(uint32_t v, unsigned r) { return (v << (r & 31)) | (v >> ((32 - r) & 31)); }

inline uint64_t load_block(const uint8_t* b) {
  uint32_t hi = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  uint32_t lo = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
  return uint64_t(hi) << 32 | lo;
}

inline void store_block(uint8_t* b, uint64_t v) {
  for (int i = 0; i < 4; ++i) {
    b[i] = uint8_t(v >> (32 + 8 * i));
    b[4 + i] = uint8_t(v >> (8 * i));
  }
}

uint64_t des_block(const RoundKeys& rk, uint64_t v) {
  v = permute(kIPT, v);
  uint32_t l = uint32_t(v >> 32), r = uint32_t(v);
  for (int round = 0; round < 16; ++round) {
    const uint64_t k = rk.k[round];
    uint32_t f = 0;
    for (int s = 0; s < 8; ++s) {
      uint32_t e = rotl32(r, unsigned(4 * s + 31)) >> 26;
      f ^= kSP.t[s][e ^ ((k >> (42 - 6 * s)) & 63)];
    }
    uint32_t t = l ^ f;
    l = r;
    r = t;
  }
  return permute(kFPT, uint64_t(r) << 32 | l);
}

// ---- bit-sliced form ------------------------------------------------------

constexpr size_t kSliceThreshold = 16;  // below this many blocks the table form wins

using des_slice::kSliceBlocks;

using SliceFn = void (*)(const RoundKeys&, uint8_t*);

SliceFn form_function(int form) {
  switch (form) {
#if KRF_SLICE_X86
    case des_slice::kAvx2:
      return &des_slice::slice_avx2;
    case des_slice::kAvx512:
      return &des_slice::slice_avx512;
#endif
    default:
      return &des_slice::slice_portable;
  }
}

// The form of this processor, looked up once.
SliceFn chosen_function() {
  static const SliceFn fn = form_function(des_slice::chosen_form());
  return fn;
}

// nb (1..256) blocks through one form: a short slice is run in a copy
// padded with zeros.
void run_slice(SliceFn fn, const RoundKeys& rk, uint8_t* blocks, size_t nb) {
  if (nb == kSliceBlocks) {
    fn(rk, blocks);
    return;
  }
  alignas(64) uint8_t tmp[8 * kSliceBlocks] = {};
  std::memcpy(tmp, blocks, 8 * nb);
  fn(rk, tmp);
  std::memcpy(blocks, tmp, 8 * nb);
}

void crypt_blocks(const RoundKeys& rk, uint8_t* p, size_t nb) {
  while (nb >= kSliceThreshold) {
    size_t take = nb < kSliceBlocks ? nb : kSliceBlocks;
    run_slice(chosen_function(), rk, p, take);
    p += 8 * take;
    nb -= take;
  }
  for (; nb > 0; --nb, p += 8) store_block(p, des_block(rk, load_block(p)));
}

inline void xor8(uint8_t* d, const uint8_t* s) {
  uint64_t a, b;
  std::memcpy(&a, d, 8);
  std::memcpy(&b, s, 8);
  a ^= b;
  std::memcpy(d, &a, 8);
}

}  // namespace

void set_block_key(RoundKeys& table, const uint8_t key[8], int direction) {
  uint8_t n[16];
  for (int i = 0; i < 8; ++i) {
    n[2 * i] = key[i] >> 4;
    n[2 * i + 1] = key[i] & 15;
  }
  for (int r = 0; r < 16; ++r) {
    uint64_t k = 0;
    for (int j = 0; j < 12; ++j) k = (k << 4) | n[(r + kKeyNibbles[j]) & 15];
    table.k[direction == kDecipher ? 15 - r : r] = k;
  }
  secure_clear(n, sizeof n);  // the nibbles are key material
  expand_round_keys(table);
}

void expand_round_keys(RoundKeys& table) {
  // Key bit e (0..47, 0 the most significant) of round r as a word.
  auto bit = [&](int r, int e) { return uint64_t{0} - ((table.k[r] >> (47 - e)) & 1); };
  // The first expansion position reading each bit of a half, and the rest.
  int first[32];
  for (int j = 0; j < 32; ++j) first[j] = -1;
  int second[16], n = 0;
  for (int e = 0; e < 48; ++e) {
    const int j = kE[e] - 1;
    if (first[j] < 0)
      first[j] = e;
    else
      second[n++] = e;
  }
  auto keyed = [&](int r, int j) { return r >= 0 && r < 16 ? bit(r, first[j]) : uint64_t{0}; };
  for (int r = 0; r < 16; ++r) {
    for (int j = 0; j < 32; ++j) table.update[r][j] = keyed(r - 1, j) ^ keyed(r + 1, j);
    for (int s = 0; s < 16; ++s) table.second[r][s] = bit(r, second[s]) ^ bit(r, first[kE[second[s]] - 1]);
  }
  for (int j = 0; j < 32; ++j) {
    table.first[j] = keyed(0, j);
    table.last[j] = keyed(15, j);
  }
}

void block_crypt(const RoundKeys& table, uint8_t block[8]) { store_block(block, des_block(table, load_block(block))); }

void ecb_pass(const RoundKeys& table, size_t n, uint8_t* buffer) { crypt_blocks(table, buffer, n / 8); }

void chained_encipher(const RoundKeys& table, size_t n, uint8_t* buffer) {
  size_t nb = n / 8;
  // Walking down, block i-1 still holds its plaintext when block i takes it.
  for (size_t i = nb; i-- > 1;) xor8(buffer + 8 * i, buffer + 8 * (i - 1));
  crypt_blocks(table, buffer, nb);
}

void chained_decipher(const RoundKeys& table, size_t n, uint8_t* buffer) {
  size_t nb = n / 8;
  crypt_blocks(table, buffer, nb);
  for (size_t i = 1; i < nb; ++i) xor8(buffer + 8 * i, buffer + 8 * (i - 1));
}

}  // namespace krf

namespace krf::des_slice {

const char* form_name(int form) {
  switch (form) {
    case kPortable:
      return "portable";
    case kAvx2:
      return "avx2";
    case kAvx512:
      return "avx512";
    default:
      return "?";
  }
}

bool form_available(int form) {
  switch (form) {
    case kPortable:
      return true;
#if KRF_SLICE_X86
    case kAvx2:
      return __builtin_cpu_supports("avx2");
    case kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
#endif
    default:
      return false;
  }
}

int chosen_form() {
  static const int form = [] {
#if KRF_SLICE_X86
    __builtin_cpu_init();
#endif
    for (int f = kFormCount - 1; f > kPortable; --f)
      if (form_available(f)) return f;
    return int(kPortable);
  }();
  return form;
}

void slice_blocks(int form, const RoundKeys& table, uint8_t* blocks, size_t nb) {
  run_slice(form_function(form), table, blocks, nb);
}

}  // namespace krf::des_slice
