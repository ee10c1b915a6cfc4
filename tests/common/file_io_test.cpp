#include "common/file_io.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/io_faults.hpp"
#include "tests/support/random_bytes.hpp"

namespace krf {
namespace {

// Reads at an offset: whole up to the end of the file, short only there, the
// descriptor's own position untouched, and through the fault seam like every
// other read.
TEST(FileIo, ReadsAtAnOffsetLeaveThePositionAlone) {
  char name[] = "/tmp/krf_file_io_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string data = pattern_text(300000, 5);
  ASSERT_TRUE(write_full(fd, data.data(), data.size()));
  ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
  const struct {
    uint64_t offset;
    size_t n;
    int64_t got;
  } cases[] = {
      {0, 300000, 300000}, {123457, 100000, 100000}, {250000, 100000, 50000}, {300000, 10, 0}, {400000, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string buffer(c.n, '\0');
    EXPECT_EQ(pread_full(fd, buffer.data(), c.n, c.offset), c.got);
    if (c.got > 0) {
      EXPECT_EQ(buffer.substr(0, size_t(c.got)), data.substr(size_t(c.offset), size_t(c.got)));
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1000);
  }
  char byte;
  io_fault_arm(IoFault::read, 1, EIO);
  errno = 0;
  EXPECT_EQ(pread_full(fd, &byte, 1, 0), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(io_fault_armed());
  ::close(fd);
  ::unlink(name);
}

}  // namespace
}  // namespace krf
