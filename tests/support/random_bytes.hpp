// Repeatable pseudo-random test data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace krf {

using Bytes = std::vector<uint8_t>;

inline Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// The bytes of random_bytes(n, seed) as a string.
inline std::string random_text(size_t n, uint32_t seed) {
  const Bytes b = random_bytes(n, seed);
  return std::string(b.begin(), b.end());
}

// The same text of n bytes for the same seed: file contents for the
// tests that write and read files.
inline std::string pattern_text(size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 24);
  }
  return s;
}

}  // namespace krf
