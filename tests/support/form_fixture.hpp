// Screen tests of the file dialogs and the setup forms: the dialog fixture
// with the working locations reset too, and a way to ask whether a snapshot
// (taken with F1) shows a text anywhere.
#pragma once
#include <string>
#include <vector>

#include "config/config_file.hpp"
#include "tests/support/dialog_fixture.hpp"

namespace krf {

class FormTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    reset_config_state();
  }

  // Queues keys as a person types them.  The key input drops a key that
  // repeats one still waiting (a held key's copies), so identical keys in a
  // row get a tick between them.
  void queue(const std::vector<KeyCode>& keys) {
    KeyCode last = 0;
    for (KeyCode k : keys) {
      if (k == last) term.queue_pause_ticks(1);
      term.queue_key(k);
      last = k;
    }
  }

  // Every row of snapshot n, one line each.
  static std::string shot_screen(size_t n) {
    std::string all;
    for (int r = 0; r < kScreenRows; ++r) all += shot_text(n, r, 0, kScreenColumns) + "\n";
    return all;
  }
  static bool shot_shows(size_t n, const std::string& text) { return shot_screen(n).find(text) != std::string::npos; }
};

}  // namespace krf
