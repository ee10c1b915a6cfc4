// The age armor's decoder, in memory.
//
// The first byte says where the rest is cut in two: fed in two pieces the
// decoder must say and give what it says and gives on the whole.  What it
// accepts, armored again by the encoder, decodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cipher/age_armor.hpp"

using namespace krf::age;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t n = size - 1;
  const uint8_t* text = data + 1;
  const size_t cut = n ? data[0] * 257u % (n + 1) : 0;

  std::vector<uint8_t> whole, pieces;
  const bool ok = dearmor(text, n, whole);
  ArmorDecoder d;
  const bool ok2 = d.write(text, cut, pieces) && d.write(text + cut, n - cut, pieces) && d.finish();
  check(ok == ok2);
  check(ok ? whole == pieces : d.failed() && *d.reason());
  if (!ok) return 0;
  check(looks_armored(text, n));

  const std::string again = armor(whole.data(), whole.size());
  std::vector<uint8_t> back;
  check(dearmor(reinterpret_cast<const uint8_t*>(again.data()), again.size(), back));
  check(back == whole);
  return 0;
}
