// A temporary host directory mapped as drive C: and made the current
// directory of the DOS layer, with helpers to put files there and read them
// back.  The tree goes when the object does; the DOS layer is left as it is
// (a static TempDrive goes at exit, when the layer's own state may be gone),
// so the next user maps its own drive, or calls dos_init() first.
// Plain C++ (no test framework), so fuzz targets and benchmarks can use it.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/dos_drives.hpp"

namespace krf::test {

class TempDrive {
 public:
  // The directory is /tmp/<tag>_XXXXXX (or under $TMPDIR).
  explicit TempDrive(std::string_view tag = "krf_test") {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / (std::string(tag) + "_XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) {
      std::perror("TempDrive: mkdtemp");
      std::abort();
    }
    root_ = tmpl;
    map();
  }
  ~TempDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // Maps the directory as C: and makes its root current again.
  void map() const { dos_reset("C=" + root_, root_); }

  const std::string& root() const { return root_; }
  // The host path of a name relative to the root ("a/b.txt").
  std::string host(std::string_view rel) const { return root_ + "/" + std::string(rel); }

  // Writes bytes to a file (replacing it); its directory must exist.
  void write(std::string_view rel, std::string_view bytes) const {
    std::ofstream out(host(rel), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  void write(std::string_view rel, const void* data, size_t size) const {
    write(rel, std::string_view(static_cast<const char*>(data), size));
  }
  // A file's bytes; empty when it cannot be read.
  std::string read(std::string_view rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(std::string_view rel) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(host(rel), ec));
  }
  void make_dir(std::string_view rel) const { std::filesystem::create_directories(host(rel)); }
  void remove(std::string_view rel) const {
    std::error_code ignored;
    std::filesystem::remove_all(host(rel), ignored);
  }
  // Every name in the root (hidden ones too), in byte order.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root_)) out.insert(e.path().filename().string());
    return out;
  }

 private:
  std::string root_;
};

}  // namespace krf::test
