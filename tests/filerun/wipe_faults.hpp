// The disk failures a wipe of one pass over 5000 bytes meets in the tests,
// each with the byte of the last pattern that still reaches the file: the
// wipe's own tests and its window's use the same table.
#pragma once
#include <cerrno>

#include "common/io_faults.hpp"

namespace krf::test {

struct WipeFault {
  IoFault op;
  int nth;
  int error;
  char last_written;
};
inline constexpr WipeFault kWipeFaults[] = {{IoFault::write, 1, EIO, char(0xF6)},
                                            {IoFault::write, 3, ENOSPC, char(0x55)},
                                            {IoFault::flush, 2, EIO, char(0xF6)}};

}  // namespace krf::test
