// A temporary host tree mapped as drive C: for the DOS layer's tests, with
// helpers for the kinds of entries a host tree can hold.
#pragma once
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos_drives.hpp"
#include "tests/support/temp_drive.hpp"

namespace krf::test {

// Fills the temporary drive's host directory with the entries a test asks for. Plain files and
// directories go through the TempDrive, while fifos, links and sockets are made by POSIX calls on
// the path from host(). A failed ASSERT leaves only the helper it is in, so the test body goes on.
class DosTree : public ::testing::Test {
 protected:
  void TearDown() override {
    if (socket_fd >= 0) ::close(socket_fd);
  }

  std::string host(const std::string& rel) const { return drive.host(rel); }

  void file(const std::string& rel, const std::string& content = "x") const { drive.write(rel, content); }
  void dir(const std::string& rel) const { drive.make_dir(rel); }
  void fifo(const std::string& rel) const { ASSERT_EQ(::mkfifo(host(rel).c_str(), 0666), 0); }
  // The target is stored as given, without host(), so a relative one resolves from the link's own
  // directory and need not exist.
  void link(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(::symlink(target.c_str(), host(rel).c_str()), 0);
  }
  void socket(const std::string& rel) {
    socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string p = host(rel);
    // Strictly less, so that strcpy has room for the closing NUL; a long $TMPDIR fails here.
    ASSERT_LT(p.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, p.c_str());
    ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  std::string slurp(const std::string& rel) const { return drive.read(rel); }

  TempDrive drive{"krf_dosfs"};
  const std::string& root = drive.root();
  int socket_fd = -1;
};

}  // namespace krf::test
