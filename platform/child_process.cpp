#include "platform/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/posix_file.hpp"
#include "common/secret_memory.hpp"

extern char** environ;

namespace krf {

namespace {

// The running child and the terminal it was given, for a signal handler
// (end_foreground_child_now); 0 and -1 when none runs.
volatile sig_atomic_t running_child = 0;
volatile sig_atomic_t running_child_tty = -1;

// The terminal this process may hand over: standard input, when it is a
// terminal whose foreground group is ours.  -1 otherwise.
int own_terminal() {
  if (!isatty(STDIN_FILENO)) return -1;
  return tcgetpgrp(STDIN_FILENO) == getpgrp() ? STDIN_FILENO : -1;
}

// tcsetpgrp from a process that may be in the background for the moment:
// SIGTTOU held off while the group changes.
void give_terminal(int tty, pid_t group) {
  if (tty < 0) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(tty, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const char* path, char* const argv[], const char* dir, int tty, int report_fd) {
  setpgid(0, 0);
  if (tty >= 0) {
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(tty, getpid());
  }
  for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGPIPE, SIGXFSZ, SIGWINCH}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The shell may dump core as it would have without us (exec makes it
  // dumpable again; the core limit is ours to give back).
  restore_core_limit_for_exec();
  if (dir && *dir && chdir(dir) != 0) {
    // The shell still starts, in the directory this program started in.
  }
  execve(path, argv, environ);
  const int err = errno;
  ssize_t w = write(report_fd, &err, sizeof err);
  (void)w;
  _exit(127);
}

std::string& fallback_storage() {
  static std::string path = "/bin/sh";
  return path;
}

}  // namespace

const std::string& fallback_shell_path() {
  return fallback_storage();
}

void set_fallback_shell_path(const std::string& path) { fallback_storage() = path; }

std::string user_shell_path() {
  const char* s = std::getenv("SHELL");
  return s && *s ? std::string(s) : std::string("/bin/sh");
}

int run_foreground_child(const std::string& path, const std::string& host_dir) {
  // argv[0]: the program's file name, as a shell started by hand gets it.
  std::string name = host_base_name(path);
  if (name.empty()) name = path;
  std::vector<char> arg0(name.begin(), name.end());
  arg0.push_back('\0');
  char* argv[] = {arg0.data(), nullptr};

  // The child reports a failed exec through this pipe; a successful exec
  // closes it unwritten.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno ? errno : EAGAIN;
  Fd report_read(report[0]), report_write(report[1]);

  const int tty = own_terminal();
  // SIGCHLD at its default so waitpid sees the child whatever the caller did.
  struct sigaction dfl {}, old_chld {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &dfl, &old_chld);

  const pid_t pid = fork();
  if (pid < 0) {
    const int err = errno;
    sigaction(SIGCHLD, &old_chld, nullptr);
    return err;
  }
  if (pid == 0) exec_child(path.c_str(), argv, host_dir.c_str(), tty, report_write.get());

  report_write.reset();
  // Both sides set the group, so neither can run ahead of the other.
  setpgid(pid, pid);
  running_child_tty = tty;
  running_child = pid;
  give_terminal(tty, pid);

  int exec_error = 0;
  for (;;) {
    const ssize_t n = read(report_read.get(), &exec_error, sizeof exec_error);
    if (n < 0 && errno == EINTR) continue;
    if (n != ssize_t(sizeof exec_error)) exec_error = 0;
    break;
  }
  report_read.reset();

  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WUNTRACED);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFSTOPPED(status)) {
      // Nobody else here can bring a stopped shell back: it goes on at once.
      // Without a terminal to give it, it would only stop again: it is ended.
      if (tty >= 0)
        give_terminal(tty, pid);
      else
        kill(-pid, SIGHUP);
      kill(-pid, SIGCONT);
      continue;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
  }
  running_child = 0;
  give_terminal(tty, getpgrp());
  sigaction(SIGCHLD, &old_chld, nullptr);
  return exec_error;
}

bool end_foreground_child_now() {
  const pid_t pid = running_child;
  if (pid <= 0) return false;
  running_child = 0;
  kill(-pid, SIGHUP);
  kill(-pid, SIGCONT);
  // A short wait for it to end (the main thread may reap it meanwhile: then
  // waitpid reports no such child, which is as good).
  const timespec step{0, 10 * 1000 * 1000};
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    gone = r == pid || (r < 0 && errno != EINTR);
    if (!gone) nanosleep(&step, nullptr);
  }
  if (!gone) {
    kill(pid, SIGKILL);
    for (int i = 0; i < 50; ++i) {
      const pid_t r = waitpid(pid, nullptr, WNOHANG);
      if (r == pid || (r < 0 && errno != EINTR)) break;
      nanosleep(&step, nullptr);
    }
  }
  give_terminal(running_child_tty, getpgrp());
  return true;
}

}  // namespace krf
