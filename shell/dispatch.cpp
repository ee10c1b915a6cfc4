#include "shell/dispatch.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_file.hpp"
#include "config/install.hpp"
#include "engine/engine.hpp"
#include "config/operation_state.hpp"
#include "engine/setup_forms.hpp"
#include "files/batch.hpp"
#include "files/directory.hpp"
#include "files/file_dialogs.hpp"
#include "files/file_list.hpp"
#include "files/wipe.hpp"
#include "help/viewer.hpp"
#include "shell/menu.hpp"
#include "stats/file_stats.hpp"
#include "platform/paths.hpp"
#include "ui/message_box.hpp"
#include "ui/services.hpp"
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

namespace {

// The statistics screen of the file in statistics_dir and statistics_name,
// or the box that says it is not there.
void statistics_of_chosen_file() {
  char path[kFullPathSize];
  join_path(path, statistics_dir, statistics_name);
  // The file chosen in the listing, while its name still leads to it; a
  // name typed, as what it names now.
  ChosenFile file;
  if (dos_rechoose(config_state.statistics_file, path, file) == DosErr::ok && dos_chosen_present(file))
    show_file_statistics_of(file);
  else
    report_file_not_found(path);
}

// The mode's working strings.
struct ModeFields {
  char* mask;
  char* dir;
  char* name;
  size_t name_size;
  char wipe;
};
ModeFields mode_fields(char mode) {
  OperationState& s = operation_state;
  if (mode == 'E') return {encrypt_mask, s.encrypt_source_dir, s.encrypt_source_name, sizeof s.encrypt_source_name, s.wipe_after_encrypt};
  return {decrypt_mask, s.decrypt_source_dir, s.decrypt_source_name, sizeof s.decrypt_source_name, s.wipe_after_decrypt};
}

}  // namespace

void choose_and_run(char mode) {
  const bool encrypting = mode == 'E';
  if (ask_file_location(mode) == kKeyEsc) return;

  ModeFields f = mode_fields(mode);
  char chosen[kChosenPathField];
  cancel_flag = 0;
  const int index = browse_directory(mode, f.mask, f.dir, chosen);
  if (cancel_flag) return;

  // With files tagged, the batch runs over them; the highlighted entry is
  // not processed on its own.
  if (count_tagged() != 0) {
    if (confirm_batch()) {
      if (encrypting)
        encrypt_tagged(file_list.first_directory);
      else
        decrypt_tagged(file_list.first_directory);
    }
    return;
  }

  char name[13];
  entry_name(file_list.entries[index], name);
  std::snprintf(f.name, f.name_size, "%s", name);
  char path[kFullPathSize];
  join_path(path, f.dir, f.name);
  const ChosenFile& file = encrypting ? operation_state.encrypt_source : operation_state.decrypt_source;
  if (!chosen_for(file, path) || !dos_chosen_present(file)) {
    report_file_not_found(path);
    return;
  }
  if (!(encrypting ? encrypt_single_setup() : decrypt_single_setup())) return;

  operation_state.mode = mode;
  RunRecord ran;
  if (run_file_operation(nullptr, &ran) != 1) return;
  // The file the run read, as long as it is still as the run read it.
  f = mode_fields(mode);
  if (f.wipe == 'Y') wipe_run_source(ran);
}

void typed_name_run(char mode) {
  const bool encrypting = mode == 'E';
  if (!(encrypting ? encrypt_single_setup() : decrypt_single_setup())) return;

  char path[kFullPathSize];
  if (encrypting)
    join_path(path, operation_state.encrypt_source_dir, operation_state.encrypt_source_name);
  else
    join_path(path, operation_state.decrypt_source_dir, operation_state.decrypt_source_name);
  if (!file_exists(path)) {
    report_file_not_found(path);
    return;
  }

  operation_state.mode = mode;
  RunRecord ran;
  if (run_file_operation(nullptr, &ran) != 1) return;
  const char wipe = encrypting ? operation_state.wipe_after_encrypt : operation_state.wipe_after_decrypt;
  if (wipe == 'Y') wipe_run_source(ran);
}

void clear_key_command() {
  clear_kept_key();
  static const MessageBoxSpec desc{"Erasing Key",
                                   "",
                                   "2",
                                   {"Your key is now protected.  Krypsafe has erased your key.",
                                    "It will not show up on any encrypt or decrypt screens."}};
  message_box(box_ack, 25, 1, 0, nullptr, kNoHelp, desc);
}

void choose_for_statistics() {
  if (ask_file_location('S') == kKeyEsc) return;
  char chosen[kChosenPathField];
  cancel_flag = 0;
  const int index = browse_directory('S', statistics_mask, statistics_dir, chosen);
  if (cancel_flag) return;
  // Tags are not looked at: the highlighted file is the one analysed.
  char name[13];
  entry_name(file_list.entries[index], name);
  std::snprintf(statistics_name, sizeof statistics_name, "%s", name);
  statistics_of_chosen_file();
}

void typed_statistics_run() {
  if (ask_statistics_file() == kKeyEsc) return;
  statistics_of_chosen_file();
}

bool run_install_screen(uint16_t code) {
  switch (code) {
    case 502: colors_screen(); return true;
    case 503: sound_screen(); return true;
    case 504: paths_screen(); return true;
    case 505: dirsort_screen(); return true;
    case 506: autowipe_screen(); return true;
    case 507: wipepass_screen(); return true;
    default: return false;
  }
}

}  // namespace krf
