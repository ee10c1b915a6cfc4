// The key input every screen reads from.  It keeps the queue of keys typed
// ahead, replays keyboard macros in front of it, records keystrokes, handles
// the program-wide keys (F1 help, Ctrl+X shell, Ctrl+Q stop playback, Alt+=
// macro menu, Shift+F1..F10 and Ctrl+O macro keys) before a screen sees
// them, and starts the screen blanker after five minutes without a key.
#pragma once
#include <cstdint>

#include "platform/term_keycodes.hpp"

namespace krf {

// A macro in memory: the one last found in the macro file, or the one being
// assembled for writing.  The macro file keeps the same fields.
inline constexpr int kMacroMaxKeys = 1000;
inline constexpr int kMacroDescriptionField = 52;
inline constexpr int kMacroDescriptionMax = 50;

struct MacroRecord {
  uint8_t reserved[4] = {};
  KeyCode key = 0;
  char description[kMacroDescriptionField] = {};
  uint16_t keystroke_count = 0;
  KeyCode keystrokes[kMacroMaxKeys] = {};
};

inline constexpr int kKeyQueueSlots = 1999;
inline constexpr int kBlankerTicks = 5460;  // five minutes
// Macros one get_key may start before a key comes of them; past it the
// macro is taken to run away (it holds its own key) and playback stops.
inline constexpr int kMaxMacroStarts = 64;

// The key-input and macro state: one global record.
struct MacroState {
  KeyCode queue[kKeyQueueSlots] = {};  // typed ahead, or queued by playback
  uint16_t read_index = 0;             // next slot to take
  uint16_t write_index = 0;            // next free slot; empty when read >= write
  uint16_t in_help = 0;                // help viewer (or the blanker's wake-up) running
  uint16_t playback = 0;               // queued keys come from a macro
  uint16_t key_counter = 0;            // recording: keys recorded; else keys playback still owns
  uint16_t in_macro_menu = 0;          // Alt+= is then an ordinary key
  KeyCode recording_buffer[kMacroMaxKeys + 1] = {};  // recorded keys, 0-terminated
  uint16_t recording = 0;
  uint32_t blanker_deadline = 0;       // tick count at which the blanker starts
  uint16_t blanker_armed = 0;          // cleared by every key read from the keyboard
  MacroRecord current_macro;           // last loaded, or being assembled for writing
};
extern MacroState macro_state;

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
// Queues the current macro's keys ahead of anything typed ahead.
void macro_play(KeyCode key);
// Starts recording keystrokes (the macro menu's choice R).
void macro_start_recording();
// Ctrl+Q: ends playback (unless recording) and drops waiting raw input.
void stop_playback();
// Drops what was typed ahead, both in the queue (but not a playing macro's
// keys) and waiting raw input: done before a question that a stray key must
// not answer, such as whether to abandon a running operation.
void key_input_flush();
// Called while get_key waits: arms and runs the screen blanker.
void idle();

// The macro file's name: "KRF.MAC" at start-up, replaced by /m=.
inline constexpr int kMacroFileNameSize = 128;
extern char macro_file_name[kMacroFileNameSize];

// A small framed box on the secondary background, with its title and one
// line of text (the prefix prompt, the recording indicator, the search
// notice).  The caller shows it.
struct Window;
void open_small_box(Window& w, int top, int left, int bottom, int right, const char* title, const char* text);

// Set while the help viewer runs (F1 is then an ordinary key).
bool help_active();
void set_help_active(bool on);

// The higher screens the key layer opens on its global keys.  Set once at
// start-up; a hook left empty makes its key do nothing (the key is consumed).
struct KeyHooks {
  void (*show_help)() = nullptr;   // F1
  void (*dos_shell)() = nullptr;   // Ctrl+X
  void (*macro_menu)() = nullptr;  // Alt+=, and the end of a recording
  // A macro key was pressed: 1 when the macro file holds a record for it,
  // which is then macro_state.current_macro.
  int (*find_macro)(KeyCode key, const char* file_name) = nullptr;
  // The blanker has darkened the screen (the program empties its kept key).
  void (*screen_blanked)() = nullptr;
};
void key_set_hooks(const KeyHooks& hooks);

// Everything of the key layer back to its start values: the state, the
// hooks and macro_file_name "KRF.MAC" (tests).
void key_input_reset_all();

}  // namespace krf
