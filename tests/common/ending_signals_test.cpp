// A terminal given back by a handler of an ending signal: its saved modes
// again, and nothing of what was typed in the program's own mode left for
// the next reader.
#include "common/ending_signals.hpp"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace krf {
namespace {

// What was typed at a terminal in a mode of its own (no echo, a line not
// yet ended) is not there for the next reader once the terminal is given
// back; the modes are the saved ones again.
TEST(EndingSignals, ATerminalGivenBackKeepsNothingTyped) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios saved {};
  ASSERT_EQ(::tcgetattr(slave, &saved), 0);
  ASSERT_TRUE(saved.c_lflag & ECHO);
  for (const bool canonical : {true, false}) {
    SCOPED_TRACE(canonical ? "no echo, whole lines" : "raw");
    struct termios quiet = saved;
    quiet.c_lflag &= tcflag_t(~ECHO);
    if (!canonical) cfmakeraw(&quiet);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &quiet), 0);
    ASSERT_EQ(::write(master, "HalfTyped", 9), 9);
    ASSERT_EQ(restore_terminal_dropping_input(slave, saved), 0);
    struct termios now {};
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    EXPECT_EQ(now.c_lflag, saved.c_lflag);
    // The next reader gets only what is typed after.
    ASSERT_EQ(::write(master, "next\n", 5), 5);
    struct pollfd p {slave, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 60000), 1);
    char got[64] = {};
    const ssize_t n = ::read(slave, got, sizeof got - 1);
    EXPECT_EQ(std::string(got, n > 0 ? size_t(n) : 0), "next\n");
  }
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace krf
