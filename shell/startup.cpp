#include "shell/startup.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/pending_file.hpp"
#include "config/config_file.hpp"
#include "config/operation_state.hpp"
#include "help/viewer.hpp"
#include "macros/macro_file.hpp"
#include "macros/macro_menu.hpp"
#include "ui/key_input.hpp"
#include "platform/dos_drives.hpp"
#include "shell/dispatch.hpp"
#include "shell/dos_shell.hpp"
#include "shell/menu.hpp"
#include "platform/paths.hpp"
#include "shell/switches.hpp"
#include "ui/keys.hpp"
#include "ui/screen.hpp"
#include "ui/services.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

const char* const kTitleLetters[8] = {
    "   \xDB\xDB    \xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB    \xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB   \xDB\xDB\xDB\xDB\xDB\xDB    \xDB\xDB\xDB\xDB   \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB",
    "   \xDB\xDB   \xDB\xDB  \xDB\xDB    \xDB\xDB \xDB\xDB    \xDB\xDB \xDB\xDB    \xDB\xDB \xDB\xDB    \xDB\xDB  \xDB\xDB  \xDB\xDB  \xDB\xDB       \xDB\xDB",
    "   \xDB\xDB  \xDB\xDB   \xDB\xDB    \xDB\xDB  \xDB\xDB  \xDB\xDB  \xDB\xDB    \xDB\xDB \xDB\xDB       \xDB\xDB    \xDB\xDB \xDB\xDB       \xDB\xDB",
    "   \xDB\xDB \xDB\xDB    \xDB\xDB\xDB\xDB\xDB\xDB\xDB    \xDB\xDB\xDB\xDB   \xDB\xDB\xDB\xDB\xDB\xDB\xDB   \xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB    \xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB   \xDB\xDB\xDB\xDB\xDB\xDB",
    "   \xDB\xDB\xDB\xDB\xDB    \xDB\xDB  \xDB\xDB      \xDB\xDB    \xDB\xDB             \xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB       \xDB\xDB",
    "   \xDB\xDB  \xDB\xDB   \xDB\xDB   \xDB\xDB     \xDB\xDB    \xDB\xDB             \xDB\xDB \xDB\xDB    \xDB\xDB \xDB\xDB       \xDB\xDB",
    "   \xDB\xDB   \xDB\xDB  \xDB\xDB    \xDB\xDB    \xDB\xDB    \xDB\xDB       \xDB\xDB    \xDB\xDB \xDB\xDB    \xDB\xDB \xDB\xDB       \xDB\xDB",
    "   \xDB\xDB    \xDB\xDB \xDB\xDB    \xDB\xDB    \xDB\xDB    \xDB\xDB        \xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB    \xDB\xDB \xDB\xDB       \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB",
};

namespace {

// The DOS this program runs on: the drive layer answers as DOS 5.00.
constexpr int kDosMajor = 5;
constexpr int kDosMinor = 0;

// A terminal the screen can be shown on: standard input and output are
// terminals and TERM names one.
bool have_terminal(std::string& why) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    why = "krf needs a terminal: standard input and output must be a terminal, not a file or a pipe.";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::string(term) == "dumb") {
    why = "krf needs a terminal that can show a full screen: TERM is not set (or is \"dumb\").";
    return false;
  }
  return true;
}

// What killed runs left beside the configuration and macro files (hidden
// temporaries of a save that never finished) is removed at start; output
// directories are swept when an output is begun there.
void remove_stale_temporaries() {
  char config_path[kFullPathSize] = "";
  join_path(config_path, config_dir, config_name[0] ? config_name : "KRF.CNF");
  for (const char* file : {static_cast<const char*>(config_path), static_cast<const char*>(macro_file_name)}) {
    std::string host_dir, last;
    if (*file && dos_resolve_parent(file, host_dir, last) == DosErr::ok) pending_remove_stale(host_dir);
  }
}

// The autostart macro: Shift+F10 in the macro file, played as if typed.
void start_autostart_macro() {
  if (file_exists(macro_file_name) && macro_find(kKeyShiftF10, macro_file_name)) macro_play(kKeyShiftF10);
}

}  // namespace

void show_title_screen() {
  ScopedUiState saved_ui;
  help_context_set(1, &kHelpTitle);
  cursor_hide();

  Window w;
  window_open(w, 2, 0, 21, 79, open_exploding, frame_double, attr_window_frame(), attr_window_text());
  window_write_attr(w, attr_window_text(), kTitleLetters[0]);
  for (int i = 1; i < 8; ++i) {
    window_write(w, "\n");
    window_write(w, kTitleLetters[i]);
  }
  window_write(w, "\n");
  window_write_attr(w, attr_secondary_text(),
                    "\n          Secure file protection using multiple encryption methods.");
  window_write(w, "\n");
  window_write(w, "\n    Press function key F1 for help at any time.  Press any key to continue.");
  window_show(w);
  cursor_show();
  key_flush();
  get_key();
  window_hide(w);
  window_close(w);
}

int krf_main(int argc, char** argv) {
  // --help and --version need no terminal.
  if (print_info_switch(argc, argv, stdout)) {
    std::fflush(stdout);
    return 0;
  }

  std::string why;
  if (!have_terminal(why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 2;
  }

  // Refuses to run on a DOS older than the one the program needs.
  if (!dos_version_supported(kDosMajor, kDosMinor)) {
    std::fputs("\n\aKrypsafe requires DOS 3.1 or later for correct operation!", stdout);
    std::fputs("\n\nStoping exection!\n", stdout);
    return 1;
  }
  // Ctrl+C and Ctrl+Break (Ctrl+\) never end the program.  The terminal
  // is in raw mode while the screen is ours, so they arrive as keys; these
  // cover the moments before and after.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  // No critical-error handler to install here: every failed disk access
  // of the drive layer already comes back to its caller as an ordinary error
  // (DosErr), and nothing ever stops to ask the user to abort, retry or fail.

  // The configuration and macro files' default place: the current
  // directory (a switch may name others).
  std::string cwd;
  if (dos_getcwd(0, cwd) != DosErr::ok || cwd.size() >= sizeof config_dir) cwd.clear();
  std::snprintf(config_dir, sizeof config_dir, "%s", cwd.c_str());
  std::snprintf(config_name, sizeof config_name, "%s", "KRF.CNF");
  std::snprintf(macro_file_name, kMacroFileNameSize, "%s", "KRF.MAC");

  // The command-line switches.
  switch_key_wait = true;
  parse_switches(argc, argv);

  remove_stale_temporaries();

  // Stops with a message when too little memory is free.
  if (!memory_check(free_memory_kb(), stdout)) return 1;

  // The menu bar and its drop-downs.
  build_menu_tree();

  // The terminal is taken here, before the defaults, which depend on
  // whether it shows colour.
  if (!screen_open(&why)) {
    std::fprintf(stderr, "krf cannot use this terminal: %s\n", why.c_str());
    return 2;
  }

  // The built-in defaults, then the configuration file over them (which
  // also loads the help index); the cursor's place is kept to put it back
  // at the end.
  set_default_config();
  int cursor_row = 0, cursor_column = 0;
  cursor_get_position(cursor_row, cursor_column);
  load_config(0);

  // Video, mouse, and the background window for the whole run.
  video_init();
  mouse_init();
  Window background;
  window_open(background, 0, 0, 24, 79, open_plain, frame_blank, attr_main_frame(), attr_main());
  window_show(background);

  // Keys: an empty macro layer; F1 help, Ctrl+X the shell and Alt+= the
  // macro menu everywhere; macros looked up in the macro file, and the kept
  // key emptied when the screen blanks.
  macro_reset();
  KeyHooks hooks;
  hooks.show_help = show_help;
  hooks.dos_shell = dos_shell;
  hooks.macro_menu = macro_menu;
  hooks.find_macro = macro_find;
  hooks.screen_blanked = clear_kept_key;
  key_set_hooks(hooks);

  // The title screen, the autostart macro (Shift+F10) when the macro file
  // has one, then commands from the menu until the user leaves.
  show_title_screen();
  start_autostart_macro();
  command_loop();

  // Shut-down: the kept key wiped, the screen under the background, the
  // cursor, the terminal.
  clear_kept_key();
  window_hide(background);
  window_close(background);
  cursor_set_position(cursor_row, cursor_column);
  cursor_show();
  key_set_hooks(KeyHooks{});
  screen_close();
  return 0;
}

}  // namespace krf
