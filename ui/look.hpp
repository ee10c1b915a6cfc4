// The colours and the sound setting the screen kit draws and beeps with.
// The program sets them from its configuration whenever that changes; the
// kit itself knows nothing of the configuration file.
#pragma once
#include <cstdint>

namespace krf {

struct UiLook {
  uint8_t border_text_color = 3;     // frames and titles
  uint8_t main_background = 0;       // whole-screen background
  uint8_t secondary_background = 4;  // highlight bars, message boxes
  uint8_t alternate_background = 1;  // windows
  uint8_t main_text_color = 14;      // ordinary text
  uint8_t secondary_text_color = 3;  // subtitle and help text
  char sound = 'Y';                  // 'Y' beeps on errors
};
extern UiLook ui_look;

// Attribute pairs (background x 16 + foreground).  Out-of-range colours from
// a hand-edited configuration pass through unchanged; the screen masks what
// it cannot show.
inline uint8_t make_attr(unsigned bg, unsigned fg) { return static_cast<uint8_t>(bg * 16 + fg); }
inline uint8_t attr_window_text() { return make_attr(ui_look.alternate_background, ui_look.main_text_color); }
inline uint8_t attr_window_frame() { return make_attr(ui_look.alternate_background, ui_look.border_text_color); }
inline uint8_t attr_highlight() { return make_attr(ui_look.secondary_background, ui_look.main_text_color); }
inline uint8_t attr_main() { return make_attr(ui_look.main_background, ui_look.main_text_color); }
inline uint8_t attr_main_frame() { return make_attr(ui_look.main_background, ui_look.border_text_color); }
inline uint8_t attr_secondary_text() { return make_attr(ui_look.alternate_background, ui_look.secondary_text_color); }

}  // namespace krf
