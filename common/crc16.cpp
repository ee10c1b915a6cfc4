#include "common/crc16.hpp"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KRF_CRC_FOLD 1
#endif

namespace krf {
namespace {

// Sixteen tables: table[0] is the classic byte table of the reflected
// polynomial 0xA001; table[k][b] is the CRC of byte b followed by k zero
// bytes, so eight input bytes fold into the CRC with eight look-ups, and the
// CRC of sixteen bytes from zero is the XOR of sixteen independent ones.
struct ArcTables {
  std::array<std::array<uint16_t, 256>, 16> t{};
  constexpr ArcTables() {
    for (unsigned b = 0; b < 256; ++b) {
      uint16_t c = static_cast<uint16_t>(b);
      for (int i = 0; i < 8; ++i) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
      t[0][b] = c;
    }
    for (int k = 1; k < 16; ++k)
      for (unsigned b = 0; b < 256; ++b) {
        uint16_t c = t[k - 1][b];
        t[k][b] = static_cast<uint16_t>((c >> 8) ^ t[0][c & 0xFF]);
      }
  }
};

constexpr ArcTables arc{};

struct XmodemTable {
  std::array<uint16_t, 256> t{};
  constexpr XmodemTable() {
    for (unsigned b = 0; b < 256; ++b) {
      uint16_t c = static_cast<uint16_t>(b << 8);
      for (int i = 0; i < 8; ++i) c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
      t[b] = c;
    }
  }
};

constexpr XmodemTable xmodem{};

#ifdef KRF_CRC_FOLD
// The carry-less form.  The message is a polynomial over GF(2) whose first
// bit (bit 0 of the first byte) has the highest degree, and the CRC is
// M(x) * x^16 mod P(x), P = x^16 + x^15 + x^2 + 1.  Sixteen bytes loaded
// little-endian hold, at bit s, the coefficient of x^(127-s) of their block;
// a 128-bit accumulator A is folded over the next block B as
//   A' = A.low * (x^191 mod P) + A.high * (x^127 mod P) + B,
// where the low 64 bits hold the higher degrees.  (A carry-less product of
// two such 64-bit halves comes out one degree short in the 128-bit frame;
// the constants carry the missing x.)  The last accumulator has the CRC of
// the whole message as its own CRC as sixteen bytes, which the tables give.

constexpr uint64_t kFold128Low = crc16_arc_x_pow_mod(128 + 64 - 1), kFold128High = crc16_arc_x_pow_mod(128 - 1);
constexpr uint64_t kFold512Low = crc16_arc_x_pow_mod(512 + 64 - 1), kFold512High = crc16_arc_x_pow_mod(512 - 1);

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i a, __m128i k, __m128i b) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// n >= 16.
__attribute__((target("pclmul,sse4.1"))) uint16_t crc16_arc_fold(const uint8_t* p, size_t n, uint16_t crc) {
  // The first n mod 16 bytes (or 16) are the first block behind leading zeros,
  // which leave a CRC from zero unchanged; the starting value is XORed into
  // the first two bytes of the message, which is the same as starting there.
  const size_t r = n % 16 == 0 ? 16 : n % 16;
  alignas(16) uint8_t head[32] = {};
  std::memcpy(head + 16 - r, p, r);
  head[16 - r] ^= static_cast<uint8_t>(crc);
  head[17 - r] ^= static_cast<uint8_t>(crc >> 8);  // head[16]: into the next block
  __m128i a = load16(head);
  const __m128i spill = load16(head + 16);
  p += r;
  n -= r;
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
  if (n >= 64 + 16) {
    // Four accumulators 64 bytes apart, then folded into one.
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
    __m128i a0 = a, a1 = _mm_xor_si128(load16(p), spill), a2 = load16(p + 16), a3 = load16(p + 32);
    p += 48;
    n -= 48;
    while (n >= 64) {
      a0 = fold(a0, k512, load16(p));
      a1 = fold(a1, k512, load16(p + 16));
      a2 = fold(a2, k512, load16(p + 32));
      a3 = fold(a3, k512, load16(p + 48));
      p += 64;
      n -= 64;
    }
    a = fold(fold(fold(a0, k128, a1), k128, a2), k128, a3);
  } else if (n > 0) {
    a = fold(a, k128, _mm_xor_si128(load16(p), spill));
    p += 16;
    n -= 16;
  }
  for (; n > 0; p += 16, n -= 16) a = fold(a, k128, load16(p));
  uint64_t w[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), a);
  uint16_t out = 0;
  for (int j = 0; j < 8; ++j) out ^= arc.t[15 - j][(w[0] >> (8 * j)) & 0xFF] ^ arc.t[7 - j][(w[1] >> (8 * j)) & 0xFF];
  return out;
}

bool have_clmul() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return yes;
}
#endif

}  // namespace

uint16_t crc16_arc_table(const void* data, size_t n, uint16_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto& t = arc.t;
  while (n >= 8) {
    crc = static_cast<uint16_t>(t[7][(p[0] ^ crc) & 0xFF] ^ t[6][(p[1] ^ (crc >> 8)) & 0xFF] ^ t[5][p[2]] ^
                                t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    n -= 8;
  }
  while (n--) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
  return crc;
}

bool crc16_arc_folds() {
#ifdef KRF_CRC_FOLD
  return have_clmul();
#else
  return false;
#endif
}

uint16_t crc16_arc(const void* data, size_t n, uint16_t crc) {
#ifdef KRF_CRC_FOLD
  if (n >= 16 && have_clmul()) return crc16_arc_fold(static_cast<const uint8_t*>(data), n, crc);
#endif
  return crc16_arc_table(data, n, crc);
}

uint16_t crc16_xmodem(const void* data, size_t n, uint16_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n--) crc = static_cast<uint16_t>((crc << 8) ^ xmodem.t[((crc >> 8) ^ *p++) & 0xFF]);
  return crc;
}

}  // namespace krf
