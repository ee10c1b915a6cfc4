/*
 * Applies two key-dependent XOR layers and a reversal of short byte runs, followed on levels 1 and
 * 3 by the block cipher; deciphering undoes these steps in reverse order. prepare_key_context has
 * to run first: it folds both XOR layers into one pad and tabulates the reversal of a full chunk.
 * Buffers of up to 2048 bytes use that pad, with the tables serving full chunks only, while longer
 * ones go through the separate layer functions. A cleared context has length 0, which makes both
 * buffer transforms return without touching the data.
 */
#include "cipher/layers.hpp"

#include <cstring>

#include "common/secure_clear.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KRF_HAVE_X86 1
#endif

namespace krf {

const uint16_t kKeystreamPeriods[50] = {
    1009, 1031, 1049, 1069, 1091, 1109, 1129, 1151, 1171, 1193, 1213, 1229, 1249, 1277, 1289, 1319, 1361,
    1367, 1373, 1399, 1409, 1429, 1451, 1471, 1489, 1511, 1531, 1549, 1571, 1597, 1609, 1637, 1657, 1669,
    1693, 1709, 1733, 1753, 1777, 1789, 1811, 1831, 1861, 1871, 1889, 1913, 1931, 1949, 1973, 1993};

namespace {

// Must be no less than the largest table entry, 1993, because build_keystream writes a whole
// period without checking the room in ks.
constexpr size_t kMaxPeriod = 1999;

// L2's keystream of P bytes for key string s of m characters; returns P.
size_t build_keystream(const uint8_t* s, size_t m, uint16_t sum, uint8_t* ks) {
  // For "AB" the sum is 131, so entry 31 gives a period of 1637. acc starts at 83 hex; adding 41
  // makes C4 and the first byte 41 ^ C4 = 85, then adding 42 wraps to 06 and gives 42 ^ 06 = 44. m
  // must not be 0.
  size_t p = kKeystreamPeriods[sum % 50];
  uint8_t acc = uint8_t(sum);
  for (size_t j = 0, i = 0; j < p; ++j) {
    uint8_t c = s[i];
    if (++i == m) i = 0;
    acc = uint8_t(acc + c);
    ks[j] = uint8_t(c ^ acc);
  }
  return p;
}

// The last run may be short: n = 10 with k = 4 reverses bytes 0..3, 4..7 and 8..9. Run bounds
// depend only on n and k, so a second pass restores the input. k must not be 0.
void reverse_runs(size_t n, unsigned k, uint8_t* b) {
  for (size_t start = 0; start < n; start += k) {
    size_t end = start + k < n ? start + k : n;
    for (size_t i = start, j = end - 1; i < j; ++i, --j) {
      uint8_t t = b[i];
      b[i] = b[j];
      b[j] = t;
    }
  }
}

inline void xor_bytes(uint8_t* d, const uint8_t* s, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b;
    // memcpy permits any alignment; record data starts two bytes into its record.
    std::memcpy(&a, d + i, 8);
    std::memcpy(&b, s + i, 8);
    a ^= b;
    std::memcpy(d + i, &a, 8);
  }
  for (; i < n; ++i) d[i] ^= s[i];
}

#ifdef KRF_HAVE_X86
// buffer = L3(buffer) ^ pad over a full chunk: each 16 output bytes come
// from the previous, the same and the next 16 input bytes through three
// byte shuffles (a run of up to 17 bytes moves a byte by at most 16).
__attribute__((target("ssse3"))) void reverse_xor_chunk_ssse3(const uint8_t (*mask)[3][16], const uint8_t* pad,
                                                               uint8_t* buffer) {
  constexpr size_t kVecs = kChunkSize / 16;
  __m128i prev = _mm_setzero_si128();
  __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer));
  for (size_t q = 0; q < kVecs; ++q) {
    // next is loaded before the store below, and prev and cur keep input bytes already overwritten
    // in the buffer, which is what makes the work in place possible.
    __m128i next = q + 1 < kVecs ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + 16 * (q + 1)))
                                 : _mm_setzero_si128();
    // Each output position has a source index in exactly one of the three masks and 80 hex in the
    // others, so OR joins the parts. Masks and pad need 16-byte alignment for these loads; the
    // buffer does not.
    __m128i r = _mm_shuffle_epi8(prev, _mm_load_si128(reinterpret_cast<const __m128i*>(mask[q][0])));
    r = _mm_or_si128(r, _mm_shuffle_epi8(cur, _mm_load_si128(reinterpret_cast<const __m128i*>(mask[q][1]))));
    r = _mm_or_si128(r, _mm_shuffle_epi8(next, _mm_load_si128(reinterpret_cast<const __m128i*>(mask[q][2]))));
    r = _mm_xor_si128(r, _mm_load_si128(reinterpret_cast<const __m128i*>(pad + 16 * q)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + 16 * q), r);
    prev = cur;
    cur = next;
  }
}

bool have_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}
#endif

// buffer = L3(buffer) ^ pad for a full chunk.
void reverse_xor_chunk(const KeyContext& key, const uint8_t* pad, uint8_t* buffer) {
#ifdef KRF_HAVE_X86
  if (have_ssse3()) {
    reverse_xor_chunk_ssse3(key.shuffle, pad, buffer);
    return;
  }
#endif
  reverse_runs(kChunkSize, key.run, buffer);
  xor_bytes(buffer, pad, kChunkSize);
}

// L1, L2, L3 (encipher) and L3, L2, L1 (decipher) for n <= 2048.
void prop_encipher(const KeyContext& key, size_t n, uint8_t* b) {
  // The masks and pad_reversed hold only for 2048 bytes. With run 5 and n = 12 the last run is
  // bytes 10..11, whereas in a full chunk it is 10..14.
  if (n == kChunkSize) {
    reverse_xor_chunk(key, key.pad_reversed, b);  // L3(b ^ pad) = L3(b) ^ L3(pad)
  } else {
    xor_bytes(b, key.pad, n);
    reverse_runs(n, key.run, b);
  }
}

void prop_decipher(const KeyContext& key, size_t n, uint8_t* b) {
  if (n == kChunkSize) {
    // The reversal comes first here, so the pad is applied in its normal order.
    reverse_xor_chunk(key, key.pad, b);
  } else {
    reverse_runs(n, key.run, b);
    xor_bytes(b, key.pad, n);
  }
}

// Buffers longer than a chunk: the layers one by one.
void layers_forward(const KeyContext& key, size_t n, uint8_t* b) {
  // Both XOR streams and the runs continue past byte 2048 instead of restarting, so one call on
  // 4096 bytes differs from two calls on 2048 and the pad cannot be reused.
  xor_key_layer(n, key.key_string, b);
  xor_keystream_layer(n, key.key_string, b);
  reverse_chunks_layer(n, key.key_string, b);
}

void layers_backward(const KeyContext& key, size_t n, uint8_t* b) {
  reverse_chunks_layer(n, key.key_string, b);
  xor_keystream_layer(n, key.key_string, b);
  xor_key_layer(n, key.key_string, b);
}

}  // namespace

uint16_t key_string_sum(const char* s) {
  uint16_t sum = 0;
  // Reading unsigned bytes makes characters above 127 add their full value.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) sum = uint16_t(sum + *p);
  return sum;
}

unsigned reversal_run_length(const char* s) {
  // "AB" gives (131 + 2) mod 16 = 5, so runs of 7 bytes.
  return unsigned((key_string_sum(s) + std::strlen(s)) % 16) + 2;
}

void xor_key_layer(size_t n, const char* s, uint8_t* buffer) {
  size_t m = std::strlen(s);
  // With m = 0 the index would never wrap and would run past the string.
  if (m == 0) return;
  for (size_t j = 0, i = 0; j < n; ++j) {
    buffer[j] ^= uint8_t(s[i]);
    if (++i == m) i = 0;
  }
}

void xor_keystream_layer(size_t n, const char* s, uint8_t* buffer) {
  size_t m = std::strlen(s);
  if (m == 0) return;
  uint8_t ks[kMaxPeriod];
  size_t p = build_keystream(reinterpret_cast<const uint8_t*>(s), m, key_string_sum(s), ks);
  for (size_t j = 0, i = 0; j < n; ++j) {
    buffer[j] ^= ks[i];
    if (++i == p) i = 0;
  }
  secure_clear(ks, sizeof ks);
}

void reverse_chunks_layer(size_t n, const char* s, uint8_t* buffer) {
  // Without this test an empty string would still get a run length of 2 and swap neighbouring
  // bytes.
  if (*s == '\0') return;
  reverse_runs(n, reversal_run_length(s), buffer);
}

KeyContext::~KeyContext() { clear_key_context(*this); }

void clear_key_context(KeyContext& ctx) { secure_clear(&ctx, sizeof ctx); }

bool prepare_key_context(KeyContext& ctx, const char* s, const uint8_t block_key[8]) {
  // Clearing first means a rejected key leaves length 0, and it supplies the NUL that the copy
  // below omits. s and block_key must therefore not point into ctx.
  clear_key_context(ctx);
  size_t m = strnlen(s, kMaxKeyStringLength + 1);
  if (m == 0 || m > kMaxKeyStringLength) return false;
  std::memcpy(ctx.key_string, s, m);
  ctx.length = m;
  ctx.sum = key_string_sum(ctx.key_string);
  ctx.run = reversal_run_length(ctx.key_string);

  uint8_t ks[kMaxPeriod];
  const auto* us = reinterpret_cast<const uint8_t*>(ctx.key_string);
  ctx.period = uint16_t(build_keystream(us, m, ctx.sum, ks));
  // Position j takes the key byte at j mod m and the keystream byte at j mod P, the same bytes the
  // two separate layers would use.
  for (size_t j = 0; j < kChunkSize; ++j) ctx.pad[j] = uint8_t(us[j % m] ^ ks[j % ctx.period]);
  secure_clear(ks, sizeof ks);
  std::memcpy(ctx.pad_reversed, ctx.pad, kChunkSize);
  reverse_runs(kChunkSize, ctx.run, ctx.pad_reversed);

  std::memset(ctx.shuffle, 0x80, sizeof ctx.shuffle);  // 0x80: the shuffle gives 0
  for (size_t o = 0; o < kChunkSize; ++o) {
    size_t start = o / ctx.run * ctx.run;
    size_t end = start + ctx.run < kChunkSize ? start + ctx.run : kChunkSize;
    // Mirrors o within its run. With run 5, o = 15 lies in 15..19 and comes from 19: vector 1 seen
    // from vector 0, so slot 2 (next), byte 3. The longest run, 17, moves a byte by 16 at most,
    // which keeps the slot within 0..2.
    size_t src = start + end - 1 - o;
    size_t q = o / 16, sq = src / 16;
    ctx.shuffle[q][sq + 1 - q][o % 16] = uint8_t(src % 16);
  }

  set_block_key(ctx.encipher_keys, block_key, kEncipher);
  set_block_key(ctx.decipher_keys, block_key, kDecipher);
  return true;
}

void encipher_buffer(uint8_t level, size_t n, const KeyContext& key, uint8_t* buffer) {
  if (level > kLevelDesCbc || key.length == 0) return;
  // Level 2's thirteen passes (L1 L2 L3 L1 L2 L1 L2 L3 L1 L2 L1 L2 L3) reduce
  // to L1 L2 L3: the XOR layers commute and cancel in pairs, and L3 is its own
  // inverse.  The bytes are those of the full sequence.
  if (n <= kChunkSize)
    prop_encipher(key, n, buffer);
  else
    layers_forward(key, n, buffer);
  // Works on the layers' output. A tail of n mod 8 bytes gets the layers alone: for n = 2045 that
  // is the last 5 bytes.
  if (level == kLevelDes) ecb_pass(key.encipher_keys, n, buffer);
  if (level == kLevelDesCbc) chained_encipher(key.encipher_keys, n, buffer);
}

void decipher_buffer(uint8_t level, size_t n, const KeyContext& key, uint8_t* buffer) {
  if (level > kLevelDesCbc || key.length == 0) return;
  // The block cipher was applied last, so it has to come off before the layers.
  if (level == kLevelDes) ecb_pass(key.decipher_keys, n, buffer);
  if (level == kLevelDesCbc) chained_decipher(key.decipher_keys, n, buffer);
  if (n <= kChunkSize)
    prop_decipher(key, n, buffer);
  else
    layers_backward(key, n, buffer);
}

}  // namespace krf
