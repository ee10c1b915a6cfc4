#include "shell/dos_shell.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/child_process.hpp"
#include "platform/dos_drives.hpp"
#include "ui/keys.hpp"
#include "ui/look.hpp"
#include "ui/screen.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

// The host's shells end on "exit" (in lower case), so the banner says so.
constexpr char kBanner[] = "\n                   Type exit to return to Krypsafe\n";

// The host directory of the program's current DOS directory: the shell
// starts there, as a second command interpreter started on DOS would.
std::string current_host_directory() {
  std::string dos_dir, host_dir;
  if (dos_getcwd(0, dos_dir) != DosErr::ok || dos_resolve(dos_dir, host_dir) != DosErr::ok) return {};
  return host_dir;
}

// The reason the shell did not start, in the program's words.
std::string failure_text(int error, const std::string& shell) {
  switch (error) {
    case ENOMEM:
    case EAGAIN: return "\n Not enough memory to execute " + shell;
    case ENOENT:
    case ENOTDIR: return "\n Could not find the shell " + shell + " for DOS Shell";
    case ENOEXEC:
    case EACCES:
    case EISDIR: return "\n " + shell + " has an invalid format and is not executable";
    default: return "\n Unknown error!  Can't execute DOS Shell.";
  }
}

// A shell that cannot be found or is no program (rather than one there is
// no room to start).
bool cannot_be_run(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENOEXEC:
    case EACCES:
    case EISDIR:
    case ELOOP: return true;
    default: return false;
  }
}

void write_terminal(const char* text, size_t length) {
  while (length) {
    const ssize_t n = ::write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= size_t(n);
  }
}

}  // namespace

void dos_shell() {
  ScopedUiState saved;
  cursor_show();
  cursor_half();
  Window w;
  window_open(w, 0, 0, 24, 79, open_plain, frame_blank, attr_main(), attr_main());
  window_show(w);
  screen_clear(attr_main());
  screen_write(kBanner);

  // The terminal goes to the shell as the user's terminal: normal screen,
  // normal modes, no mouse reports.  The program's screen stays in memory.
  std::string shell = user_shell_path();
  const std::string host_dir = current_host_directory();
  screen_suspend();
  const bool terminal = isatty(STDOUT_FILENO);
  if (terminal) write_terminal(kBanner, sizeof kBanner - 1);
  int error = run_foreground_child(shell, host_dir);
  if (error != 0 && cannot_be_run(error) && shell != fallback_shell_path()) {
    // The configured shell is missing or no program: /bin/sh instead, and
    // the user is told why.
    if (terminal) {
      const std::string note = failure_text(error, shell) + "\n Starting " + fallback_shell_path() + " instead.\n";
      write_terminal(note.data(), note.size());
    }
    shell = fallback_shell_path();
    error = run_foreground_child(shell, host_dir);
  }

  if (error == 0) {
    // The screen as it was, before the terminal shows anything again.
    window_hide(w);
    window_close(w);
    screen_resume();
    return;
  }
  screen_resume();
  beep();
  screen_write(failure_text(error, shell));
  delay_ticks(50);
  window_hide(w);
  window_close(w);
}

}  // namespace krf
