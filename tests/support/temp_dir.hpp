// A temporary host directory with helpers to put files there and read them
// back.  The tree goes when the object does, directories a test made
// unwritable or unreadable included.
// Plain C++ (no test framework, no DOS layer), so any test, fuzz target or
// benchmark can use it.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace krf::test {

class TempDir {
 public:
  // The directory is /tmp/<tag>_XXXXXX (or under $TMPDIR).
  explicit TempDir(std::string_view tag = "krf_test") {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / (std::string(tag) + "_XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) {
      std::perror("TempDir: mkdtemp");
      std::abort();
    }
    root_ = tmpl;
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& root() const { return root_; }
  // The host path of a name relative to the root ("a/b.txt").
  std::string host(std::string_view rel) const { return root_ + "/" + std::string(rel); }

  // Writes bytes to a file (replacing it); its directory must exist.  False
  // when the file could not be written.
  bool write(std::string_view rel, std::string_view bytes) const {
    std::ofstream out(host(rel), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out.good();
  }
  bool write(std::string_view rel, const void* data, size_t size) const {
    return write(rel, std::string_view(static_cast<const char*>(data), size));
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
  // Every name in the root or a directory below it (hidden ones too), in
  // byte order.
  std::set<std::string> names(std::string_view rel = "") const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(rel.empty() ? root_ : host(rel)))
      out.insert(e.path().filename().string());
    return out;
  }
  // Sets a file's access and modification times; false when it cannot.
  bool set_mtime(std::string_view rel, time_t t) const {
    const timespec ts[2] = {{t, 0}, {t, 0}};
    return ::utimensat(AT_FDCWD, host(rel).c_str(), ts, 0) == 0;
  }
  // A file's modification time (a link's own); -1 when there is no such name.
  time_t mtime(std::string_view rel) const {
    struct stat st {};
    return ::lstat(host(rel).c_str(), &st) == 0 ? st.st_mtime : -1;
  }

 private:
  std::string root_;
};

}  // namespace krf::test
