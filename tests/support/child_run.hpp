// Runs a built program (or a piece of the test itself) as a child process:
// its descriptors redirected to files, pipes or nothing, in a directory of
// its own, optionally in a new session and under an alarm; then its end and
// what it wrote.  Also stops a running child once it has written a given
// amount, for the tests that kill a run half-way.
// Plain C++ and POSIX (no test framework).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace krf::test {

// One change to the child's descriptors, made in the order given.
struct ChildFd {
  int fd;                 // the descriptor in the child
  std::string path;       // opened onto fd with flags (created 0600) ...
  int flags = O_RDONLY;
  int from = -1;          // ... or this descriptor of the parent duplicated onto fd;
                          // with neither, fd is closed
  static ChildFd file(int fd, std::string path, int flags = O_RDONLY) { return {fd, std::move(path), flags, -1}; }
  static ChildFd write_to(int fd, std::string path) {
    return {fd, std::move(path), O_WRONLY | O_CREAT | O_TRUNC, -1};
  }
  static ChildFd dup(int fd, int from) { return {fd, "", 0, from}; }
  static ChildFd close(int fd) { return {fd, "", 0, -1}; }
};

struct ChildSetup {
  std::string cwd;              // "" keeps the test's directory
  bool new_session = false;     // setsid(): no controlling terminal
  std::vector<ChildFd> fds;
  unsigned alarm = 0;           // seconds after which SIGALRM ends a hung run; 0: none
  std::function<void()> before; // last, in the child (umask, signal dispositions ...)
};

// How a child ended.
struct ChildEnd {
  int status = -1;  // exit status; -1 when a signal ended it
  int signal = 0;   // the signal that ended it
};

namespace child_detail {
inline void set_up(const ChildSetup& s) {
  if (s.new_session) ::setsid();
  for (const ChildFd& f : s.fds) {
    int src = f.from;
    if (!f.path.empty()) src = ::open(f.path.c_str(), f.flags, 0600);
    if (src < 0) {
      ::close(f.fd);
      continue;
    }
    if (src != f.fd) {
      ::dup2(src, f.fd);
      if (f.from < 0) ::close(src);
    }
  }
  if (!s.cwd.empty() && ::chdir(s.cwd.c_str()) != 0) _exit(127);
  if (s.before) s.before();
  if (s.alarm) ::alarm(s.alarm);
}
}  // namespace child_detail

// Forks; the child is set up and runs body, then exits with its value.
inline pid_t spawn_child(const ChildSetup& s, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    child_detail::set_up(s);
    _exit(body());
  }
  return pid;
}

// Forks and runs the program exe with argv (argv[0] included); 127 when it
// cannot be run.
inline pid_t spawn_program(const ChildSetup& s, const std::string& exe, const std::vector<std::string>& argv) {
  return spawn_child(s, [&] {
    std::vector<char*> v;
    for (const auto& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    ::execv(exe.c_str(), v.data());
    return 127;
  });
}

inline ChildEnd wait_child(pid_t pid) {
  ChildEnd r;
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
  return r;
}

// Everything that can be read from fd until its end.
inline std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  return out;
}

// A file's bytes; empty when it cannot be read.
inline std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Whether the child has a file open, below the directory prefix (ending in
// '/') and other than skip, that holds more than `more_than` bytes -- by its
// descriptor links, where an unnamed file shows as "<dir>/#<n> (deleted)".
inline bool child_writes(pid_t pid, const std::string& prefix, off_t more_than, const std::string& skip = "") {
  namespace fs = std::filesystem;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fds, ec)) {
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (ec || target.rfind(prefix, 0) != 0 || (!skip.empty() && target == skip)) continue;
    struct stat st {};
    if (::stat(e.path().c_str(), &st) == 0 && st.st_size > more_than) return true;
  }
  return false;
}

// The largest core file the limits allow this process: a child's `before`,
// for tests that look for what a core would hold.
inline void allow_cores() {
  struct rlimit r {};
  ::getrlimit(RLIMIT_CORE, &r);
  r.rlim_cur = r.rlim_max;
  ::setrlimit(RLIMIT_CORE, &r);
}

// A control for those tests: a child with cores allowed that holds `text`
// in memory and ends by SIGQUIT.  Its wait status says whether a process
// can leave a core here at all; -1 when it could not be waited for.
inline int quit_holding(ChildSetup c, const std::string& text) {
  c.before = allow_cores;
  const pid_t pid = spawn_child(c, [&] {
    static volatile char held[256];
    for (size_t i = 0; i < text.size() && i + 1 < sizeof held; ++i) held[i] = text[i];
    ::signal(SIGQUIT, SIG_DFL);
    ::raise(SIGQUIT);
    return held[0] == 0;
  });
  int ws = 0;
  return pid > 0 && ::waitpid(pid, &ws, 0) == pid ? ws : -1;
}

// True when this process may not look at the child's descriptors: a
// program that makes itself non-dumpable hides them from a user who is not
// root (without CAP_SYS_PTRACE), so child_writes cannot see it write.
inline bool descriptors_hidden(pid_t pid) {
  if (::geteuid() == 0) return false;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int i = 0; i < 2000; ++i) {
    // Until the program has protected itself, its descriptors show.
    if (::access(fds.c_str(), R_OK) != 0 && errno == EACCES) return true;
    ::usleep(100);
  }
  return false;
}

// Polls until writing(pid) holds, then stops the child with SIGSTOP; false
// when the child ended first, or after `tries` polls 100 microseconds apart.
inline bool stop_when(pid_t pid, const std::function<bool(pid_t)>& writing, int tries) {
  int ws = 0;
  for (int i = 0; i < tries; ++i) {
    if (::waitpid(pid, &ws, WNOHANG) == pid) return false;
    if (writing(pid)) return ::kill(pid, SIGSTOP) == 0;
    ::usleep(100);
  }
  return false;
}

// A process id that was in use a moment ago and no longer is; -1 when no
// child could be started.
inline pid_t dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return pid;
}

}  // namespace krf::test
