// The configuration file and everything seeded from it: where the file
// lives, the built-in defaults, loading and saving, the location dialog, the
// current settings the operations read, and the working locations (masks,
// statistics directory and name) the file dialogs edit.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/config_record.hpp"
#include "platform/dos_chosen.hpp"
#include "platform/term_keycodes.hpp"

namespace krf {

inline constexpr size_t kFileNameField = 13;  // an 8.3 name and a NUL
inline constexpr size_t kFullPathSize = 100; // a directory, a backslash and a name

// The configuration subsystem's program-wide state.
struct ConfigState {
  // Where the configuration file lives: the start directory and "KRF.CNF"
  // unless /c= or the location dialog changed them.
  char config_dir[kPathField] = {};
  char config_name[kFileNameField] = "KRF.CNF";
  // Current sort order of the file list, seeded from the record.
  char current_sort_field = 'N';
  char current_sort_direction = 'F';
  // The statistics working location and the three masks.
  char statistics_dir[kPathField] = {};
  char statistics_name[kFileNameField] = {};
  ChosenFile statistics_file;  // the file chosen for statistics in the browser, bound to its host file
  char encrypt_mask[kFileNameField] = "*.*";
  char decrypt_mask[kFileNameField] = "*.~*";
  char statistics_mask[kFileNameField] = "*.*";
};
extern ConfigState config_state;

// The same fields under their own names.
inline char (&config_dir)[kPathField] = config_state.config_dir;
inline char (&config_name)[kFileNameField] = config_state.config_name;
inline char (&statistics_dir)[kPathField] = config_state.statistics_dir;
inline char (&statistics_name)[kFileNameField] = config_state.statistics_name;
inline char (&encrypt_mask)[kFileNameField] = config_state.encrypt_mask;
inline char (&decrypt_mask)[kFileNameField] = config_state.decrypt_mask;
inline char (&statistics_mask)[kFileNameField] = config_state.statistics_mask;

// Back to the start values (tests).
void reset_config_state();

// Help locations of the load and save dialogs.
inline constexpr uint16_t kHelpConfigLoad = 70;
inline constexpr uint16_t kHelpConfigSave = 75;

// The built-in record for the display in use, made the record in force and
// the edit copy; the current settings and every working location seeded (the
// working directories with the current directory).
void set_default_config();

// Reads the configuration file into `config`.  interactive 0: silently (at
// start-up); 1: asks for the location first and reports a failure with the
// "Bad Read" box.  On success the current settings follow the record, and
// each configured default path that is not empty becomes its working
// directory.  The help index is reloaded in every case.
void load_config(int interactive);

// Asks for the location and writes `config_edit` there; on success it becomes
// the record in force.  The file is written beside its final name and moved
// into place only when complete, so a failure never leaves a partial file.
// A failure shows "Bad Save" and leaves the changes pending in config_edit.
void save_config();

// The location dialog: 'L' for loading, 'S' for saving.  Edits config_dir
// and config_name; returns the key that ended it (Esc: cancel).
KeyCode ask_config_location(char mode);

// join_path of config_dir and config_name ("" if it does not fit).
void config_full_name(char (&out)[kFullPathSize]);

}  // namespace krf
