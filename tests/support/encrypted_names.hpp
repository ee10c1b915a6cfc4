// The names the next-free-name rule tries for a base, in its order:
// BASE.~00 .. BASE.~99, then BASE.~AA .. BASE.~ZZ.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace krf::test {

// The first `digits_only ? 100 : 776` of them.
inline std::vector<std::string> encrypted_names(const std::string& base, bool digits_only = false) {
  std::vector<std::string> out;
  for (int i = 0; i < 100; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", i);
    out.push_back(base + ".~" + n);
  }
  if (digits_only) return out;
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b) out.push_back(base + ".~" + a + b);
  return out;
}

}  // namespace krf::test
