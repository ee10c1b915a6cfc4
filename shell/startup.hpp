// The entry of krf: the start-up checks, the screen and keyboard set-up, the
// title screen, the autostart macro, the main loop, and the shut-down that
// gives the terminal back as it was.
#pragma once

namespace krf {

// Runs the whole program; returns the process's exit status.
int krf_main(int argc, char** argv);

// The title screen, until the user presses a key.
void show_title_screen();

// The product name in block letters, as the title screen draws it: 8 lines
// of full blocks (DBh), each at most 77 columns.
extern const char* const kTitleLetters[8];

}  // namespace krf
