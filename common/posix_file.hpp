// The small POSIX jobs every program does the same way: owning a
// descriptor, opening a regular file held to the file chosen, joining and
// splitting host paths, ASCII letter case.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "common/host_identity.hpp"

namespace krf {

// A descriptor owned: closed once, when the owner goes or is given another;
// moved, never copied.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);
  // Closes it now: 0, or the errno of a close that failed (data that never
  // reached the file, on some file systems).  EINTR is no failure: the
  // descriptor is gone either way.
  int close();

 private:
  int fd_ = -1;
};

// How opening a regular file went.
enum class OpenRegular : unsigned char {
  ok,
  failed,       // open or fstat failed: err says why
  not_regular,  // a directory, FIFO, device or socket: never read, never waited on
  not_chosen,   // a regular file, but not the one chosen (another has taken the name)
};

struct RegularFile {
  Fd fd;
  struct stat st {};
  int err = 0;  // the errno when failed
};

// Opens host path without blocking (so a FIFO is seen for what it is and
// never hangs the caller), with the access flags given (and O_NOFOLLOW,
// O_TRUNC or O_CREAT | O_EXCL, a new file made 0666 less the umask), and keeps it only when it is a regular file and, with `expect`
// known, that very file.  The descriptor is blocking again when it is kept.
OpenRegular open_regular_file(const std::string& path, int flags, RegularFile& out,
                              const HostIdentity& expect = {});

// ---- host paths -------------------------------------------------------------

// dir + "/" + name without doubling the slash ("/" + name for the root).
std::string host_join(std::string_view dir, std::string_view name);
// The directory a path lies in: "." for a bare name, "/" for a name in the root.
std::string host_parent(std::string_view path);
// The last component of a path (trailing slashes ignored).
std::string host_base_name(std::string_view path);

// ---- ASCII letter case ------------------------------------------------------

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace krf
