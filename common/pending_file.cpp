#include "common/pending_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <tuple>

#include "common/io_faults.hpp"

namespace krf {

namespace {

// ---- the registry of hidden names, for signal handlers --------------------

constexpr int kSlots = 8;
constexpr size_t kSlotPath = 4096;
enum : int { slot_free = 0, slot_filling = 1, slot_armed = 2 };

struct Slot {
  std::atomic<int> state{slot_free};
  char path[kSlotPath];
};
Slot slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

// Puts a path in a free slot; -1 when none is free or the path is too long
// (the file is then still removed on every ordinary path, only not by a
// signal handler).
int register_name(const std::string& path) {
  if (path.size() >= kSlotPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = slot_free;
    if (!slots[i].state.compare_exchange_strong(expected, slot_filling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(slot_armed);
    return i;
  }
  return -1;
}

void release_slot(int& slot) {
  if (slot >= 0) slots[slot].state.store(slot_free);
  slot = -1;
}

std::atomic<bool> hidden_names_only{false};

// ---- host paths -----------------------------------------------------------

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string child_of(const std::string& dir, const char* name) {
  return dir == "/" ? "/" + std::string(name) : dir + "/" + name;
}

// A fresh hidden name in dir, registered for the signal handlers before
// anything exists under it.
void new_hidden_name(const std::string& dir, std::string& path, int& slot) {
  static std::atomic<unsigned> serial{0};
  static thread_local std::mt19937 rng{std::random_device{}()};
  char name[64];
  std::snprintf(name, sizeof name, ".krf-%ld-%u-%08x.tmp", long(::getpid()), serial.fetch_add(1), unsigned(rng()));
  path = child_of(dir, name);
  slot = register_name(path);
}

void forget_hidden_name(PendingFile& f) {
  if (!f.temp.empty()) ::unlink(f.temp.c_str());
  release_slot(f.slot);
  f.temp.clear();
}

void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool unnamed_files_refused(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// Names an unnamed file: no-replace by nature, EEXIST when the name is taken.
int link_unnamed(int fd, const std::string& to) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  const int proc_error = errno;
  if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno == EEXIST ? EEXIST : proc_error;
}

// Gives a hidden file its name without replacing anything there.
int rename_no_replace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without the flag: a hard link fails on an existing name too.
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  // Neither: the last resort checks first (not atomic).
  struct stat st;
  if (::lstat(to, &st) == 0) return EEXIST;
  return ::rename(from, to) == 0 ? 0 : errno;
}

// The hidden-name form of commit's naming step for an unnamed file that
// replaces an old one: linked under a hidden name, then renamed over it.
int link_unnamed_over(PendingFile& f) {
  const std::string dir = parent_of(f.dest);
  for (int attempt = 0; attempt < 16; ++attempt) {
    new_hidden_name(dir, f.temp, f.slot);
    const int e = link_unnamed(f.fd, f.temp);
    if (e == 0) break;
    release_slot(f.slot);
    f.temp.clear();
    if (e != EEXIST) return e;
  }
  if (f.temp.empty()) return EEXIST;
  if (::rename(f.temp.c_str(), f.dest.c_str()) != 0) {
    const int e = errno;
    forget_hidden_name(f);
    return e;
  }
  release_slot(f.slot);
  f.temp.clear();
  return 0;
}

}  // namespace

PendingFile::~PendingFile() { pending_discard(*this); }

int pending_begin(PendingFile& f, const std::string& dest, bool replace_agreed) {
  pending_discard(f);
  if (dest.empty() || dest.back() == '/') return ENOENT;
  pending_remove_stale(parent_of(dest));  // what killed runs left there goes first
  mode_t keep_mode = 0;  // 0: the usual mode of a new file
  struct stat st;
  if (::lstat(dest.c_str(), &st) == 0) {
    if (!replace_agreed) return EEXIST;
    // Replacing: only a regular file (or a link to one), whose permissions
    // the new file takes over.
    if (::stat(dest.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EACCES;
    keep_mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return errno;
  }
  f.dest = dest;
  f.replace = replace_agreed;
  const std::string dir = parent_of(dest);

  if (!hidden_names_only.load() && ::access("/proc/self/fd", X_OK) == 0) {
    f.fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (f.fd < 0 && !unnamed_files_refused(errno)) {
      const int e = errno;
      f.dest.clear();
      return e;
    }
  }
  for (int attempt = 0; f.fd < 0 && attempt < 64; ++attempt) {
    new_hidden_name(dir, f.temp, f.slot);
    f.fd = ::open(f.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (f.fd >= 0) break;
    const int e = errno;
    release_slot(f.slot);
    f.temp.clear();
    if (e != EEXIST) {
      f.dest.clear();
      return e;
    }
  }
  if (f.fd < 0) {
    f.dest.clear();
    return EEXIST;
  }
  if (keep_mode && ::fchmod(f.fd, keep_mode) != 0) {
    const int e = errno;
    pending_discard(f);
    return e;
  }
  return 0;
}

int pending_commit(PendingFile& f) {
  if (f.fd < 0) return EBADF;
  int e = io_fault_check(IoFault::flush);
  if (e == 0 && ::fsync(f.fd) != 0) e = errno;
  if (e == 0) e = io_fault_check(IoFault::rename);
  if (e == 0) {
    if (f.temp.empty()) {
      // An unnamed file is named while it is still open.
      e = f.replace ? link_unnamed_over(f) : link_unnamed(f.fd, f.dest);
      if (e == 0) {
        ::close(f.fd);  // the data is on the disk already
        f.fd = -1;
      }
    } else {
      const int fd = f.fd;
      f.fd = -1;
      if (::close(fd) != 0 && errno != EINTR) e = errno;
      if (e == 0) {
        e = f.replace ? (::rename(f.temp.c_str(), f.dest.c_str()) == 0 ? 0 : errno)
                      : rename_no_replace(f.temp.c_str(), f.dest.c_str());
      }
      if (e == 0) {
        release_slot(f.slot);
        f.temp.clear();
      }
    }
  }
  if (e != 0) {
    pending_discard(f);
    return e;
  }
  sync_directory(parent_of(f.dest));
  f.dest.clear();
  return 0;
}

void pending_discard(PendingFile& f) {
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  forget_hidden_name(f);
  f.dest.clear();
}

void pending_files_remove_now() {
  for (Slot& s : slots)
    if (s.state.load() == slot_armed) ::unlink(s.path);
}

namespace {

// The process id in a hidden temporary's name, or 0 when the name is not
// exactly one: ".krf-" pid "-" serial "-" 8 lower-case hex digits ".tmp",
// decimal numbers without leading zeros.
long hidden_name_pid(const char* name) {
  static constexpr char kHead[] = ".krf-";
  if (std::strncmp(name, kHead, sizeof kHead - 1) != 0) return 0;
  const char* p = name + sizeof kHead - 1;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto number = [&](long& value) {
    if (!digit(*p) || (p[0] == '0' && digit(p[1]))) return false;
    value = 0;
    for (int digits = 0; digit(*p); ++p) {
      if (++digits > 10) return false;
      value = value * 10 + (*p - '0');
    }
    return true;
  };
  long pid = 0, serial = 0;
  if (!number(pid) || pid <= 0 || *p++ != '-' || !number(serial) || *p++ != '-') return 0;
  for (int i = 0; i < 8; ++i, ++p)
    if (!digit(*p) && !(*p >= 'a' && *p <= 'f')) return 0;
  return std::strcmp(p, ".tmp") == 0 ? pid : 0;
}

bool process_exists(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// The directories swept in this run, by path and identity (a path may come
// to name another directory, and a removed directory's inode be reused).
std::mutex swept_mutex;
std::set<std::tuple<std::string, dev_t, ino_t>> swept;

}  // namespace

int pending_remove_stale(const std::string& dir) {
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  struct stat ds;
  {
    std::lock_guard<std::mutex> lock(swept_mutex);
    if (::fstat(dfd, &ds) != 0 || !swept.insert({dir, ds.st_dev, ds.st_ino}).second) {
      ::close(dfd);
      return 0;
    }
  }
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return 0;
  }
  const uid_t me = ::geteuid();
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const long pid = hidden_name_pid(e->d_name);
    if (pid == 0 || pid == long(::getpid())) continue;
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me || process_exists(pid)) continue;
    if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

int pending_remove_stale_beside(const std::string& dest) { return pending_remove_stale(parent_of(dest)); }

void pending_files_use_hidden_names(bool on) { hidden_names_only.store(on); }

}  // namespace krf
