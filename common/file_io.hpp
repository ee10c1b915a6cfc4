// Whole reads and writes on a descriptor, through the I/O fault seam: the one
// loop every file reader and writer of both programs uses.
#pragma once
#include <cstddef>
#include <cstdint>

namespace krf {

// Reads until n bytes or the end of the file; the count, or -1 with errno set
// on a read error.
int64_t read_full(int fd, void* buffer, size_t n);

// The same from byte `offset` of the file, leaving the descriptor's position
// alone (several threads may read one file at once).
int64_t pread_full(int fd, void* buffer, size_t n, uint64_t offset);

// Writes all n bytes; 1, or 0 with errno set on a write error (ENOSPC when
// the disk takes nothing more).
int write_full(int fd, const void* buffer, size_t n);

}  // namespace krf
