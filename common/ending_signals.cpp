#include "common/ending_signals.hpp"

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
    for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) s.push_back(rt);
    return s;
  }();
  return list;
}

}  // namespace krf
