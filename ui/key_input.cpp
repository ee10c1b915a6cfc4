#include "ui/key_input.hpp"

#include "common/posix_file.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <random>

#include "platform/clock.hpp"
#include "ui/keys.hpp"
#include "ui/look.hpp"
#include "ui/macro_keys.hpp"
#include "ui/message_box.hpp"
#include "ui/services.hpp"
#include "ui/window.hpp"

namespace krf {

MacroState macro_state;
char macro_file_name[kMacroFileNameSize] = "KRF.MAC";

namespace {

KeyHooks hooks;

// The blanker's box positions need no more than a decent spread.
std::minstd_rand& blanker_random() {
  static std::minstd_rand generator(
      uint32_t(std::chrono::system_clock::now().time_since_epoch().count() & 0x7FFFFFFF) | 1u);
  return generator;
}

uint8_t small_box_frame() { return make_attr(ui_look.secondary_background, ui_look.border_text_color); }
uint8_t small_box_text() { return make_attr(ui_look.secondary_background, ui_look.main_text_color); }
uint8_t wide_box_frame() { return make_attr(ui_look.alternate_background, ui_look.border_text_color); }
uint8_t wide_box_text() { return make_attr(ui_look.alternate_background, ui_look.main_text_color); }

bool is_shift_f(KeyCode k) { return k >= key_shift_f(1) && k <= key_shift_f(10); }

KeyCode upcase(KeyCode k) { return k >= 'a' && k <= 'z' ? KeyCode(ascii_upper(char(k))) : k; }

bool queue_empty() { return macro_state.read_index >= macro_state.write_index; }

// The key after Ctrl+O when none is waiting: asked for in a small window.
// Read raw: no macro, help or recording handling for this key.
KeyCode macro_prefix_prompt() {
  ScopedUiState saved;
  cursor_hide();
  Window w;
  open_small_box(w, 11, 18, 13, 61, "\x10 Macro Prefix \x11", " Macro prefix selected -- enter next key.");
  window_show(w);
  const KeyCode k = key_read_raw();
  window_hide(w);
  window_close(w);
  return k;
}

// Flashed once for every recorded key.
void recording_indicator() {
  ScopedUiState saved;
  cursor_hide();
  Window w;
  char text[48];
  std::snprintf(text, sizeof text, " Recording keystroke %d of %d", macro_state.key_counter + 1, kMacroMaxKeys);
  open_small_box(w, 11, 22, 13, 57, "\x10 Recording Macro \x11", text);
  window_show(w);
  delay_ticks(2);
  if (!key_available()) delay_ticks(1);
  window_hide(w);
  window_close(w);
}

void recording_ended_notice() {
  static const MessageBoxSpec desc{"Macro Record No Longer Active", "", "1",
                                   {"No further keystrokes will be recorded!"}};
  message_box(box_notice, 25, 1, 0, nullptr, kNoHelp, desc);
}

void run_macro_menu() {
  if (!hooks.macro_menu) return;
  const uint16_t was = macro_state.in_macro_menu;
  macro_state.in_macro_menu = 1;
  hooks.macro_menu();
  macro_state.in_macro_menu = was;
}

// Blanks the screen until a key is pressed; the waking key is read and
// dropped (F1 included: it wakes the screen without opening help).
void screen_blanker() {
  ScopedUiState saved;
  const uint8_t blank_attr = is_colour_mode() ? 0x00 : 0x07;
  Window full;
  window_open(full, 0, 0, 24, 79, open_plain, frame_double, blank_attr, blank_attr);
  window_show(full);
  screen_clear(0x07);
  cursor_hide();
  std::uniform_int_distribution<int> row_of(0, 20), column_of(0, 71);
  while (!key_available()) {
    Window box;
    const int top = row_of(blanker_random()), left = column_of(blanker_random());
    window_open(box, top, left, top + 4, left + 8, open_plain, frame_double, wide_box_frame(),
                wide_box_text());
    window_write(box, " Press\n  any\n  key");
    window_show(box);
    // About two seconds in each place, waiting rather than spinning.
    key_wait_raw(36);
    window_hide(box);
    window_close(box);
  }
  window_hide(full);
  window_close(full);
  const uint16_t was_in_help = macro_state.in_help;
  macro_state.in_help = 1;
  (void)get_key();
  macro_state.in_help = was_in_help;
}

}  // namespace

// A small framed box on the secondary background (the prefix prompt, the
// recording indicator, the search notice).  The caller shows it.
void open_small_box(Window& w, int top, int left, int bottom, int right, const char* title, const char* text) {
  window_open(w, top, left, bottom, right, open_plain, frame_double, small_box_frame(),
              small_box_text());
  window_set_title(w, title);
  window_write(w, text);
}


bool help_active() { return macro_state.in_help != 0; }
void set_help_active(bool on) { macro_state.in_help = on ? 1 : 0; }

void key_set_hooks(const KeyHooks& h) { hooks = h; }

bool key_available() {
  if (macro_state.playback) return key_peek_raw() != 0;
  return !queue_empty() || key_peek_raw() != 0;
}

void macro_reset() {
  MacroState& s = macro_state;
  s.read_index = s.write_index = 0;
  s.in_help = 0;
  s.playback = 0;
  s.key_counter = 0;
  s.recording = 0;
  s.recording_buffer[0] = 0;
  s.blanker_armed = 0;
  s.in_macro_menu = 0;
}

void key_input_reset_all() {
  macro_state = MacroState{};
  hooks = KeyHooks{};
  std::memset(macro_file_name, 0, sizeof macro_file_name);
  std::strcpy(macro_file_name, "KRF.MAC");
}

void key_input_flush() {
  if (!macro_state.playback) macro_state.read_index = macro_state.write_index = 0;
  key_flush();
}

void stop_playback() {
  if (!macro_state.recording) {
    // The screens that are running stay marked as running.
    const uint16_t in_help = macro_state.in_help, in_menu = macro_state.in_macro_menu;
    macro_reset();
    macro_state.in_help = in_help;
    macro_state.in_macro_menu = in_menu;
  }
  key_flush();
}

void macro_start_recording() {
  static const MessageBoxSpec desc{"Macro Now Active", "", "2",
                                   {"Starting to record keystrokes for macro.",
                                    "Press Alt+= to stop recording keystrokes."}};
  message_box(box_notice, 25, 1, 0, nullptr, kNoHelp, desc);
  MacroState& s = macro_state;
  s.recording = 1;
  s.playback = 0;
  s.key_counter = 0;
  s.recording_buffer[0] = 0;
  std::memset(s.current_macro.reserved, 0, sizeof s.current_macro.reserved);
  s.current_macro.key = 0;
  std::memset(s.current_macro.description, 0, sizeof s.current_macro.description);
  s.current_macro.keystroke_count = 0;
  s.current_macro.keystrokes[0] = 0;
}

void macro_play(KeyCode key) {
  std::unique_ptr<KeyCode[]> saved(new (std::nothrow) KeyCode[kMacroMaxKeys * 2 + 1]);
  if (!saved) {
    out_of_memory_box();
    return;
  }
  if (!macro_key_lookup(key)) return;
  MacroState& s = macro_state;
  // The keys still waiting go behind the macro.
  const int read = s.read_index < kKeyQueueSlots ? s.read_index : kKeyQueueSlots;
  const int write = s.write_index < kKeyQueueSlots ? s.write_index : kKeyQueueSlots;
  int waiting = 0;
  for (int i = read; i < write; ++i) saved[size_t(waiting++)] = s.queue[i];

  int n = 0;
  const int count = s.current_macro.keystroke_count < kMacroMaxKeys ? s.current_macro.keystroke_count : kMacroMaxKeys;
  for (int i = 0; i < count; ++i) {
    const KeyCode k = s.current_macro.keystrokes[i];
    if (k != 0) s.queue[n++] = k;  // 0 ends a recording and is never a key
  }
  s.playback = n > 0 ? 1 : s.playback;
  for (int i = 0; i < waiting && n < kKeyQueueSlots; ++i) s.queue[n++] = saved[size_t(i)];
  s.read_index = 0;
  s.write_index = uint16_t(n);
  s.key_counter = uint16_t(n);
}

void idle() {
  MacroState& s = macro_state;
  const uint32_t now = clock_ticks();
  if (!s.blanker_armed) {
    s.blanker_deadline = now + kBlankerTicks;
    s.blanker_armed = 1;
  } else if (int32_t(now - s.blanker_deadline) >= 0) {
    s.blanker_armed = 0;
    // The kept key goes as the screen goes dark, not when somebody returns.
    if (hooks.screen_blanked) hooks.screen_blanked();
    screen_blanker();
    return;
  }
  key_wait_raw(1);
}

KeyCode get_key() {
  MacroState& s = macro_state;
  // Macros started in this call without a key given back: a macro made only
  // of macro keys (its own, say) would otherwise replay for ever.
  int macros_started = 0;
  for (;;) {
    // Wait.  An empty queue starts again at slot 0 even when raw input is
    // already waiting, so keys are never dropped behind a used-up queue.
    if (queue_empty()) {
      s.read_index = s.write_index = 0;
      if (!key_peek_raw())
        while (!key_available()) idle();
    }
    // Drain the keyboard into the queue.
    bool stopped = false;
    while (key_peek_raw()) {
      s.blanker_armed = 0;
      const KeyCode raw = key_read_raw();
      if (raw == kKeyCtrlQ) {
        stop_playback();
        stopped = true;
        break;
      }
      if (s.write_index < kKeyQueueSlots) s.queue[s.write_index++] = raw;
    }
    if (stopped || queue_empty()) continue;

    const KeyCode k = s.queue[s.read_index++];

    if (k == kKeyCtrlX) {
      if (hooks.dos_shell) hooks.dos_shell();
      continue;
    }

    if (is_shift_f(k) || k == kKeyCtrlO) {
      KeyCode macro_key = k;
      if (k == kKeyCtrlO && !s.recording)
        macro_key = upcase(!queue_empty() ? s.queue[s.read_index++] : macro_prefix_prompt());
      if (s.recording) continue;  // not recorded, not played
      if (k == kKeyCtrlO && macro_key == kKeyEsc) continue;
      if (hooks.find_macro && hooks.find_macro(macro_key, macro_file_name)) {
        if (++macros_started > kMaxMacroStarts) {
          // A runaway macro: stopped as Ctrl+Q would stop it, with the beep.
          stop_playback();
          beep();
          continue;
        }
        macro_play(macro_key);
      }
      continue;
    }

    // Repeat compression: a held cursor or function key queues copies that
    // would overshoot.  Keys with a character are never compressed: typed or
    // pasted text ("aabb", a key with doubled letters) must arrive whole.
    if (!s.playback && k >= 0x100)
      while (!queue_empty() && s.queue[s.read_index] == k) ++s.read_index;

    if (!s.recording) {
      if (s.key_counter)
        --s.key_counter;
      else
        s.playback = 0;
    }

    if ((k == kKeyAltEquals && !s.in_macro_menu) || (s.recording && s.key_counter >= kMacroMaxKeys)) {
      if (s.recording) {
        if (k != kKeyAltEquals) beep();
        recording_ended_notice();
        s.recording = 0;
      }
      run_macro_menu();
      continue;
    }

    if (s.recording && s.key_counter < kMacroMaxKeys) {
      recording_indicator();
      s.recording_buffer[s.key_counter++] = k;
      s.recording_buffer[s.key_counter] = 0;
    }

    if (k == kKeyF1 && !s.in_help) {
      s.in_help = 1;
      if (hooks.show_help) hooks.show_help();
      s.in_help = 0;
      continue;
    }
    return k;
  }
}

KeyCode get_key_upper() { return upcase(get_key()); }

}  // namespace krf
