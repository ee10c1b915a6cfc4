// The progress line on standard error: shown only when standard error is a
// terminal, and for a file only once it has taken more than about a second;
// redrawn at most ten times a second, and removed before anything else is
// written there.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace krf::cli {

class ProgressLine {
 public:
  // enabled: standard error is a terminal and -q was not given.
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  ~ProgressLine() { clear(); }

  // A new piece of work: the clock starts again.  The label (a file's
  // name) is shown with its control and bidirectional characters escaped.
  void begin(const std::string& label);
  // done of length bytes (length 0: not known, a stream).
  void update(uint64_t done, uint64_t length);
  // A step with no byte count ("pass 2 of 3").
  void update_text(const std::string& text);
  // A step said at once, however soon after begin (a long step with nothing
  // to count, such as deriving a key).
  void say_now(const std::string& text);
  // Removes the line when it is on show.
  void clear();

  // For the signal handlers: ends the line on show.  Async-signal-safe.
  static void end_now();

 private:
  bool due();
  void draw(const std::string& text);

  bool enabled_;
  std::string label_;
  std::chrono::steady_clock::time_point start_{}, last_{};
  bool shown_ = false;
  int width_ = 80;
};

}  // namespace krf::cli
