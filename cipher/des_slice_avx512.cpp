// The bit-sliced block function on 256-bit vectors with AVX-512's
// three-input logic (vpternlogq) and 32 vector registers.  This file alone
// is compiled for AVX-512 (F, VL, BW, DQ); it is called only when the
// processor has them.
#include <immintrin.h>

#include "cipher/des_slice.hpp"
#include "cipher/des_tables.hpp"

namespace krf::des_slice {
namespace {

struct Ops {
  using V = __m256i;
  static constexpr bool kLut3 = true;
  static V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V splat(uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
  static V key(const uint64_t* m) { return splat(*m); }
  template <int Imm>
  static V lut(V a, V b, V c) {
    return _mm256_ternarylogic_epi64(a, b, c, Imm);
  }
  template <int J>
  static V srl(V v) {
    return _mm256_srli_epi64(v, J);
  }
  template <int J>
  static V sll(V v) {
    return _mm256_slli_epi64(v, J);
  }
};

#include "cipher/des_slice_kernel.inc"

}  // namespace

void slice_avx512(const RoundKeys& table, uint8_t* blocks) { slice_run<Ops>(table, blocks); }

}  // namespace krf::des_slice
