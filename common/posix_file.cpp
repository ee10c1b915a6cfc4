/*
 * Owns descriptors, opens files and splits or joins host paths as plain text. open_regular_file
 * leaves its descriptor in the caller's RegularFile only when it answers ok. Its type and identity
 * checks read the fstat of the descriptor already open, so a path renamed meanwhile cannot change
 * what was checked.
 */
#include "common/posix_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace krf {

void Fd::reset(int fd) {
  // Without the second test, reset(get()) would close the descriptor and then keep its stale
  // number.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int Fd::close() {
  const int fd = release();
  if (fd < 0 || ::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

OpenRegular open_regular_file(const std::string& path, int flags, RegularFile& out, const HostIdentity& expect) {
  out.fd.reset(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  out.err = 0;
  if (!out.fd.open() || ::fstat(out.fd.get(), &out.st) != 0) {
    // Saved before reset, whose close may change errno.
    out.err = errno;
    out.fd.reset();
    return OpenRegular::failed;
  }
  if (!S_ISREG(out.st.st_mode)) {
    out.fd.reset();
    return OpenRegular::not_regular;
  }
  if (expect.known() && !(identity_of(out.st) == expect)) {
    out.fd.reset();
    return OpenRegular::not_chosen;
  }
  const int fl = ::fcntl(out.fd.get(), F_GETFL);
  if (fl >= 0) ::fcntl(out.fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  return OpenRegular::ok;
}

std::string host_join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string host_parent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // For "/usr/" the trimmed path is "/usr" with its slash at 0, and the empty prefix becomes "/".
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string host_base_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

}  // namespace krf
