#include "postwrap/armour.hpp"

#include <array>
#include <cstring>

#if defined(__x86_64__)
// GCC 12 warns about the undefined vectors inside its own AVX-512 intrinsics.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#define POSTWRAP_VECTORS 1
#endif

#include "common/crc16.hpp"
#include "common/file_names.hpp"
#include "common/posix_file.hpp"  // ascii_upper

namespace postwrap {
namespace {

using krf::ascii_upper;
using krf::crc16_arc;
using krf::dos_name_char;
using krf::is_plain_file_name;

constexpr char kHexDigits[] = "0123456789abcdef";

// Six bits to their character: v + 32, except that 0 is written as '`' so
// that no line ever holds a blank.
constexpr uint8_t six_bit_char(unsigned v) { return static_cast<uint8_t>(v == 0 ? '`' : v + 32); }

// Twelve bits to the two characters that carry them, stored in memory order,
// so each group of three bytes costs two look-ups.
struct PairTable {
  std::array<std::array<uint8_t, 2>, 4096> t{};
  constexpr PairTable() {
    for (unsigned v = 0; v < 4096; ++v) t[v] = {six_bit_char(v >> 6), six_bit_char(v & 63)};
  }
};
constexpr PairTable pairs{};

struct HexTable {
  std::array<std::array<uint8_t, 2>, 256> t{};
  constexpr HexTable() {
    for (unsigned v = 0; v < 256; ++v)
      t[v] = {static_cast<uint8_t>(kHexDigits[v >> 4]), static_cast<uint8_t>(kHexDigits[v & 15])};
  }
};
constexpr HexTable hex{};

void put_hex4(uint8_t* p, uint16_t v) {
  std::memcpy(p, hex.t[v >> 8].data(), 2);
  std::memcpy(p + 2, hex.t[v & 0xFF].data(), 2);
}

constexpr int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// hex_value of every byte.
struct HexValues {
  std::array<uint8_t, 256> v{};
  constexpr HexValues() {
    for (unsigned c = 0; c < 256; ++c) v[c] = static_cast<uint8_t>(hex_value(static_cast<uint8_t>(c)));
  }
};
constexpr HexValues hex_values{};

#ifdef POSTWRAP_VECTORS
// ---- the vector line coders (AVX-512 with VBMI and carry-less multiplication)
//
// A line's 60 characters and its CR LF sit in one 64-byte vector Z, with two
// zero bytes after them.  As a polynomial (the first bit the highest degree)
// Z is the message times x^16, so the line's CRC-16/ARC is Z mod P, with
// P = x^16 + x^15 + x^2 + 1.  Sixteen bytes loaded little-endian hold, at
// bit s, the coefficient of x^(127-s) of their block; a 64-bit half holds at
// bit t the coefficient of x^(63-t).  A carry-less product of two halves read
// as 128 bits comes out one degree short, which the constants make up:
//   - the four 16-byte blocks of Z are folded into one by multiplying each
//     half of block i (i < 3) by x^(128(3-i)+64) or x^(128(3-i)) mod P;
//   - that block is folded twice more, its high-degree half by x^64 mod P,
//     down to a polynomial T of degree below 64;
//   - T mod P by Barrett reduction: q = floor(floor(T / x^16) * mu / x^48),
//     mu = floor(x^64 / P), and T mod P = (T + q * P) mod x^16.

// floor(x^64 / P) * x^15 (degree 63) as a 64-bit half.
constexpr uint64_t barrett_half() {
  // Long division of x^64 by P in normal order (bit k is x^k).
  unsigned __int128 rem = static_cast<unsigned __int128>(1) << 64;
  uint64_t quot = 0;
  for (int k = 48; k >= 0; --k)
    if ((rem >> (k + 16)) & 1) {
      quot |= uint64_t{1} << k;
      rem ^= static_cast<unsigned __int128>(0x18005) << k;
    }
  const uint64_t shifted = quot << 15;
  uint64_t v = 0;
  for (int k = 0; k < 64; ++k)
    if ((shifted >> k) & 1) v |= uint64_t{1} << (63 - k);
  return v;
}

constexpr uint64_t kFold64 = krf::crc16_arc_x_pow_mod(63);
constexpr uint64_t kMu = barrett_half();
constexpr uint64_t kPLow = 0xA001ull << 48;  // x^15 + x^2 + 1

#define POSTWRAP_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,vpclmulqdq,pclmul")))

// Each block of Z times its power of x (the last block as it is): the four
// 128-bit lanes of the result add up to a polynomial congruent to Z.
POSTWRAP_TARGET inline __m512i lane_products(__m512i z) {
  const __m512i k = _mm512_set_epi64(0, 0, static_cast<long long>(krf::crc16_arc_x_pow_mod(127)), static_cast<long long>(krf::crc16_arc_x_pow_mod(191)),
                                     static_cast<long long>(krf::crc16_arc_x_pow_mod(255)), static_cast<long long>(krf::crc16_arc_x_pow_mod(319)),
                                     static_cast<long long>(krf::crc16_arc_x_pow_mod(383)), static_cast<long long>(krf::crc16_arc_x_pow_mod(447)));
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(z, k, 0x00), _mm512_clmulepi64_epi128(z, k, 0x11),
                                   _mm512_maskz_mov_epi64(0xC0, z), 0x96);
}

// From a 128-bit polynomial A in each lane to A mod P, in bits 64..79 of
// the lane: two folds of the high-degree half down to degree 63, then the
// Barrett reduction.
POSTWRAP_TARGET inline __m512i reduce_lanes(__m512i a) {
  const __m512i c = _mm512_set_epi64(static_cast<long long>(kPLow), static_cast<long long>(kFold64),
                                     static_cast<long long>(kPLow), static_cast<long long>(kFold64),
                                     static_cast<long long>(kPLow), static_cast<long long>(kFold64),
                                     static_cast<long long>(kPLow), static_cast<long long>(kFold64));
  const __m512i mu = _mm512_set1_epi64(static_cast<long long>(kMu));
  const __m512i zero = _mm512_setzero_si512();
  a = _mm512_xor_si512(_mm512_clmulepi64_epi128(a, c, 0x00), _mm512_unpackhi_epi64(zero, a));
  a = _mm512_xor_si512(_mm512_clmulepi64_epi128(a, c, 0x00), _mm512_unpackhi_epi64(zero, a));
  // T is the high half of each lane: q from floor(T / x^16) * mu, then q * P.
  const __m512i q = _mm512_clmulepi64_epi128(_mm512_slli_epi64(a, 16), mu, 0x01);
  const __m512i qp = _mm512_clmulepi64_epi128(_mm512_and_si512(q, _mm512_set1_epi64(static_cast<long long>(0xFFFFull << 48))), c, 0x10);
  return _mm512_and_si512(_mm512_xor_si512(_mm512_srli_epi64(a, 48), _mm512_srli_epi64(qp, 47)),
                          _mm512_set1_epi64(0xFFFF));
}

POSTWRAP_TARGET uint16_t line_crc(__m512i z) {
  const __m512i t = lane_products(z);
  const __m256i t2 = _mm256_xor_si256(_mm512_castsi512_si256(t), _mm512_extracti64x4_epi64(t, 1));
  const __m128i a = _mm_xor_si128(_mm256_castsi256_si128(t2), _mm256_extracti128_si256(t2, 1));
  return static_cast<uint16_t>(_mm_extract_epi16(_mm512_castsi512_si128(reduce_lanes(_mm512_castsi128_si512(a))), 4));
}

// Byte tables of the vector coders.
struct LineVectorTables {
  alignas(64) uint8_t spread[64] = {};  // group g's bytes b0 b1 b2 to 32-bit word g as b2 | b1 << 8 | b0 << 16
  alignas(64) uint8_t fields[64] = {};  // its characters: the 6-bit fields at bits 18, 12, 6 and 0
  alignas(64) uint8_t chars[64] = {};   // six_bit_char
  alignas(64) uint8_t finish[64] = {};  // CR LF and two zeros after the 60 characters
  alignas(64) uint8_t gather[64] = {};  // 24-bit words back to three bytes each
  alignas(64) uint8_t digits[64] = {};  // the hexadecimal digit of the low four bits
  constexpr LineVectorTables() {
    for (int i = 0; i < 64; ++i) {
      const int g = i / 4, k = i % 4;
      spread[i] = static_cast<uint8_t>(g < 15 && k < 3 ? 3 * g + 2 - k : 0);
      fields[i] = static_cast<uint8_t>((i % 8 < 4 ? 0 : 32) + 18 - 6 * k);
      chars[i] = six_bit_char(static_cast<unsigned>(i));
      finish[i] = static_cast<uint8_t>(i == 60 ? '\r' : i == 61 ? '\n' : 0);
      gather[i] = static_cast<uint8_t>(i < 45 ? 4 * (i / 3) + 2 - i % 3 : 0);
      digits[i] = static_cast<uint8_t>(kHexDigits[i % 16]);
    }
  }
};
constexpr LineVectorTables line_tables{};

constexpr uint64_t kFirst60 = ~uint64_t{0} >> 4;

// The vector Z of one line from its 45 source bytes; stores the line's
// characters and CR LF.
POSTWRAP_TARGET inline __m512i encode_chars(const uint8_t* in, uint8_t* line) {
  const __m512i src = _mm512_maskz_loadu_epi8((uint64_t{1} << kBytesPerLine) - 1, in);
  const __m512i six = _mm512_multishift_epi64_epi8(_mm512_load_si512(line_tables.fields),
                                                   _mm512_permutexvar_epi8(_mm512_load_si512(line_tables.spread), src));
  const __m512i z = _mm512_mask_blend_epi8(kFirst60, _mm512_load_si512(line_tables.finish),
                                           _mm512_permutexvar_epi8(six, _mm512_load_si512(line_tables.chars)));
  _mm512_mask_storeu_epi8(line + 4, (uint64_t{1} << 62) - 1, z);
  return z;
}

POSTWRAP_TARGET void encode_data_lines_vector(const uint8_t* in, size_t lines, uint8_t* out) {
  // Four lines at a time: their lane sums gathered into one vector (lane j
  // for line j), reduced together, and their CRCs written in hexadecimal
  // together (the nibbles at bits 12, 8, 4, 0 of each CRC through the digit
  // table).
  const __m512i nibbles = _mm512_set1_epi64(0x00000000'0004080Cll);
  const __m512i digits = _mm512_load_si512(line_tables.digits);
  size_t i = 0;
  for (; i + 4 <= lines; i += 4, in += 4 * kBytesPerLine, out += 4 * kLineBytes) {
    const __m512i p0 = lane_products(encode_chars(in, out));
    const __m512i p1 = lane_products(encode_chars(in + kBytesPerLine, out + kLineBytes));
    const __m512i p2 = lane_products(encode_chars(in + 2 * kBytesPerLine, out + 2 * kLineBytes));
    const __m512i p3 = lane_products(encode_chars(in + 3 * kBytesPerLine, out + 3 * kLineBytes));
    // [p0 lanes 0^2, 1^3, p1 lanes 0^2, 1^3], the same for p2, p3; then one lane each.
    const __m512i u01 = _mm512_xor_si512(_mm512_shuffle_i64x2(p0, p1, 0x44), _mm512_shuffle_i64x2(p0, p1, 0xEE));
    const __m512i u23 = _mm512_xor_si512(_mm512_shuffle_i64x2(p2, p3, 0x44), _mm512_shuffle_i64x2(p2, p3, 0xEE));
    const __m512i a = _mm512_xor_si512(_mm512_shuffle_i64x2(u01, u23, 0x88), _mm512_shuffle_i64x2(u01, u23, 0xDD));
    const __m512i crc = reduce_lanes(a);  // CRC of line j in bits 64..79 of lane j
    alignas(64) uint8_t hex4[64];
    _mm512_store_si512(hex4, _mm512_permutexvar_epi8(_mm512_multishift_epi64_epi8(nibbles, crc), digits));
    for (int j = 0; j < 4; ++j) std::memcpy(out + j * kLineBytes, hex4 + 16 * j + 8, 4);
  }
  for (; i < lines; ++i, in += kBytesPerLine, out += kLineBytes) put_hex4(out, line_crc(encode_chars(in, out)));
}

POSTWRAP_TARGET uint16_t decode_data_line_vector(const uint8_t* chars60, uint8_t* out45) {
  const __m512i z = _mm512_mask_blend_epi8(kFirst60, _mm512_load_si512(line_tables.finish),
                                           _mm512_maskz_loadu_epi8(kFirst60, chars60));
  const __m512i six = _mm512_and_si512(_mm512_sub_epi8(z, _mm512_set1_epi8(32)), _mm512_set1_epi8(63));
  const __m512i twelve = _mm512_maddubs_epi16(six, _mm512_set1_epi16(0x0140));      // c0 * 64 + c1, c2 * 64 + c3
  const __m512i words = _mm512_madd_epi16(twelve, _mm512_set1_epi32(0x00011000));  // 24 bits per group
  _mm512_mask_storeu_epi8(out45, (uint64_t{1} << kBytesPerLine) - 1,
                          _mm512_permutexvar_epi8(_mm512_load_si512(line_tables.gather), words));
  return line_crc(z);
}
#endif

// Upper-cases one part of a long name for its alias: blanks and dots are
// dropped, characters DOS does not allow become '_'; at most `keep` result.
std::string alias_part(std::string_view s, size_t keep) {
  std::string out;
  for (char ch : s) {
    if (out.size() == keep) break;
    if (ch == ' ' || ch == '.') continue;
    const char c = ascii_upper(ch);
    out.push_back(dos_name_char(c) ? c : '_');
  }
  return out;
}

}  // namespace

std::string header_name_for(std::string_view base) {
  if (base.size() <= kNameField && is_plain_file_name(base) && base.front() != ' ' && base.back() != ' ')
    return std::string(base);
  // Leading dots belong to the name, not to an extension.
  size_t first = base.find_first_not_of('.');
  std::string_view body = first == std::string_view::npos ? std::string_view{} : base.substr(first);
  size_t dot = body.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? body : body.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
  std::string alias = alias_part(stem, 6);
  if (alias.empty()) alias = "_";
  alias += "~1";
  std::string e = alias_part(ext, 3);
  if (!e.empty()) alias += "." + e;
  return alias;
}

void format_header_line(const ArmourHeader& h, uint8_t* line) {
  std::memset(line, '/', kLineChars);
  std::memcpy(line + 4, kMarker, 7);
  size_t n = h.name.size() < kNameField ? h.name.size() : kNameField;
  std::memcpy(line + 11, h.name.data(), n);
  put_hex4(line + 23, h.stamp.date);
  put_hex4(line + 27, h.stamp.time);
  uint64_t v = h.length > kMaxLength ? kMaxLength : h.length;
  for (int i = 42; i >= 31; --i) {
    line[i] = static_cast<uint8_t>('0' + v % 10);
    v /= 10;
  }
  if (h.has_check) {
    char digits[2 * krf::kWholeCheckSize + 1];
    krf::whole_check_hex(h.check, digits);
    line[kCheckOffset] = kCheckMark;
    std::memcpy(line + kCheckOffset + 1, digits, 2 * krf::kWholeCheckSize);
  }
  line[64] = '\r';
  line[65] = '\n';
  sign_header_line(line);
}

void sign_header_line(uint8_t* line) { put_hex4(line, crc16_arc(line + 4, 60)); }

HeaderCheck parse_header_line(const uint8_t* chars, ArmourHeader& h, uint16_t& stored_crc,
                              uint16_t& computed_crc) {
  if (std::memcmp(chars + 4, kMarker, 7) != 0) return HeaderCheck::not_armour;
  stored_crc = parse_hex4(chars);
  computed_crc = crc16_arc(chars + 4, 60);
  if (stored_crc != computed_crc) return HeaderCheck::bad_crc;
  uint64_t length = 0;
  for (int i = 31; i <= 42; ++i) {
    if (chars[i] < '0' || chars[i] > '9') return HeaderCheck::not_armour;
    length = length * 10 + (chars[i] - '0');
  }
  std::string_view field(reinterpret_cast<const char*>(chars + 11), kNameField);
  field = field.substr(0, field.find('/'));
  size_t b = field.find_first_not_of(' ');
  field = b == std::string_view::npos ? std::string_view{} : field.substr(b, field.find_last_not_of(' ') - b + 1);
  h.name.assign(field);
  h.stamp = DosStamp{parse_hex4(chars + 23), parse_hex4(chars + 27)};
  h.length = length;
  h.has_check = false;
  h.check = {};
  if (chars[kCheckOffset] == kCheckMark) {
    const uint8_t* d = chars + kCheckOffset + 1;
    bool digits = true;
    for (size_t i = 0; i < 2 * krf::kWholeCheckSize; ++i)
      digits = digits && ((d[i] >= '0' && d[i] <= '9') || (d[i] >= 'a' && d[i] <= 'f'));
    if (digits) {
      h.has_check = true;
      for (size_t i = 0; i < krf::kWholeCheckSize; ++i)
        h.check[i] = static_cast<uint8_t>(hex_value(d[2 * i]) << 4 | hex_value(d[2 * i + 1]));
    }
  }
  return HeaderCheck::ok;
}

uint16_t parse_hex4(const uint8_t* p) {
  const auto& v = hex_values.v;
  return static_cast<uint16_t>((v[p[0]] << 12) | (v[p[1]] << 8) | (v[p[2]] << 4) | v[p[3]]);
}

bool line_vectors_available() {
#ifdef POSTWRAP_VECTORS
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul");
  }();
  return yes;
#else
  return false;
#endif
}

void encode_data_line(const uint8_t* in, uint8_t* line) {
  uint8_t* q = line + 4;
  for (int g = 0; g < 15; ++g, in += 3, q += 4) {
    unsigned v = (unsigned{in[0]} << 16) | (unsigned{in[1]} << 8) | in[2];
    std::memcpy(q, pairs.t[v >> 12].data(), 2);
    std::memcpy(q + 2, pairs.t[v & 0xFFF].data(), 2);
  }
  line[64] = '\r';
  line[65] = '\n';
  put_hex4(line, crc16_arc(line + 4, 62));
}

void encode_data_lines_plain(const uint8_t* in, size_t lines, uint8_t* out) {
  for (size_t i = 0; i < lines; ++i, in += kBytesPerLine, out += kLineBytes) encode_data_line(in, out);
}

void encode_data_lines(const uint8_t* in, size_t lines, uint8_t* out) {
#ifdef POSTWRAP_VECTORS
  if (line_vectors_available()) {
    encode_data_lines_vector(in, lines, out);
    return;
  }
#endif
  encode_data_lines_plain(in, lines, out);
}

void decode_data_chars(const uint8_t* c, uint8_t* out) {
  for (int g = 0; g < 15; ++g, c += 4, out += 3) {
    unsigned v = ((c[0] - 32u) & 63) << 18 | ((c[1] - 32u) & 63) << 12 | ((c[2] - 32u) & 63) << 6 | ((c[3] - 32u) & 63);
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
  }
}

uint16_t decode_data_line_plain(const uint8_t* chars60, uint8_t* out45) {
  decode_data_chars(chars60, out45);
  return data_line_crc(chars60);
}

uint16_t decode_data_line(const uint8_t* chars60, uint8_t* out45) {
#ifdef POSTWRAP_VECTORS
  if (line_vectors_available()) return decode_data_line_vector(chars60, out45);
#endif
  return decode_data_line_plain(chars60, out45);
}

uint16_t data_line_crc(const uint8_t* chars60) {
  static constexpr uint8_t crlf[2] = {'\r', '\n'};
  return crc16_arc(crlf, 2, crc16_arc(chars60, 60));
}

}  // namespace postwrap
