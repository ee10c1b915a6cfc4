// Test-only program for the end-to-end screen test: opens framed windows on
// the real terminal and shows every key it reads, until it reads 'Q'.
// With KRF_ECHO_PIDFILE set it writes its process id there first.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "config/config_record.hpp"
#include "ui/keys.hpp"
#include "ui/screen.hpp"
#include "ui/services.hpp"
#include "ui/window.hpp"

int main() {
  using namespace krf;
  if (const char* pidfile = std::getenv("KRF_ECHO_PIDFILE")) {
    if (std::FILE* f = std::fopen(pidfile, "w")) {
      std::fprintf(f, "%d\n", int(getpid()));
      std::fclose(f);
    }
  }
  std::string error;
  if (!screen_open(&error)) {
    std::fprintf(stderr, "screen_echo: %s\n", error.c_str());
    return 2;
  }
  use_config(builtin_config(is_colour_mode()));
  mouse_init();

  Window back, box, history;
  window_open(back, 0, 0, 24, 79, open_plain, frame_double, attr_main_frame(), attr_main());
  window_set_title(back, "\x10 Key Echo \x11");
  window_show(back);
  window_open(box, 8, 20, 12, 59, open_exploding, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(box, "\x10 Last Key \x11");
  window_write(box, " keys 0 last ----");
  window_show(box);
  // The last 14 keys, oldest first, so that a test can send keys in groups.
  window_open(history, 15, 1, 17, 78, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(history, "\x10 History \x11");
  window_show(history);
  std::deque<KeyCode> last;

  for (int count = 1;; ++count) {
    const KeyCode k = key_read_raw();
    last.push_back(k);
    if (last.size() > 14) last.pop_front();
    window_select(&history);
    window_clear();
    screen_write(" hist");
    for (KeyCode h : last) screen_printf(" %04X", unsigned(h));
    window_select(&box);
    window_clear();
    screen_printf(" keys %d last %04X", count, unsigned(k));
    if (k == 'Q') break;
  }
  window_hide(history);
  window_close(history);
  window_hide(box);
  window_close(box);
  window_hide(back);
  window_close(back);
  screen_close();
  return 0;
}
