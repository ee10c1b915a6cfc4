// The headless terminal for tests.  Keys, mouse actions and pauses come from
// a script the test queues; the clock is virtual.  When the program waits
// for input and the script is empty, the backend throws HeadlessScriptEmpty
// with a dump of the screen: the test fails at once instead of hanging.
#pragma once
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/term_backend.hpp"
#include "platform/term_decode.hpp"

namespace krf {

struct HeadlessScriptEmpty : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessBackend : public TermBackend {
 public:
  explicit HeadlessBackend(bool colour = true);

  // ---- the script, taken in order ----
  void queue_key(KeyCode key);
  void queue_keys(std::initializer_list<KeyCode> keys);
  // Each CP437 byte of the text as a key ('\r' is Enter).
  void queue_text(std::string_view cp437);
  // Raw terminal bytes, decoded as the real terminal's would be (the end of
  // the bytes counts as a pause, so "\x1b" alone is Esc).
  void queue_bytes(std::string_view terminal_bytes);
  // Mouse: a button let go (0 left, 1 right), a wheel turn (-1 up, +1 down),
  // the pointer moved to a text cell.  Mouse steps at the front of the
  // script all happen at the next look at the input.
  void queue_mouse_release(int button);
  void queue_wheel(int direction);
  void queue_mouse_move(int row, int column);
  // A pause: the next wait for input lets this many ticks pass on the
  // virtual clock instead of failing (the five-minute blanker: 5460).
  void queue_pause_ticks(uint32_t ticks);

  bool script_empty() const { return script_.empty(); }
  void clear_script() { script_.clear(); }

  // ---- what the program did ----
  int bells() const { return bells_; }
  bool suspended() const { return suspended_; }
  // The last frame presented (the kit presents before every wait).
  const std::vector<uint16_t>& frame() const { return frame_; }
  const ScreenImage& frame_cursor() const { return cursor_; }
  // A row of the last frame as UTF-8 text; the whole frame with row numbers.
  std::string frame_row(int row) const;
  std::string dump() const;

  void set_mouse_present(bool present) { mouse_.present = present; }
  // A terminal without colour (the monochrome screen).
  void set_colour(bool colour) { colour_ = colour; }

  // ---- TermBackend ----
  void present(const ScreenImage& image) override;
  bool key_waiting() override;
  KeyCode key_read() override;
  bool wait_input(uint32_t max_ms) override;
  MouseDevice& mouse() override { return mouse_; }
  int take_refused() override;
  void bell() override { ++bells_; }
  bool has_colour() const override { return colour_; }
  void suspend() override { suspended_ = true; }
  void resume() override { suspended_ = false; }

 private:
  enum class Step : uint8_t { key, refused, release, wheel, move, pause };
  struct Item {
    Step step;
    int a = 0;
    int b = 0;
  };
  void run_mouse_steps();
  [[noreturn]] void fail(const char* what) const;

  bool colour_;
  std::deque<Item> script_;
  std::vector<uint16_t> frame_;
  ScreenImage cursor_;
  MouseDevice mouse_;
  int bells_ = 0;
  int refused_ = 0;
  bool suspended_ = false;
};

}  // namespace krf
