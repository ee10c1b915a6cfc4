/*
 * Zeroes the bytes with explicit_bzero where glibc is 2.25 or later, otherwise one at a time
 * through a volatile pointer.
 */
#include "common/secure_clear.hpp"

#include <string.h>

namespace krf {

void secure_clear(void* p, size_t n) {
  if (p == nullptr || n == 0) return;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 25))
  explicit_bzero(p, n);
#else
  volatile unsigned char* q = static_cast<volatile unsigned char*>(p);
  while (n--) *q++ = 0;
#endif
}

}  // namespace krf
