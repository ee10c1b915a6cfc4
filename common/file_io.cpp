#include "common/file_io.hpp"

#include <unistd.h>

#include <cerrno>

#include "common/io_faults.hpp"

namespace krf {

namespace {

// Reads until n bytes, the end, or an error; a read interrupted by a signal
// is tried again.  read_some(p, want, done) reads at most want bytes into p,
// done bytes into the request.
template <typename ReadSome>
int64_t read_until_full(void* buffer, size_t n, ReadSome read_some) {
  if (const int fault = io_fault_check(IoFault::read)) {
    errno = fault;
    return -1;
  }
  auto* p = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read_some(p + got, n - got, got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return int64_t(got);
}

}  // namespace

int64_t read_full(int fd, void* buffer, size_t n) {
  return read_until_full(buffer, n, [fd](uint8_t* p, size_t want, size_t) { return ::read(fd, p, want); });
}

int64_t pread_full(int fd, void* buffer, size_t n, uint64_t offset) {
  return read_until_full(buffer, n, [fd, offset](uint8_t* p, size_t want, size_t done) {
    return ::pread(fd, p, want, off_t(offset + done));
  });
}

int write_full(int fd, const void* buffer, size_t n) {
  if (const int fault = io_fault_check(IoFault::write)) {
    errno = fault;
    return 0;
  }
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (w == 0) {
      errno = ENOSPC;
      return 0;
    }
    p += w;
    n -= size_t(w);
  }
  return 1;
}

}  // namespace krf
