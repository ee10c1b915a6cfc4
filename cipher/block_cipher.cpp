// Two forms of one block function:
//  - a table-driven one for single blocks and short runs (S-boxes merged
//    with P into eight 64-entry tables, IP and IP-1 by byte-indexed tables);
//  - a bit-sliced one for long runs: up to 256 blocks are transposed so that
//    each of 64 vectors holds one bit position of every block, the S-boxes
//    become straight-line logic (des_sboxes.inc) and every permutation is
//    free renaming.  Codebook passes and both directions of the chained mode
//    have independent block-function calls, so they all take this road.
#include "cipher/block_cipher.hpp"

#include <cstring>

namespace krf {
namespace {

// FIPS 46 tables, bit numbers 1..64 (1 the most significant).
constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                             38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                             36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                             34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7, 0, 15, 7,  4,  14, 2,  13, 1,  10, 6, 12, 11, 9,  5,  3,  8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0, 15, 12, 8, 2,  4,  9,  1,  7,  5,  11, 3, 14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7, 15, 2,  8,  14, 12, 0, 1, 10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15, 13, 8,  10, 1, 3,  15, 4,  2,  11, 6, 7, 12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7, 0,  9, 3,  4,  6,  10, 2,  8, 5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,  1,  10, 13, 0, 6,  9,  8,  7,  4,  15, 14, 3, 11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15, 13, 8,  11, 5, 6,  15, 0, 3,  4, 7, 2,  12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,  3,  15, 0,  6, 10, 1,  13, 8, 9, 4, 5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4, 7,  13, 1,  5,  0, 15, 10, 3,  9, 8, 6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14, 11, 8,  12, 7,  1, 14, 2,  13, 6,  15, 0, 9,  10, 4, 5, 3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12, 9, 5,  6,  1, 13, 14, 0,  11, 3, 8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1, 7,  6,  0, 8, 13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1, 13, 0,  11, 7, 4,  9,  1,  10, 14, 3, 5,  12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2, 6,  11, 13, 8, 1,  4,  10, 7,  9,  5, 0,  15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7, 1,  15, 13, 8,  10, 3,  7, 4,  12, 5,  6,  11, 0, 14, 9, 2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3, 5,  6, 11},
};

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

// Vec values never cross a call boundary that matters: everything below is
// internal and inlined into slice_blocks.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef uint64_t Vec __attribute__((vector_size(32)));  // 4 lanes of 64 blocks
constexpr size_t kSliceBlocks = 256;
constexpr size_t kSliceThreshold = 16;  // below this many blocks the table form wins

#include "cipher/des_sboxes.inc"

// Post-P position (0-based) of pre-P bit q (1..32).
struct InvP {
  uint8_t at[33] = {};
};
constexpr InvP make_invp() {
  InvP v{};
  for (int i = 1; i <= 32; ++i) v.at[kP[i - 1]] = uint8_t(i - 1);
  return v;
}
constexpr InvP kInvP = make_invp();

inline Vec splat(uint64_t x) { return Vec{x, x, x, x}; }

// In-place transpose of 64 x 64 bit matrices, one per lane: afterwards row c
// holds, at bit 63 - r, what row r held at bit 63 - c.  Its own inverse.
inline void transpose(Vec* a) {
  Vec m = splat(0x00000000FFFFFFFFull);
  for (int j = 32; j != 0; j >>= 1, m = m ^ (m << j)) {
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      Vec t = (a[k] ^ (a[k | j] >> j)) & m;
      a[k] ^= t;
      a[k | j] ^= t << j;
    }
  }
}

inline Vec key_bit(uint64_t k, int bit) {  // bit 0 = most significant of 48
  return splat(uint64_t{0} - ((k >> (47 - bit)) & 1));
}

// One round: a ^= f(b, k), on bit-sliced halves (index j = bit j+1).
#define KRF_SBOX(N, S)                                                                                        \
  des_s##N(b[kE[6 * S] - 1] ^ key_bit(k, 6 * S), b[kE[6 * S + 1] - 1] ^ key_bit(k, 6 * S + 1),                 \
           b[kE[6 * S + 2] - 1] ^ key_bit(k, 6 * S + 2), b[kE[6 * S + 3] - 1] ^ key_bit(k, 6 * S + 3),           \
           b[kE[6 * S + 4] - 1] ^ key_bit(k, 6 * S + 4), b[kE[6 * S + 5] - 1] ^ key_bit(k, 6 * S + 5),           \
           a[kInvP.at[4 * S + 1]], a[kInvP.at[4 * S + 2]], a[kInvP.at[4 * S + 3]], a[kInvP.at[4 * S + 4]])

inline void slice_round(Vec* a, const Vec* b, uint64_t k) {
  KRF_SBOX(1, 0);
  KRF_SBOX(2, 1);
  KRF_SBOX(3, 2);
  KRF_SBOX(4, 3);
  KRF_SBOX(5, 4);
  KRF_SBOX(6, 5);
  KRF_SBOX(7, 6);
  KRF_SBOX(8, 7);
}
#undef KRF_SBOX

// One copy per instruction-set level, picked when the program loads.  Not
// under a sanitizer: the picker runs before the sanitizer's runtime is up.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define KRF_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define KRF_CLONES
#endif

// The block function on nb (1..256) consecutive blocks, in place.
KRF_CLONES void slice_blocks(const RoundKeys& rk, uint8_t* blocks, size_t nb) {
  alignas(32) Vec x[64];
  alignas(32) Vec half[2][32];
  for (int k = 0; k < 64; ++k) {
    Vec v = splat(0);
    for (int g = 0; g < 4; ++g) {
      size_t i = size_t(64 * g + k);
      if (i < nb) v[g] = load_block(blocks + 8 * i);
    }
    x[k] = v;
  }
  transpose(x);  // x[c]: bit c+1 of the DES input of every block
  for (int j = 0; j < 32; ++j) {
    half[0][j] = x[kIP[j] - 1];
    half[1][j] = x[kIP[32 + j] - 1];
  }
  for (int round = 0; round < 16; round += 2) {
    slice_round(half[0], half[1], rk.k[round]);
    slice_round(half[1], half[0], rk.k[round + 1]);
  }
  // half[1] is now R16 and half[0] L16; the pre-output is R16 L16.
  for (int i = 0; i < 64; ++i) {
    int j = kFP[i] - 1;
    x[i] = j < 32 ? half[1][j] : half[0][j - 32];
  }
  transpose(x);
  for (int k = 0; k < 64; ++k)
    for (int g = 0; g < 4; ++g) {
      size_t i = size_t(64 * g + k);
      if (i < nb) store_block(blocks + 8 * i, x[k][g]);
    }
}

void crypt_blocks(const RoundKeys& rk, uint8_t* p, size_t nb) {
  while (nb >= kSliceThreshold) {
    size_t take = nb < kSliceBlocks ? nb : kSliceBlocks;
    slice_blocks(rk, p, take);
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
  volatile uint8_t* vn = n;  // the nibbles are key material
  for (int i = 0; i < 16; ++i) vn[i] = 0;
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
