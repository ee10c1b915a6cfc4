// The key input every screen reads from.  It keeps the queue of keys typed
// ahead, replays keyboard macros in front of it, records keystrokes, handles
// the program-wide keys (F1 help, Ctrl+X shell, Ctrl+Q stop playback, Alt+=
// macro menu, Shift+F1..F10 and Ctrl+O macro keys) before a screen sees
// them, and starts the screen blanker after five minutes without a key.
#pragma once
#include <cstdint>

#include "platform/term_keycodes.hpp"

namespace krf {

// The next key for the caller.
KeyCode get_key();
// get_key with a-z turned into A-Z.
KeyCode get_key_upper();
// True if a key is waiting: the queue is not empty or raw input waits.
// During playback only raw input counts, so a long operation polling for
// an abort key is not stopped by the macro's own queued keys.
bool key_available();

// Empties the queue and clears help, playback, recording and blanker state.
void macro_reset();
// 1 if the macro file holds a record for key (it is then the current macro).
int macro_find(KeyCode key, const char* file_name);
// Queues the current macro's keys ahead of anything typed ahead.
void macro_play(KeyCode key);
// Starts recording keystrokes (the macro menu's choice R).
void macro_start_recording();
// Ctrl+Q: ends playback (unless recording) and drops waiting raw input.
void stop_playback();
// Called while get_key waits: arms and runs the screen blanker.
void idle();

// The macro file's name: "KRF.MAC" at start-up, replaced by /m=.
inline constexpr int kMacroFileNameSize = 128;
extern char macro_file_name[kMacroFileNameSize];

// Set while the help viewer runs (F1 is then an ordinary key).
bool help_active();
void set_help_active(bool on);

// The higher screens the key layer opens on its global keys.  Set once at
// start-up; a hook left empty makes its key do nothing (the key is consumed).
struct KeyHooks {
  void (*show_help)() = nullptr;   // F1
  void (*dos_shell)() = nullptr;   // Ctrl+X
  void (*macro_menu)() = nullptr;  // Alt+=, and the end of a recording
};
void key_set_hooks(const KeyHooks& hooks);

}  // namespace krf
