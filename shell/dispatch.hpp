// The main loop: the menu, the chosen command, the menu again.
#pragma once
#include <cstdint>

namespace krf {

// The code the next menu highlights; 100 at the start.
extern uint16_t menu_code;

// Runs commands until the user chooses Exit-DOS (601).
void command_loop();

// Runs the command of one code and sets menu_code for the next menu.
// Returns false for Exit-DOS.
bool run_command(uint16_t code);

// Help locations of the Manual items.
inline constexpr uint16_t kHelpQuickStart[] = {20050, 20051};
inline constexpr uint16_t kHelpWhatIsIt[] = {20100};
inline constexpr uint16_t kHelpInfoEd[] = {20200, 20201, 20202};
inline constexpr uint16_t kHelpMiscInfo[] = {20500};

// Encrypt / Decrypt Clear Key: erases the key kept between commands.
void clear_key_command();

// ---- The commands ----
// Each is called by the loop at its place in the table and returns to the
// menu; the loop has already chosen the next highlight.

// Encrypt / Decrypt SelectMenu (mode 'E' or 'D'): file location dialog,
// directory browser, then the batch over the tagged files, or the
// single-file setup form, the engine and, after a success with the wipe
// setting 'Y', the wipe of the file just worked on.
void choose_and_run(char mode);
// Encrypt / Decrypt Type Name: setup form, existence check, engine, wipe.
void typed_name_run(char mode);
// FileStat / SelectMenu: location dialog, browser, statistics of the chosen file.
void choose_for_statistics();
// FileStat / Type Name: statistics file dialog, then the statistics or the
// file-not-found box.
void typed_statistics_run();
// Install / Colors .. WipePass (codes 502-507): the install screen of the
// code.  Returns true when a screen ran, so that the save dialog follows.
bool run_install_screen(uint16_t code);

}  // namespace krf
