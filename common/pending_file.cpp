#include "common/pending_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <tuple>

#include "common/file_names.hpp"
#include "common/io_faults.hpp"
#include "common/posix_file.hpp"
#include "common/host_identity.hpp"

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

// A fresh hidden name in dir, registered for the signal handlers before
// anything exists under it.
void new_hidden_name(const std::string& dir, std::string& path, int& slot) {
  static std::atomic<unsigned> serial{0};
  static thread_local std::mt19937 rng{std::random_device{}()};
  char name[64];
  std::snprintf(name, sizeof name, ".krf-%ld-%u-%08x.tmp", long(::getpid()), serial.fetch_add(1), unsigned(rng()));
  path = host_join(dir, name);
  slot = register_name(path);
}

void forget_hidden_name(PendingFile& f) {
  if (!f.temp.empty()) ::unlink(f.temp.c_str());
  release_slot(f.slot);
  f.temp.clear();
}

void sync_directory(const std::string& dir) {
  const Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.open()) ::fsync(fd.get());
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
  const std::string dir = host_parent(f.dest);
  for (int attempt = 0; attempt < 16; ++attempt) {
    new_hidden_name(dir, f.temp, f.slot);
    const int e = link_unnamed(f.fd.get(), f.temp);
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
  pending_remove_stale(host_parent(dest));  // what killed runs left there goes first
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
    if (::lstat(dest.c_str(), &st) != 0) return errno;
    f.replaces = HostIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  } else if (errno != ENOENT) {
    return errno;
  }
  f.dest = dest;
  f.replace = replace_agreed;
  const std::string dir = host_parent(dest);

  if (!hidden_names_only.load() && ::access("/proc/self/fd", X_OK) == 0) {
    f.fd.reset(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!f.fd.open() && !unnamed_files_refused(errno)) {
      const int e = errno;
      f.dest.clear();
      return e;
    }
  }
  for (int attempt = 0; !f.fd.open() && attempt < 64; ++attempt) {
    new_hidden_name(dir, f.temp, f.slot);
    f.fd.reset(::open(f.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (f.fd.open()) break;
    const int e = errno;
    release_slot(f.slot);
    f.temp.clear();
    if (e != EEXIST) {
      f.dest.clear();
      return e;
    }
  }
  if (!f.fd.open()) {
    f.dest.clear();
    return EEXIST;
  }
  // Held for as long as the file is written: the sweep of another run, on
  // this host or another sharing the directory, leaves a locked file alone.
  ::flock(f.fd.get(), LOCK_EX | LOCK_NB);
  f.mode = keep_mode ? keep_mode : mode_t(0666 & ~current_umask());
  return 0;
}

namespace {

// Whether dest still holds the file the caller agreed to replace: EEXIST
// when another has taken the name since, ENOENT when nothing is there.
int agreed_file_there(const PendingFile& f) {
  struct stat st;
  if (::lstat(f.dest.c_str(), &st) != 0) return errno == ENOENT ? ENOENT : errno;
  return f.replaces.known() && identity_of(st) == f.replaces ? 0 : EEXIST;
}

// Gives the file the name f.dest: over the agreed file, or where nothing is.
int name_file(PendingFile& f) {
  bool over = false;
  if (f.replace) {
    const int e = agreed_file_there(f);
    if (e != 0 && e != ENOENT) return e;
    over = e == 0;
  }
  if (f.temp.empty()) return over ? link_unnamed_over(f) : link_unnamed(f.fd.get(), f.dest);
  return over ? (::rename(f.temp.c_str(), f.dest.c_str()) == 0 ? 0 : errno)
              : rename_no_replace(f.temp.c_str(), f.dest.c_str());
}

}  // namespace

int pending_commit(PendingFile& f, const std::function<std::string()>& next_name) {
  if (!f.fd.open()) return EBADF;
  int e = io_fault_check(IoFault::flush);
  // The file was written readable by its owner alone; it takes its own
  // permissions as it takes its name.
  if (e == 0 && ::fchmod(f.fd.get(), f.mode) != 0) e = errno;
  if (e == 0 && ::fsync(f.fd.get()) != 0) e = errno;
  if (e == 0) e = io_fault_check(IoFault::rename);
  // A hidden temporary is named while it is still open and locked, so that
  // no sweep takes it between the two.
  while (e == 0) {
    e = name_file(f);
    if (e != EEXIST || f.replace || !next_name) break;
    const std::string next = next_name();
    if (next.empty() || next == f.dest) break;
    f.dest = next;
    e = 0;
  }
  if (e == 0) {
    f.fd.reset();  // the data is on the disk already
    release_slot(f.slot);
    f.temp.clear();
  }
  if (e != 0) {
    pending_discard(f);
    return e;
  }
  f.committed = f.dest;
  sync_directory(host_parent(f.dest));
  f.dest.clear();
  return 0;
}

void pending_discard(PendingFile& f) {
  f.fd.reset();
  forget_hidden_name(f);
  f.dest.clear();
}

void pending_files_remove_now() {
  for (Slot& s : slots)
    if (s.state.load() == slot_armed) ::unlink(s.path);
}

namespace {

// How old an unlocked hidden temporary must be before a sweep removes it: a
// writer keeps its temporary locked, but not every file system shares locks
// between hosts, and a run may wait a long while at a question.
constexpr time_t kStaleAge = 24 * 60 * 60;

// The directories swept in this run, by path and identity (a path may come
// to name another directory, and a removed directory's inode be reused).
std::mutex swept_mutex;
std::set<std::tuple<std::string, dev_t, ino_t>> swept;

}  // namespace

int pending_remove_stale(const std::string& dir) {
  Fd dir_fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd.open()) return 0;
  struct stat ds;
  {
    std::lock_guard<std::mutex> lock(swept_mutex);
    if (::fstat(dir_fd.get(), &ds) != 0 || !swept.insert({dir, ds.st_dev, ds.st_ino}).second) return 0;
  }
  DIR* d = ::fdopendir(dir_fd.get());
  if (!d) return 0;
  const int dfd = dir_fd.release();  // the directory stream owns it now
  const uid_t me = ::geteuid();
  const time_t now = ::time(nullptr);
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!is_pending_temporary_name(e->d_name)) continue;
    const Fd file(::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.open()) continue;
    const int fd = file.get();
    struct stat st, now_there;
    // Only this user's own plain file, with no other name, that no live
    // writer holds and that nothing has touched for a long while.
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me && st.st_nlink == 1 &&
                       now - st.st_mtime > kStaleAge &&
                       ::flock(fd, LOCK_SH | LOCK_NB) == 0 &&
                       ::fstatat(dfd, e->d_name, &now_there, AT_SYMLINK_NOFOLLOW) == 0 &&
                       identity_of(now_there) == identity_of(st);
    if (stale && ::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

int pending_remove_stale_beside(const std::string& dest) { return pending_remove_stale(host_parent(dest)); }

mode_t current_umask() {
  // /proc tells without the window in which umask() itself would change it
  // under other threads.
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[128];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(f);
    if (found) return mode_t(mask & 0777);
  }
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

void pending_files_use_hidden_names(bool on) { hidden_names_only.store(on); }

}  // namespace krf
