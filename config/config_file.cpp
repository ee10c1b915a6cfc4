#include "config/config_file.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/operation_state.hpp"
#include "help/viewer.hpp"
#include "ui/key_input.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_file.hpp"
#include "platform/dos_names.hpp"
#include "platform/dos_pending.hpp"
#include "platform/paths.hpp"
#include "ui/keys.hpp"
#include "ui/form.hpp"
#include "ui/message_box.hpp"
#include "ui/services.hpp"
#include "ui/window.hpp"

namespace krf {

ConfigState config_state;

void reset_config_state() { config_state = ConfigState{}; }

namespace {

// Copies text into a fixed field, cut to fit (the fields are NUL-terminated).
template <size_t N>
void set_field(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// The current directory of the current drive as a working directory: with a
// backslash appended unless it already ends in a backslash or a colon.
void current_working_dir(char (&out)[kPathField]) {
  std::string dir;
  if (dos_getcwd(0, dir) != DosErr::ok) dir.clear();
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  if (dir.size() >= kPathField) dir.clear();  // never a cut-off directory: the current one instead
  set_field(out, dir.c_str());
}

// The five values operations read, from the record in force.
void copy_current_settings() {
  operation_state.wipe_after_encrypt = config.wipe_after_encrypt;
  operation_state.wipe_after_decrypt = config.wipe_after_decrypt;
  operation_state.wipe_passes = config.wipe_passes;
  config_state.current_sort_field = config.sort_field;
  config_state.current_sort_direction = config.sort_direction;
}

// A configured default path that is not empty becomes its working directory.
void use_configured_paths() {
  struct Pair {
    const char* path;
    char* dir;
  };
  const Pair pairs[] = {
      {config.encrypt_source_path, operation_state.encrypt_source_dir},
      {config.encrypt_dest_path, operation_state.encrypt_dest_dir},
      {config.decrypt_source_path, operation_state.decrypt_source_dir},
      {config.decrypt_dest_path, operation_state.decrypt_dest_dir},
      {config.statistics_path, config_state.statistics_dir},
  };
  for (const Pair& p : pairs) {
    // The record's field may lack its NUL in a hand-made file: take at most 60.
    const size_t n = strnlen(p.path, kPathField - 1);
    if (n == 0) continue;
    std::memcpy(p.dir, p.path, n);
    p.dir[n] = '\0';
  }
}

void report(const char* title, uint16_t help, const char* const* lines, int count) {
  report_box(title, HelpList{1, {help}}, lines, count);
}

// Writes the record's image to the DOS path.  It goes under a temporary
// name first and replaces the file only when complete and on the disk, so
// nothing but a complete file ever carries the name; a read-only file there
// is refused.
bool write_config_file(const char* full_name) {
  PendingOutput out;
  if (output_begin(out, full_name, /*agreed_to_erase=*/true) != DosErr::ok) return false;
  uint8_t image[kConfigRecordSize];
  config_to_bytes(config_edit, image);
  return dos_write(out.file, image, sizeof image) == DosErr::ok && output_commit(out) == DosErr::ok;
}

}  // namespace

void config_full_name(char (&out)[kFullPathSize]) {
  if (!join_path(out, config_dir, config_name)) out[0] = '\0';
}

void set_default_config() {
  use_config(builtin_config(is_colour_mode()));  // marker 0, reserved word 4, sound 'Y', empty paths
  copy_current_settings();
  current_working_dir(operation_state.encrypt_source_dir);
  current_working_dir(operation_state.encrypt_dest_dir);
  current_working_dir(operation_state.decrypt_source_dir);
  current_working_dir(operation_state.decrypt_dest_dir);
  current_working_dir(config_state.statistics_dir);
  operation_state.encrypt_source_name[0] = '\0';
  operation_state.encrypt_dest_name[0] = '\0';
  operation_state.decrypt_source_name[0] = '\0';
  config_state.statistics_name[0] = '\0';
  set_field(config_state.encrypt_mask, "*.*");
  set_field(config_state.decrypt_mask, "*.~*");
  set_field(config_state.statistics_mask, "*.*");
  operation_state.auto_erase_destination = 'N';
  operation_state.encrypt_level = 0;
  operation_state.decipher_level = 1;
  operation_state.timing_done = 0;
  config_edit = config;
  macro_state.current_macro = MacroRecord{};
}

void load_config(int interactive) {
  if (interactive && ask_config_location('L') == kKeyEsc) {
    load_help_files(config.help_path);
    return;
  }
  char full[kFullPathSize];
  config_full_name(full);

  bool opened = false, ok = false;
  DosFile file;
  if (full[0] && dos_open_read(full, file) == DosErr::ok) {
    opened = true;
    ok = read_config_file(file.fd.get(), config_edit) != ConfigRead::unreadable;
    dos_close(file);
  }

  if (opened && (!ok || config_edit.format_marker != 0)) {
    config_edit = config;  // a failed or foreign file drops pending changes
  } else if (ok) {
    use_config(config_edit);
    copy_current_settings();
    use_configured_paths();
    if (interactive) screen_clear(attr_main());
  }

  if (interactive && !ok) {
    const char* lines[] = {"Disk error or bad configuration file/path!  Couldn't read:", full,
                           "Correct the problem and try to read again!"};
    report("Bad Read", kHelpConfigLoad, lines, 3);
  }
  load_help_files(config.help_path);
}

void save_config() {
  if (ask_config_location('S') == kKeyEsc) return;
  char full[kFullPathSize];
  config_full_name(full);
  if (full[0] && write_config_file(full)) {
    use_config(config_edit);
    load_help_files(config.help_path);
    copy_current_settings();
    screen_clear(attr_main());
    return;
  }
  const char* lines[] = {"Disk error or bad configuration file/path!  Couldn't write:", full,
                         "Are you out of disk space?  Do you have a write protect on",
                         "the diskette?  Correct the problem and try to save again!"};
  report("Bad Save", kHelpConfigSave, lines, 4);
}

KeyCode ask_config_location(char mode) {
  ScopedUiState saved_ui;
  cursor_underline();
  cursor_hide();
  const uint16_t help = mode == 'L' ? kHelpConfigLoad : kHelpConfigSave;
  help_context_set(1, &help);

  Window w;
  window_open(w, 6, 0, 19, 79, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(w, mode == 'L' ? "\x10 Load Configuration File \x11" : "\x10 Save Configuration File \x11");
  window_show(w);

  Form form;
  form.enter_on_last_finishes = true;
  screen_write("\n Where are the configuration files located?  Default path:");
  screen_write("\n   --> ");
  form.add_field(60, 2, kPathCharacters, config_dir,
                 form_trim | form_upcase);
  screen_write("\n\n What filename would you like to use for this configuration file?");
  screen_write("\n   --> ");
  form.add_field(12, 2, kNameCharacters, config_name,
                 form_trim | form_upcase);
  screen_write("\n\n Directions:  Use the keypad up and down arrows to move the cursor over the");
  screen_write("\n              desired item.  Press enter, up arrow, or down arrow to accept");
  screen_write("\n              the changes.  Press Enter on the filename when done editing.");
  screen_write("\n              * Press F10 to immediately finish and accept all defaults. *");

  form.current = 1;  // the file name first
  KeyCode key = 0;
  for (;;) {
    key = form.edit();
    const FormStep step = form.step(key);
    if (step == FormStep::finish || step == FormStep::cancel) break;
  }
  window_hide(w);
  window_close(w);
  return key;
}

}  // namespace krf
