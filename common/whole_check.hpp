// The whole-file check: SHA-256 of every byte of a file, in order, worked
// out block by block as the bytes go by (libcrypto's digest).  The encrypted
// file keeps its first 8 bytes, the armoured text's header line the first 8
// in hexadecimal: together with the length they tell a file that came back
// whole from one whose pieces were dropped, repeated or put out of order.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace krf {

inline constexpr size_t kWholeCheckSize = 8;
using WholeCheckValue = std::array<uint8_t, kWholeCheckSize>;

class WholeCheck {
 public:
  WholeCheck();
  ~WholeCheck();
  WholeCheck(const WholeCheck&) = delete;
  WholeCheck& operator=(const WholeCheck&) = delete;

  // Adds the next bytes.
  void add(const void* data, size_t size);
  // The check of everything added; the sum starts afresh.
  WholeCheckValue finish();
  // False when the digest could not be set up (out of memory): add and
  // finish then do nothing and give zeros.
  bool ready() const { return ctx_ != nullptr; }

 private:
  void* ctx_ = nullptr;
};

// The check of one buffer.
WholeCheckValue whole_check_of(const void* data, size_t size);

// Lower-case hexadecimal, 16 characters (out holds 17 with its NUL).
void whole_check_hex(const WholeCheckValue& value, char out[2 * kWholeCheckSize + 1]);

}  // namespace krf
