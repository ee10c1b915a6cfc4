/*
 * Turns DOS paths into open host descriptors and wraps the host calls made on them, giving each
 * failure back as a DosErr. An open by path resolves and checks its target first, then goes
 * through dos_open_host_file, which hands the descriptor to a DosFile. Calls on a handle test
 * is_open first. They share one piece of state besides the descriptor: dos_set_stamp records a
 * stamp, dos_get_stamp prefers it, and closing, destroying or assigning over the handle applies it
 * again, because writes in between move the host's modification time.
 */
#include "platform/dos_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "common/posix_file.hpp"
#include "platform/dos_attrib.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_find.hpp"
#include "platform/dos_names.hpp"
#include "platform/dos_scan.hpp"
#include "common/file_io.hpp"
#include "common/io_faults.hpp"

namespace krf {

namespace {

// Needs the descriptor still open, so callers run it before they close or replace fd. UTIME_OMIT
// leaves the access time alone, and a failure is ignored.
void put_back_stamp(const DosFile& f) {
  if (!f.stamp_set) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {time_from_dos_stamp(f.stamp), 0}};
  ::futimens(f.fd.get(), times);
}

// EIO does not tell reading from writing, so the caller passes the fault that fits its operation;
// other values take the general mapping.
DosErr io_error(int err, DosErr fault) {
  if (err == EIO) return fault;
  return dos_error_from_errno(err);
}

bool read_only(const struct stat& st) { return (dos_attrib_of(st, false) & kDosAttrReadOnly) != 0; }

// Resolves a path that must name an existing regular file.
DosErr existing_file(std::string_view path, std::string& host, struct stat& st) {
  const DosErr e = dos_resolve(path, host);
  if (e != DosErr::ok) return e;
  // stat follows links, so a link to a regular file passes and st describes its target.
  if (::stat(host.c_str(), &st) != 0) return dos_error_from_errno(errno);
  if (!S_ISREG(st.st_mode)) return DosErr::access_denied;
  return DosErr::ok;
}

}  // namespace

DosErr dos_open_host_file(const std::string& host_path, int flags, DosFile& file, const HostIdentity& expect,
                          DosErr refused) {
  RegularFile opened;
  switch (open_regular_file(host_path, flags, opened, expect)) {
    case OpenRegular::ok: break;
    case OpenRegular::failed: return dos_error_from_errno(opened.err);
    case OpenRegular::not_regular:
    case OpenRegular::not_chosen: return refused;
  }
  // release() leaves the DosFile as the descriptor's single owner. The assignment also closes
  // whatever file held before; on the refusals above, file is untouched.
  file = DosFile(opened.fd.release());
  return DosErr::ok;
}

DosFile::DosFile(DosFile&& other) noexcept
    : fd(std::move(other.fd)), stamp_set(other.stamp_set), stamp(other.stamp) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    // Must come before fd is replaced: the old stamp belongs to the old descriptor, which the next
    // line closes.
    if (is_open()) put_back_stamp(*this);
    fd = std::move(other.fd);  // closes the descriptor held till now
    stamp_set = other.stamp_set;
    stamp = other.stamp;
  }
  return *this;
}

DosFile::~DosFile() {
  if (is_open()) put_back_stamp(*this);  // the descriptor closes itself
}

DosErr dos_open_read(std::string_view path, DosFile& file) {
  std::string host;
  struct stat st;
  if (const DosErr e = existing_file(path, host, st); e != DosErr::ok) return e;
  // existing_file only looked at the name; the open checks what it really got, so a FIFO put there
  // in between is still refused.
  return dos_open_host_file(host, O_RDONLY, file);
}

DosErr dos_open_update(std::string_view path, DosFile& file) {
  std::string host;
  struct stat st;
  if (const DosErr e = existing_file(path, host, st); e != DosErr::ok) return e;
  if (read_only(st)) return DosErr::access_denied;
  return dos_open_host_file(host, O_RDWR, file);
}

DosErr dos_create(std::string_view path, DosFile& file) {
  std::string host_dir, name;
  if (const DosErr e = dos_resolve_parent(path, host_dir, name); e != DosErr::ok) return e;
  if (name.empty()) return DosErr::path_not_found;

  std::string host;
  bool is_dir = false;
  // The lookup comes before the name check, so an existing file can be emptied through the name it
  // shows under, and the 8.3 rule binds new files only.
  const DosErr found = dos_lookup(host_dir, name, host, is_dir);
  if (found == DosErr::ok) {
    struct stat st;
    if (is_dir || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || read_only(st))
      return DosErr::access_denied;
    return dos_open_host_file(host, O_WRONLY | O_TRUNC, file);
  }
  // Only a plain "not found" leads on to creating a file; any other lookup failure goes back to
  // the caller.
  if (found != DosErr::file_not_found) return found;

  if (!dos_valid_name(name)) return DosErr::invalid_name;
  host = host_join(host_dir, name);
  // Something the layer does not show (a FIFO, a socket, a broken link) keeps
  // its name: never write through it.
  struct stat st;
  if (::lstat(host.c_str(), &st) == 0) return DosErr::access_denied;
  // O_EXCL makes the open fail if something took the name after the lstat, instead of writing into
  // it.
  return dos_open_host_file(host, O_WRONLY | O_CREAT | O_EXCL, file);
}

DosErr dos_read(DosFile& file, void* buf, size_t size, size_t& got) {
  got = 0;
  if (!file.is_open()) return DosErr::invalid_handle;
  // With 100 bytes left, a request for 512 gives ok and got = 100; at the end of the file it gives
  // ok and got = 0.
  const int64_t n = read_full(file.fd.get(), buf, size);
  if (n < 0) return io_error(errno, DosErr::read_fault);
  got = size_t(n);
  return DosErr::ok;
}

// A failure does not tell how many bytes went out before it.
DosErr dos_write(DosFile& file, const void* buf, size_t size) {
  if (!file.is_open()) return DosErr::invalid_handle;
  if (!write_full(file.fd.get(), buf, size)) return io_error(errno, DosErr::write_fault);
  return DosErr::ok;
}

DosErr dos_seek(DosFile& file, int64_t offset, DosSeek origin, int64_t* position) {
  if (!file.is_open()) return DosErr::invalid_handle;
  const int whence = origin == DosSeek::set ? SEEK_SET : origin == DosSeek::cur ? SEEK_CUR : SEEK_END;
  // On a 100-byte file, offset -10 from the end lands at 90. A position before the start fails,
  // while one past the end is accepted and does not lengthen the file by itself.
  const off_t at = ::lseek(file.fd.get(), static_cast<off_t>(offset), whence);
  if (at < 0) return dos_error_from_errno(errno);
  if (position) *position = static_cast<int64_t>(at);
  return DosErr::ok;
}

DosErr dos_file_length(const DosFile& file, int64_t& length) {
  if (!file.is_open()) return DosErr::invalid_handle;
  struct stat st;
  if (::fstat(file.fd.get(), &st) != 0) return dos_error_from_errno(errno);
  length = static_cast<int64_t>(st.st_size);
  return DosErr::ok;
}

DosErr dos_set_length(DosFile& file, int64_t length) {
  if (!file.is_open()) return DosErr::invalid_handle;
  if (length < 0) return DosErr::access_denied;
  // A call interrupted by a signal is repeated. The file position does not move, even when the cut
  // leaves it past the new end.
  while (::ftruncate(file.fd.get(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return io_error(errno, DosErr::write_fault);
  }
  return DosErr::ok;
}

DosErr dos_commit(DosFile& file) {
  if (!file.is_open()) return DosErr::invalid_handle;
  // A nonzero result is treated as an errno from the flush, and fsync is then not reached.
  if (const int e = io_fault_check(IoFault::flush)) return io_error(e, DosErr::write_fault);
  if (::fsync(file.fd.get()) != 0) return io_error(errno, DosErr::write_fault);
  return DosErr::ok;
}

DosErr dos_close(DosFile& file) {
  if (!file.is_open()) return DosErr::invalid_handle;
  // The stamp goes on while the descriptor is still open, and the flag is cleared so that it does
  // not outlive this file.
  put_back_stamp(file);
  file.stamp_set = false;
  if (const int e = file.fd.close()) return io_error(e, DosErr::write_fault);
  return DosErr::ok;
}

DosErr dos_get_stamp(const DosFile& file, DosStamp& stamp) {
  if (!file.is_open()) return DosErr::invalid_handle;
  if (file.stamp_set) {
    stamp = file.stamp;
    return DosErr::ok;
  }
  struct stat st;
  if (::fstat(file.fd.get(), &st) != 0) return dos_error_from_errno(errno);
  stamp = dos_stamp_from_time(st.st_mtime);
  return DosErr::ok;
}

DosErr dos_set_stamp(DosFile& file, DosStamp stamp) {
  if (!file.is_open()) return DosErr::invalid_handle;
  // The stamp is applied at once and remembered only if the host took it, so a failure leaves any
  // earlier remembered stamp in force.
  const timespec times[2] = {{0, UTIME_OMIT}, {time_from_dos_stamp(stamp), 0}};
  if (::futimens(file.fd.get(), times) != 0) return dos_error_from_errno(errno);
  file.stamp_set = true;
  file.stamp = stamp;
  return DosErr::ok;
}

DosErr dos_delete(std::string_view path) {
  std::string host;
  struct stat st;
  if (const DosErr e = existing_file(path, host, st); e != DosErr::ok) return e;
  // unlink asks for write permission on the directory, not on the file, so the read-only attribute
  // has to be enforced here. For a link, the attribute is the target's but the link itself is
  // removed.
  if (read_only(st)) return DosErr::access_denied;
  if (::unlink(host.c_str()) != 0) return dos_error_from_errno(errno);
  return DosErr::ok;
}

}  // namespace krf
