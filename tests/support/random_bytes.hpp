// Repeatable pseudo-random test data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace krf {

using Bytes = std::vector<uint8_t>;

inline Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

}  // namespace krf
