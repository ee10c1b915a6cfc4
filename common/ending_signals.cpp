/*
 * Builds the list of process-ending signals on first use and walks it to install one shared
 * handler; a separate routine gives a terminal its saved modes back.
 */
#include "common/ending_signals.hpp"

#include <termios.h>

#include <csignal>

namespace krf {

const std::vector<int>& ending_signals() {
  static const std::vector<int> list = [] {
    std::vector<int> s = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
                          SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM,
#ifdef SIGSTKFLT
                          SIGSTKFLT,
#endif
                          SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
                          SIGPWR,
#endif
                          SIGSYS};
    // SIGRTMIN and SIGRTMAX may be known only at run time, so a loop adds their range.
    for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) s.push_back(rt);
    return s;
  }();
  return list;
}

void handle_ending_signals(void (*handler)(int)) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  // The default action is back as soon as the handler is entered, so it runs at most once for each
  // signal number.
  sa.sa_flags = SA_RESETHAND;
  for (int sig : ending_signals())
    if (sig != SIGPIPE && sig != SIGXFSZ) ::sigaction(sig, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

int restore_terminal_dropping_input(int fd, const struct termios& saved) {
  // Dropped before the modes change, while nothing typed is echoed, and
  // again after, for what came in between.
  ::tcflush(fd, TCIFLUSH);
  const int r = ::tcsetattr(fd, TCSANOW, &saved);
  ::tcflush(fd, TCIFLUSH);
  return r;
}

}  // namespace krf
