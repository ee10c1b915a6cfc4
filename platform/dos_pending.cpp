#include "platform/dos_pending.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/dos_drives.hpp"
#include "platform/dos_names.hpp"
#include "common/io_faults.hpp"

namespace krf {

namespace {

std::string host_child(const std::string& dir, const std::string& name) {
  return dir.size() > 0 && dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string host_parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name nobody else uses: created with O_EXCL, never reused.
int create_temporary(const std::string& dir, std::string& path) {
  static std::atomic<unsigned> serial{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, ".krf-%ld-%u-%08x.tmp", long(::getpid()), serial.fetch_add(1), unsigned(rd()));
    path = host_child(dir, name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  path.clear();
  return -1;
}

// Gives the temporary its real name without replacing anything there.
int rename_no_replace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // A file system without the flag: a hard link fails on an existing name too.
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno == EEXIST) return -1;
  // Neither: the last resort checks first (not atomic).
  struct stat st;
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

PendingOutput::~PendingOutput() { output_discard(*this); }

DosErr output_begin(PendingOutput& out, const char* dest, bool agreed_to_erase) {
  output_discard(out);
  out.may_replace = false;
  std::string host_dir, last;
  if (const DosErr e = dos_resolve_parent(dest, host_dir, last); e != DosErr::ok) return e;
  if (last.empty()) return DosErr::path_not_found;

  mode_t mode = 0;  // 0: the usual mode of a new file
  std::string existing;
  if (dos_resolve(dest, existing) == DosErr::ok) {
    // There is a file or directory of that name: it is replaced only if it is
    // a file DOS could write over and the user agreed to erase it.
    DosFile probe;
    if (!agreed_to_erase) return DosErr::access_denied;
    if (const DosErr e = dos_open_update(dest, probe); e != DosErr::ok) return e;
    struct stat st;
    if (::fstat(probe.fd, &st) == 0) mode = st.st_mode & 07777;
    out.final_host = existing;
    out.may_replace = true;
  } else {
    if (!dos_valid_name(last)) return DosErr::invalid_name;
    out.final_host = host_child(host_dir, last);
    // Something the DOS layer does not show (a FIFO, a socket, a broken
    // link) keeps its name: never write over it.
    struct stat st;
    if (::lstat(out.final_host.c_str(), &st) == 0) return DosErr::access_denied;
  }

  const int fd = create_temporary(host_parent(out.final_host), out.temp_host);
  if (fd < 0) {
    out.final_host.clear();
    return dos_error_from_errno(errno);
  }
  out.file = DosFile(fd);
  if (mode && ::fchmod(fd, mode) != 0) {
    const DosErr e = dos_error_from_errno(errno);
    output_discard(out);
    return e;
  }
  return DosErr::ok;
}

DosErr output_commit(PendingOutput& out) {
  if (!out.file.is_open() || out.temp_host.empty()) return DosErr::invalid_handle;
  DosErr e = dos_commit(out.file);
  if (e == DosErr::ok) e = dos_close(out.file);
  if (e == DosErr::ok) {
    if (const int fault = io_fault_check(IoFault::rename)) {
      e = dos_error_from_errno(fault);
    } else {
      const int r = out.may_replace ? ::rename(out.temp_host.c_str(), out.final_host.c_str())
                                    : rename_no_replace(out.temp_host.c_str(), out.final_host.c_str());
      if (r != 0) e = errno == EEXIST ? DosErr::access_denied : dos_error_from_errno(errno);
    }
  }
  if (e != DosErr::ok) {
    output_discard(out);
    return e;
  }
  out.temp_host.clear();
  sync_directory(host_parent(out.final_host));
  return DosErr::ok;
}

void output_discard(PendingOutput& out) {
  if (out.file.is_open()) dos_close(out.file);
  if (!out.temp_host.empty()) ::unlink(out.temp_host.c_str());
  out.temp_host.clear();
}

}  // namespace krf
