// Clearing memory that held key material, in a way the compiler may not drop.
#pragma once
#include <cstddef>

namespace krf {

void secure_clear(void* p, size_t n);

}  // namespace krf
