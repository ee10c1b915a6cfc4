/*
 * Reads the kernel's meminfo text line by line until the MemAvailable figure parses; a missing
 * file or line leaves 0.
 */
#include "platform/host_memory.hpp"

#include <cstdio>
#include <cstring>

namespace krf {

uint64_t host_available_memory_kb() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

}  // namespace krf
