/*
 * Handles what happens on the command line before the screen is taken over. print_info_switch
 * looks for the two information options and prints their text. parse_switches walks the arguments,
 * hands each value to a small helper that stores it in the shared configuration or macro name, and
 * counts the arguments it had to report. A report can pause for a key, which briefly changes the
 * terminal mode and then restores it. The two remaining checks compare a DOS version and a
 * free-memory figure with fixed minimums.
 */
#include "shell/switches.hpp"

#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "common/shown_text.hpp"
#include "common/version.hpp"
#include "config/config_file.hpp"
#include "ui/key_input.hpp"
#include "platform/paths.hpp"

namespace krf {

bool switch_key_wait = false;

namespace {

// One key from the terminal before the screen is set up: the bytes of one
// key press, without echo.
void wait_one_key() {
  // With input from a pipe or file there is nobody to press a key, so the wait is skipped.
  if (!switch_key_wait || !isatty(STDIN_FILENO)) return;
  std::fflush(stdout);
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  // Without ICANON, read returns at the first byte instead of waiting for Enter.
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // A function or arrow key sends several bytes; room for 32 lets one read take them together, so
  // none are left over as later input.
  char buf[32];
  if (::read(STDIN_FILENO, buf, sizeof buf) < 0) buf[0] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

bool take_config_switch(const char* value) {
  // Both parts are split into locals first, so a refused value leaves config_dir and config_name
  // as they were.
  char dir[kPathField], name[kFileNameField];
  if (!path_dir_part(dir, value) || !path_name_part(name, value)) return false;  // too long for its field
  std::memcpy(config_dir, dir, sizeof dir);
  std::memcpy(config_name, name, sizeof name);
  return true;
}

bool take_macro_switch(const char* value) {
  // A length equal to the field size is refused too, because strcpy also writes the terminating
  // zero.
  if (std::strlen(value) >= size_t(kMacroFileNameSize)) return false;
  std::strcpy(macro_file_name, value);
  return true;
}

void report_invalid(const char* arg) {
  std::fputs("\n\n INVALID COMMAND SWITCH: ", stdout);
  std::fputs(shown(arg).c_str(), stdout);  // escaped: it is outside text
  std::fputs("\n Valid switches are:  /c=configuration file  (ex: krf /c=krf.cnf)", stdout);
  std::fputs("\n                      /m=macro file  (ex: krf /m=krf.mac)", stdout);
  std::fputs("\n Press any key to continue...", stdout);
  std::fflush(stdout);
  wait_one_key();
}

}  // namespace

int parse_switches(int argc, const char* const* argv) {
  int invalid = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    bool ok = false;
    // The length test comes first, so arg[2] is inside the string. It also demands a value: "/c="
    // has length 3 and is invalid.
    if (std::strlen(arg) > 3 && arg[0] == '/' && arg[2] == '=') {
      const char* value = arg + 3;
      switch (arg[1]) {
        case 'c': case 'C': ok = take_config_switch(value); break;
        case 'm': case 'M': ok = take_macro_switch(value); break;
        // So "/x=1" passes silently, while "/x=" fails the length test above and is reported.
        default: ok = true; break;  // another letter: ignored
      }
    }
    if (!ok) {
      report_invalid(arg);
      ++invalid;
    }
  }
  return invalid;
}

bool print_info_switch(int argc, const char* const* argv, std::FILE* out) {
  static const char kHelp[] =
      "Usage: krf [/c=FILE] [/m=FILE]\n"
      "Encrypts and decrypts files from menus and forms in a full-screen,\n"
      "keyboard-driven program on this terminal (at least 80x25).\n"
      "\n"
      "  /c=FILE     read the configuration from FILE instead of KRF.CNF in the\n"
      "              current directory (FILE may carry a DOS drive and directory)\n"
      "  /m=FILE     take the keyboard macros from FILE instead of KRF.MAC\n"
      "  --help      show this help and exit\n"
      "  --version   show the version and exit\n"
      "\n"
      "The switch letters may be upper or lower case.  Inside krf, F1 shows help\n"
      "on every screen, Ctrl+X opens a command shell and Alt+= the macro menu.\n"
      "Files show as DOS drives and 8.3 names; KRF_DRIVES sets the drives.\n"
      "\n"
      "Exit status: 0 after Quit, 1 when a start-up check fails, 2 without a\n"
      "usable terminal.  The manual: man krf, and the Manual menu inside krf.\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, out);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(version_text("krf").c_str(), out);
      return true;
    }
  }
  return false;
}

// Version 3.9 arrives as 3 and 9 and fails; 3 and 10 passes, as does 4 and 0.
bool dos_version_supported(int major, int minor) { return major > 3 || (major == 3 && minor >= 10); }

bool memory_check(int free_kb, std::FILE* out) {
  if (free_kb > 30) return true;
  std::fputs("\n\aKrypsafe requires about 256K of free system memory for correct operation.", out);
  std::fputs("\nA 384K system with just DOS loaded is recommended.  You require another", out);
  // With 30 KB free, the largest amount that fails, this prints 34K.
  std::fprintf(out, "\n%dK of free RAM to run Krypsafe.  This estimate may be off if your RAM", 64 - free_kb);
  std::fputs("\nis fragmented.  Try rebooting your computer and running Krypsafe again.", out);
  std::fputs("\n\nStoping execution!\n", out);
  return false;
}

}  // namespace krf
