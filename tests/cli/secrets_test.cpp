// krypsafe keeps its key to itself:
// - Ctrl+\ (SIGQUIT) with cores allowed, while it holds part of a key or a
//   whole one in the middle of a run, leaves no core -- where a process that
//   did not forbid cores leaves one, with what it had in memory;
// - while it holds a key, no other process of its user may read its memory;
// - SIGTERM at the key question on a terminal leaves nothing typed of the key
//   for the terminal's next reader (the shell, and its history).
// The built program is run as a child, on pipes and on a pseudo-terminal.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf::cli {
namespace {

namespace fs = std::filesystem;

// Polls until done() holds; false after a generous minute.
bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A pipe whose ends close on exec and lie above the descriptors a child is
// given (a ChildFd::dup onto the end's own number would keep it closing).
void pipe_above_children(int fds[2]) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  for (int i = 0; i < 2; ++i) {
    fds[i] = ::fcntl(p[i], F_DUPFD_CLOEXEC, 10);
    ::close(p[i]);
    ASSERT_GE(fds[i], 10);
  }
}

// Bytes written to a pipe and not yet read from it.
int unread(int pipe_fd) {
  int n = -1;
  return ::ioctl(pipe_fd, FIONREAD, &n) == 0 ? n : -1;
}

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::string s;
  std::getline(f, s);
  return s;
}

// The files below dir whose bytes hold needle.
std::vector<std::string> files_holding(const std::string& dir, const std::string& needle) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && test::file_bytes(e.path().string()).find(needle) != std::string::npos)
      out.push_back(e.path().string());
  return out;
}

// In a child before it runs: cores as large as the hard limit allows.
using test::allow_cores;

struct Ended {
  int signal = 0;
  bool core_dumped = false;
};

Ended wait_ended(pid_t pid) {
  int ws = 0;
  Ended e;
  if (::waitpid(pid, &ws, 0) == pid && WIFSIGNALED(ws)) {
    e.signal = WTERMSIG(ws);
    e.core_dumped = WCOREDUMP(ws);
  }
  return e;
}

class KrypsafeSecrets : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  test::TempDir tmp_{"krypsafe-secrets"};
  const std::string root_ = tmp_.root(), dir_ = root_ + "/work";
};

// Two runs ended by SIGQUIT: one blocked on --key-fd with part of the key
// read, one blocked on standard input in the middle of encrypting with the
// whole key.  Before them, a process of the test holding the same kind of
// text in memory shows that cores are written here and hold such text.
TEST_F(KrypsafeSecrets, SigquitWhileAKeyIsHeldLeavesNoCore) {
  const std::string pattern = read_text("/proc/sys/kernel/core_pattern");
  struct rlimit limit {};
  ::getrlimit(RLIMIT_CORE, &limit);
  // Cores written as files in the process's own directory can be searched.
  const bool cores_are_files_here = !pattern.empty() && pattern[0] != '|' && pattern.find('/') == std::string::npos;

  {
    const std::string control = root_ + "/control";
    fs::create_directories(control);
    test::ChildSetup c;
    c.cwd = control;
    const int ws = test::quit_holding(c, "Control Key 60913");
    ASSERT_TRUE(ws != -1 && WIFSIGNALED(ws));
    ASSERT_EQ(WTERMSIG(ws), SIGQUIT);
    if (!WCOREDUMP(ws))
      GTEST_SKIP() << "no process can leave a core here (core_pattern \"" << pattern << "\", hard RLIMIT_CORE "
                   << (limit.rlim_max == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_max))
                   << "), so the absence of krypsafe's would prove nothing";
    if (cores_are_files_here) {
      EXPECT_FALSE(files_holding(control, "Control Key 60913").empty())
          << "the control's core, written in its directory, does not hold its text";
    }
    fs::remove_all(control);
  }

  std::ofstream(path("small.txt")) << "a small file to encrypt\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string key_sent;  // on --key-fd 3
    std::string key_text;  // what must be in no core
    bool in_run;           // standard input a pipe fed a little and kept open
  };
  const Case cases[] = {
      {"part of a key read", {"encrypt", "-l", "3", "--key-fd", "3", "small.txt"}, "Partial Key 4471", "Partial Key 4471", false},
      {"in the middle of a run",
       {"encrypt", "-l", "3", "--stdout", "--name", "PLAIN.TXT", "--key-fd", "3", "-"},
       "Whole Key 28837\n",
       "Whole Key 28837",
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    int key_pipe[2], in_pipe[2];
    pipe_above_children(key_pipe);
    pipe_above_children(in_pipe);
    const std::string out = root_ + "/out.bin";
    test::ChildSetup c;
    c.cwd = dir_;
    c.new_session = true;
    c.fds = {k.in_run ? test::ChildFd::dup(0, in_pipe[0]) : test::ChildFd::file(0, "/dev/null"),
             test::ChildFd::write_to(1, out), test::ChildFd::write_to(2, root_ + "/err.txt"),
             test::ChildFd::dup(3, key_pipe[0])};
    c.before = allow_cores;
    c.alarm = 120;
    std::vector<std::string> argv{"krypsafe"};
    argv.insert(argv.end(), k.args.begin(), k.args.end());
    const pid_t pid = test::spawn_program(c, KRYPSAFE_EXE, argv);
    ASSERT_GT(pid, 0);

    ASSERT_EQ(::write(key_pipe[1], k.key_sent.data(), k.key_sent.size()), ssize_t(k.key_sent.size()));
    EXPECT_TRUE(wait_until([&] { return unread(key_pipe[0]) == 0; })) << "the key was never read";
    if (k.in_run) {
      const std::string plain(5000, 'p');
      ASSERT_EQ(::write(in_pipe[1], plain.data(), plain.size()), ssize_t(plain.size()));
      // The header is written once the key has been taken: the run is under way.
      EXPECT_TRUE(wait_until([&] {
        struct stat st {};
        return unread(in_pipe[0]) == 0 && ::stat(out.c_str(), &st) == 0 && st.st_size >= 128;
      })) << "the run never began: " << test::file_bytes(root_ + "/err.txt");
    }
    ASSERT_EQ(::kill(pid, SIGQUIT), 0);
    const Ended e = wait_ended(pid);
    for (int fd : {key_pipe[0], key_pipe[1], in_pipe[0], in_pipe[1]}) ::close(fd);

    EXPECT_EQ(e.signal, SIGQUIT) << "krypsafe did not end by the signal";
    EXPECT_FALSE(e.core_dumped) << "a core was dumped";
    EXPECT_EQ(files_holding(root_, k.key_text), std::vector<std::string>{});
    std::vector<std::string> cores;
    for (const auto& f : fs::directory_iterator(dir_))
      if (f.path().filename().string().rfind("core", 0) == 0) cores.push_back(f.path().string());
    EXPECT_EQ(cores, std::vector<std::string>{});
  }
}

// While krypsafe holds a key, no other process of its user may read its
// memory (ptrace, /proc/PID/mem): the kernel shows the files of such a
// process's /proc/PID as root's.  krypsafe runs as an ordinary user (nobody when the test runs as
// root) and waits on --key-fd with part of a key read; a program of the same
// user that did not protect itself keeps its /proc/PID as its own.
TEST_F(KrypsafeSecrets, WhileItHoldsAKeyItsUserCannotReadItsMemory) {
  const bool root = ::getuid() == 0;
  const uid_t user = root ? 65534 : ::getuid();
  const gid_t group = root ? 65534 : ::getgid();
  const auto as_user = [=] {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)) _exit(126);
  };
  const auto owner = [](pid_t pid) {
    struct stat st {};
    return ::stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &st) == 0 ? long(st.st_uid) : -1L;
  };
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  std::ofstream(path("small.txt")) << "a small file to encrypt\n";

  test::ChildSetup c;
  c.cwd = dir_;
  c.new_session = true;
  c.before = as_user;
  c.alarm = 120;
  // A program started as that user (a change of user alone leaves a
  // process non-dumpable until it starts a program).
  const pid_t control = test::spawn_program(c, "/bin/sleep", {"sleep", "120"});
  ASSERT_GT(control, 0);
  EXPECT_TRUE(wait_until([&] { return owner(control) == long(user); }))
      << "a process of user " << user << " shows as " << owner(control) << "'s";
  ::kill(control, SIGKILL);
  wait_ended(control);

  int key_pipe[2];
  pipe_above_children(key_pipe);
  c.fds = {test::ChildFd::file(0, "/dev/null"), test::ChildFd::write_to(1, "/dev/null"),
           test::ChildFd::write_to(2, "/dev/null"), test::ChildFd::dup(3, key_pipe[0])};
  const pid_t pid = test::spawn_program(c, KRYPSAFE_EXE, {"krypsafe", "encrypt", "-l", "3", "--key-fd", "3", "small.txt"});
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::write(key_pipe[1], "Partial Key", 11), 11);
  EXPECT_TRUE(wait_until([&] { return unread(key_pipe[0]) == 0; })) << "the key was never read";
  EXPECT_EQ(owner(pid), 0L) << "krypsafe's memory is open to its user";
  ::kill(pid, SIGKILL);
  wait_ended(pid);
  ::close(key_pipe[0]);
  ::close(key_pipe[1]);
}

// krypsafe on a pseudo-terminal of its own, asking for the key: half a key
// is typed (no Enter) once the echo is off, then SIGTERM.  The terminal then
// echoes again, and a program reading it next gets only what is typed after.
TEST_F(KrypsafeSecrets, SigtermAtTheKeyQuestionLeavesNothingTypedForTheShell) {
  std::ofstream(path("small.txt")) << "a small file to encrypt\n";
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  struct termios shell_modes {};
  ASSERT_EQ(::tcgetattr(slave, &shell_modes), 0);

  test::ChildSetup c;
  c.cwd = dir_;
  c.new_session = true;
  c.fds = {test::ChildFd::dup(0, slave), test::ChildFd::dup(1, slave), test::ChildFd::dup(2, slave)};
  c.before = [] { ::ioctl(0, TIOCSCTTY, 0); };  // the controlling terminal: /dev/tty
  c.alarm = 120;
  const pid_t pid = test::spawn_program(c, KRYPSAFE_EXE, {"krypsafe", "encrypt", "-l", "3", "small.txt"});
  ASSERT_GT(pid, 0);

  std::string shown;
  const bool asked = wait_until([&] {
    struct pollfd p {master, POLLIN, 0};
    char buf[256];
    if (::poll(&p, 1, 0) == 1) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) shown.append(buf, size_t(n));
    }
    return shown.find("Key (5 to 40 characters): ") != std::string::npos;
  });
  ASSERT_TRUE(asked) << "no question on the terminal: " << shown;
  ASSERT_TRUE(wait_until([&] {
    struct termios now {};
    return ::tcgetattr(slave, &now) == 0 && !(now.c_lflag & ECHO);
  })) << "the echo never went off";
  ASSERT_EQ(::write(master, "Half Typed", 10), 10);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(wait_ended(pid).signal, SIGTERM);

  struct termios now {};
  ASSERT_EQ(::tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_lflag, shell_modes.c_lflag) << "the terminal's modes were not given back";
  ASSERT_EQ(::write(master, "echo next\n", 10), 10);
  struct pollfd p {slave, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 60000), 1);
  char line[128] = {};
  const ssize_t n = ::read(slave, line, sizeof line - 1);
  EXPECT_EQ(std::string(line, n > 0 ? size_t(n) : 0), "echo next\n") << "the next reader got what was typed of the key";
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace krf::cli
