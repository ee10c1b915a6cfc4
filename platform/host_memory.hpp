#pragma once
#include <cstdint>

namespace krf {

// The host's available memory in KB (MemAvailable), 0 if unknown.
uint64_t host_available_memory_kb();

}  // namespace krf
