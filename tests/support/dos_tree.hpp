// A temporary host tree mapped as drive C: for the DOS layer's tests.
#pragma once
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos_drives.hpp"

namespace krf::test {

class DosTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/krf_dosfs_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    dos_reset("C=" + root, root);
  }
  void TearDown() override {
    if (socket_fd >= 0) ::close(socket_fd);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::string host(const std::string& rel) const { return root + "/" + rel; }

  void file(const std::string& rel, const std::string& content = "x") const {
    std::ofstream(host(rel), std::ios::binary) << content;
  }
  void dir(const std::string& rel) const { std::filesystem::create_directories(host(rel)); }
  void fifo(const std::string& rel) const { ASSERT_EQ(::mkfifo(host(rel).c_str(), 0666), 0); }
  void link(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(::symlink(target.c_str(), host(rel).c_str()), 0);
  }
  void socket(const std::string& rel) {
    socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string p = host(rel);
    ASSERT_LT(p.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, p.c_str());
    ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  std::string slurp(const std::string& rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string root;
  int socket_fd = -1;
};

}  // namespace krf::test
