#include "shell/dispatch.hpp"

#include "config/config_file.hpp"
#include "crypto/operation_state.hpp"
#include "help/viewer.hpp"
#include "shell/menu.hpp"
#include "ui/window.hpp"

namespace krf {

uint16_t menu_code = 100;

namespace {

template <size_t N>
void manual(const uint16_t (&locations)[N]) {
  ScopedUiState saved_ui;
  help_context_set(N, locations);
  show_help();
}

}  // namespace

bool run_command(uint16_t code) {
  switch (code) {
    case 101: manual(kHelpQuickStart); break;
    case 102: manual(kHelpWhatIsIt); break;
    case 103: manual(kHelpInfoEd); break;
    case 104: manual(kHelpMiscInfo); break;
    case 201: choose_and_run('E'); code = 203; break;
    case 202: typed_name_run('E'); code = 203; break;
    case 203: clear_key_command(); break;
    case 301: choose_and_run('D'); code = 303; break;
    case 302: typed_name_run('D'); code = 303; break;
    case 303: clear_key_command(); break;
    case 401: choose_for_statistics(); break;
    case 402: typed_statistics_run(); break;
    case 501: save_config(); break;
    case 502: case 503: case 504: case 505: case 506: case 507:
      // Each install screen is followed by the save dialog, whatever the
      // user did on it: that is where a change is kept or dropped.
      if (run_install_screen(code)) save_config();
      break;
    case 508: load_config(1); break;
    case 601: return false;
    default: break;  // not a command: the menu comes back on it
  }
  menu_code = code;
  return true;
}

void command_loop() {
  menu_code = 100;
  while (run_command(run_menu(menu_code, menu_tree))) {
  }
}

// Erases the kept key.  (When the engine's own clear_key lands, with
// whatever it shows, this calls it instead.)
void clear_key_command() { clear_kept_key(); }

// ---- Still to come (see dispatch.hpp) ----

void choose_and_run(char) {}
void typed_name_run(char) {}
void choose_for_statistics() {}
void typed_statistics_run() {}
bool run_install_screen(uint16_t) { return false; }

}  // namespace krf
