#include "shell/dos_shell.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/operation_state.hpp"
#include "platform/child_process.hpp"
#include "tests/support/krf_fixture.hpp"
#include "tests/support/recording_backend.hpp"
#include "ui/keys.hpp"
#include "ui/window.hpp"

namespace krf {
namespace {

// The shell is a small script standing in for the user's interactive
// shell: it notes its environment, directory and ignored signals in files
// beside it and exits.
class DosShellTest : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    const char* old = std::getenv("SHELL");
    had_shell = old != nullptr;
    if (old) old_shell = old;
    struct sigaction ign {};
    sigemptyset(&ign.sa_mask);
    ign.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ign, &old_int);  // as krf runs
    sigaction(SIGQUIT, &ign, &old_quit);
    write_file("shell.sh",
               "#!/bin/sh\n"
               "env > env.txt\n"
               "pwd > pwd.txt\n"
               "grep SigIgn /proc/$$/status > sigign.txt\n");
    chmod(host("shell.sh").c_str(), 0755);
    // Something on the screen: a window with its own cursor and help.
    static const uint16_t kHelp = 45;
    help_context_set(1, &kHelp);
    window_open(w, 5, 10, 15, 60, open_plain, frame_double, 0x1E, 0x1F);
    window_show(w);
    window_write(w, "a form field");
    window_refresh();
    window_set_cursor(w, 3, 7);
    cursor_block();
  }
  void TearDown() override {
    window_hide(w);
    window_close(w);
    if (had_shell)
      setenv("SHELL", old_shell.c_str(), 1);
    else
      unsetenv("SHELL");
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    KrfScreenTest::TearDown();
  }

  // Everything dos_shell must give back.
  struct Look {
    std::vector<uint16_t> cells;
    UiState ui;
    Window* current;
  };
  Look look() const {
    UiState now;
    ui_save(now);
    return {cells(), now, window_layer.current};
  }
  static void expect_same(const Look& a, const Look& b) {
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.current, b.current);
    EXPECT_EQ(a.ui.window_cursor, b.ui.window_cursor);
    EXPECT_EQ(a.ui.cursor_row, b.ui.cursor_row);
    EXPECT_EQ(a.ui.cursor_column, b.ui.cursor_column);
    EXPECT_EQ(a.ui.cursor_visible, b.ui.cursor_visible);
    EXPECT_EQ(a.ui.cursor_start_line, b.ui.cursor_start_line);
    EXPECT_EQ(a.ui.help.count, b.ui.help.count);
    EXPECT_EQ(a.ui.help.locations[0], b.ui.help.locations[0]);
  }
  Window w;
  bool had_shell = false;
  std::string old_shell;
  struct sigaction old_int {}, old_quit {};
};

TEST_F(DosShellTest, RunsTheShellAndGivesEverythingBack) {
  setenv("SHELL", host("shell.sh").c_str(), 1);
  std::strcpy(operation_state.key, "Kept-Secret-Key");
  const Look before = look();
  dos_shell();
  expect_same(before, look());
  EXPECT_FALSE(term.suspended());
  EXPECT_EQ(term.bells(), 0);

  // It ran in the program's current directory, with Ctrl+C and Ctrl+\ at
  // their defaults, and the kept key is nowhere in its environment.
  EXPECT_EQ(read_file("pwd.txt"), root + "\n");
  const std::string ignored = read_file("sigign.txt");
  ASSERT_FALSE(ignored.empty());
  const unsigned long mask = std::stoul(ignored.substr(ignored.find_first_not_of("SigIgn:\t ")), nullptr, 16);
  EXPECT_EQ(mask & ((1ul << (SIGINT - 1)) | (1ul << (SIGQUIT - 1))), 0ul) << ignored;
  EXPECT_NE(read_file("env.txt").find("PATH="), std::string::npos);
  EXPECT_EQ(read_file("env.txt").find("Kept-Secret-Key"), std::string::npos);
  // The program still ignores them.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// $SHELL naming something missing or no program: the shell started is
// /bin/sh (here a stand-in); only when that cannot start either does the
// message show, naming it, and the screen come back.
TEST_F(DosShellTest, AShellThatCannotStartFallsBackToBinShThenSaysWhy) {
  write_file("plain", "just text\n");
  chmod(host("plain").c_str(), 0644);
  struct KeepFallback {
    std::string saved = fallback_shell_path();
    ~KeepFallback() { set_fallback_shell_path(saved); }
  } keep;
  RecordingBackend frames;  // keeps the message that has gone again
  term_set_backend(&frames);
  struct Case {
    std::string shell;
    std::string fallback;
    std::string message;  // "" when the fallback ran
  } cases[] = {
      {"/nonexistent", host("shell.sh"), ""},
      {host("plain"), host("shell.sh"), ""},
      {host(""), host("shell.sh"), ""},  // a directory
      {"/nonexistent", "/nonexistent-sh", " Could not find the shell /nonexistent-sh for DOS Shell"},
      {"/nonexistent", host("plain"),
       " " + host("plain") + " has an invalid format and is not executable"},
      {host("plain"), host("plain"),
       " " + host("plain") + " has an invalid format and is not executable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell + " then " + c.fallback);
    setenv("SHELL", c.shell.c_str(), 1);
    set_fallback_shell_path(c.fallback);
    std::remove(host("pwd.txt").c_str());
    const Look before = look();
    const int bells = frames.bells();
    frames.forget();
    dos_shell();
    expect_same(before, look());
    EXPECT_EQ(frames.frames().back(), before.cells);
    if (c.message.empty()) {
      EXPECT_EQ(frames.bells(), bells);
      EXPECT_EQ(read_file("pwd.txt"), root + "\n");  // the stand-in for /bin/sh ran
      continue;
    }
    EXPECT_EQ(frames.bells(), bells + 1);
    // The message was on the screen, under the banner, then the screen as it was.
    const long shown = frames.last_with(c.message);
    ASSERT_GE(shown, 0);
    EXPECT_NE(frames.screen(size_t(shown)).find("Type exit to return to Krypsafe"), std::string::npos);
  }
  EXPECT_FALSE(frames.suspended());
  term_set_backend(&term);
}

TEST_F(DosShellTest, CtrlXWhileWaitingRunsTheShellAndTheWaitGoesOn) {
  setenv("SHELL", host("shell.sh").c_str(), 1);
  KeyHooks h = program_key_hooks();
  h.dos_shell = &dos_shell;
  key_set_hooks(h);
  term.queue_keys({kKeyCtrlX, 'a'});
  EXPECT_EQ(get_key(), 'a');
  EXPECT_FALSE(read_file("pwd.txt").empty());
}

TEST_F(DosShellTest, EmptyShellVariableMeansBinSh) {
  setenv("SHELL", "", 1);
  EXPECT_EQ(user_shell_path(), "/bin/sh");
  unsetenv("SHELL");
  EXPECT_EQ(user_shell_path(), "/bin/sh");
  setenv("SHELL", "/bin/bash", 1);
  EXPECT_EQ(user_shell_path(), "/bin/bash");
  EXPECT_EQ(fallback_shell_path(), "/bin/sh");
}

}  // namespace
}  // namespace krf
