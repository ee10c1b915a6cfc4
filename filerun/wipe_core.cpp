#include "filerun/wipe_core.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "common/file_io.hpp"
#include "common/io_faults.hpp"
#include "common/posix_file.hpp"
#include "platform/dos_attrib.hpp"
#include "platform/dos_find.hpp"

namespace krf {

namespace {

// Each pattern goes out in blocks of this size, one write per block.
constexpr int64_t kWipeBlock = int64_t(1) << 20;

bool read_only(const struct stat& st) { return (dos_attrib_of(st, false) & kDosAttrReadOnly) != 0; }

// Writes `length` bytes of the block's byte from the start of the file and
// forces them to the disk.  0, or the errno of the first failure (the
// blocks after a failed one are still written).
int write_pattern(int fd, int64_t length, const unsigned char* block) {
  int error = 0;
  for (int64_t done = 0; done < length;) {
    const size_t n = size_t(std::min(kWipeBlock, length - done));
    if (::lseek(fd, done, SEEK_SET) != done) return errno;
    if (!write_full(fd, block, n) && error == 0) error = errno ? errno : EIO;
    done += int64_t(n);
  }
  if (length > 0) {
    if (const int e = io_fault_check(IoFault::flush)) {
      if (error == 0) error = e;
    } else if (::fsync(fd) != 0 && error == 0) {
      error = errno;
    }
  }
  return error;
}

}  // namespace

WipeRefusal wipe_open(const std::string& host_path, const HostIdentity& expect, const SourceState* as_read,
                      WipeTarget& target) {
  struct stat named;
  if (host_path.empty() || ::lstat(host_path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      (expect.known() && !(identity_of(named) == expect)) || read_only(named))
    return WipeRefusal::missing;
  RegularFile f;
  if (open_regular_file(host_path, O_RDWR | O_NOFOLLOW, f, identity_of(named)) != OpenRegular::ok)
    return WipeRefusal::missing;
  if (f.st.st_nlink > 1) return WipeRefusal::linked;
  if (as_read && !source_unchanged(host_path, *as_read)) return WipeRefusal::changed;
  target.host_path = host_path;
  target.id = identity_of(f.st);
  target.length = int64_t(f.st.st_size);
  target.fd = std::move(f.fd);
  return WipeRefusal::none;
}

int wipe_overwrite(WipeTarget& target, int passes, WipeFace& face) {
  if (!target.fd.open()) return EBADF;
  const uint64_t kilobytes = (uint64_t(target.length) + 1023) / 1024;
  const size_t block_size = size_t(std::clamp<int64_t>(target.length, 1, kWipeBlock));
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[block_size]);
  int error = block ? 0 : ENOMEM;
  for (int pass = 1; block && pass <= passes; ++pass) {
    for (const WipePattern& p : kWipePatterns) {
      face.pattern_begins(pass, passes, p, kilobytes);
      std::memset(block.get(), p.byte, block_size);
      if (const int e = write_pattern(target.fd.get(), target.length, block.get()); e != 0 && error == 0) error = e;
      face.pattern_done(target.fd.get(), pass, p.byte);
    }
    face.pass_done(pass);
  }
  // A failed write is remembered and the passes above still ran to the end.
  if (const int e = target.fd.close(); e != 0 && error == 0) error = e;
  return error;
}

bool wipe_delete(const WipeTarget& target) {
  struct stat now;
  if (::lstat(target.host_path.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || !(identity_of(now) == target.id))
    return false;
  return ::unlink(target.host_path.c_str()) == 0;
}

}  // namespace krf
