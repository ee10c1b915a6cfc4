#include "common/file_io.hpp"

#include <unistd.h>

#include <cerrno>

#include "common/io_faults.hpp"

namespace krf {

int64_t read_full(int fd, void* buffer, size_t n) {
  if (const int fault = io_fault_check(IoFault::read)) {
    errno = fault;
    return -1;
  }
  auto* p = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return int64_t(got);
}

int64_t pread_full(int fd, void* buffer, size_t n, uint64_t offset) {
  if (const int fault = io_fault_check(IoFault::read)) {
    errno = fault;
    return -1;
  }
  auto* p = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, p + got, n - got, off_t(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return int64_t(got);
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
