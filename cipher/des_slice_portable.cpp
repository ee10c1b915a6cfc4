// The bit-sliced block function with plain C++ vectors: any processor.
#include <cstring>

#include "cipher/des_slice.hpp"
#include "cipher/des_tables.hpp"

namespace krf::des_slice {
namespace {

typedef uint64_t Vec __attribute__((vector_size(32)));

struct Ops {
  using V = Vec;
  // False because this Ops has no lut member, unlike its AVX-512 counterpart.
  static constexpr bool kLut3 = false;
  static V load(const uint8_t* p) {
    V v;
    // The copy accepts a pointer of any alignment, where dereferencing a Vec pointer would require
    // 32-byte alignment.
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(uint8_t* p, V v) { std::memcpy(p, &v, sizeof v); }
  // One 64-bit value fills all four lanes of the 32-byte vector.
  static V splat(uint64_t x) { return V{x, x, x, x}; }
  static V key(const uint64_t* m) { return splat(*m); }
  template <int J>
  static V srl(V v) {
    return v >> J;
  }
  template <int J>
  static V sll(V v) {
    return v << J;
  }
};

#include "cipher/des_slice_kernel.inc"

}  // namespace

void slice_portable(const RoundKeys& table, uint8_t* blocks) { slice_run<Ops>(table, blocks); }

}  // namespace krf::des_slice
