/*
 * Keeps one status line on standard error by rewriting it in place with carriage returns. begin
 * sets the label, clock and width; update and update_text then pass through due, which decides
 * whether draw paints, while say_now skips that wait. draw and clear keep shown_ and the file-wide
 * line_on_show in step, the latter so that the static end_now can tell without an object.
 */
#include "cli/progress_line.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "common/shown_text.hpp"

namespace krf::cli {

namespace {

// Of a type a signal handler may read and write, since end_now can run in one.
volatile sig_atomic_t line_on_show = 0;

void put(const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    const ssize_t n = ::write(STDERR_FILENO, s.data() + off, s.size() - off);
    if (n < 0 && errno == EINTR) continue;
    // Any failure but an interruption drops the rest of the text, and the caller is not told.
    if (n <= 0) return;
    off += size_t(n);
  }
}

// Columns a UTF-8 string takes, as one a character.
size_t columns(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The string cut to at most `room` columns, at a character boundary.
std::string cut(const std::string& s, size_t room) {
  std::string out;
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Only a byte that starts a character counts, so a character's later bytes are kept with it:
    // "añb" cut to 2 keeps all three bytes of "añ".
    if ((c & 0xC0) != 0x80 && n++ == room) break;
    out += s[i];
  }
  return out;
}

}  // namespace

void ProgressLine::begin(const std::string& label) {
  clear();
  label_ = shown(label);
  start_ = std::chrono::steady_clock::now();
  last_ = {};
  struct winsize ws {};
  // Held until the next begin, so clear blanks as many columns as draw filled. A failed query or a
  // width below 20 gives 80.
  width_ = (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) ? ws.ws_col : 80;
}

bool ProgressLine::due() {
  if (!enabled_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1)) return false;
  // A true result also restarts the 100 ms, so ask only when about to draw.
  if (shown_ && now - last_ < std::chrono::milliseconds(100)) return false;
  last_ = now;
  return true;
}

void ProgressLine::update(uint64_t done, uint64_t length) {
  if (!due()) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? double(done) / seconds / 1e6 : 0;
  char tail[96];
  if (length > 0) {
    // done may pass length; the clamp keeps the bar's index inside its 20 characters. 50 of 200
    // bytes gives 25% and five marks.
    const uint64_t now = done < length ? done : length;
    const int percent = int(now * 100 / length);
    constexpr int kBar = 20;
    std::string bar(kBar, '-');
    for (int i = 0; i < int(now * kBar / length); ++i) bar[size_t(i)] = '#';
    std::snprintf(tail, sizeof tail, " [%s] %3d%%  %.1f MB/s", bar.c_str(), percent, rate);
  } else {
    std::snprintf(tail, sizeof tail, "  %.1f MB  %.1f MB/s", double(done) / 1e6, rate);
  }
  draw(tail);
}

void ProgressLine::update_text(const std::string& text) {
  if (!due()) return;
  draw("  " + text);
}

void ProgressLine::say_now(const std::string& text) {
  if (!enabled_) return;
  last_ = std::chrono::steady_clock::now();
  draw("  " + text);
}

void ProgressLine::draw(const std::string& tail) {
  // The label takes what the tail leaves of one line short of the width.
  const size_t room = size_t(width_ - 1);
  std::string label = label_;
  const size_t tail_cols = columns(tail);
  if (tail_cols >= room) {
    label.clear();
  } else if (columns(label) + tail_cols > room) {
    // With width 80, room is 79: a 40-column tail leaves 39, so a longer label becomes 36
    // characters and three dots.
    const size_t keep = room - tail_cols;
    label = keep > 3 ? cut(label, keep - 3) + "..." : cut(label, keep);
  }
  std::string text = label + tail;
  text = cut(text, room);
  // The blanks cover what a longer earlier line left behind. Stopping one column short of the
  // width keeps the terminal from wrapping, after which a carriage return could not reach the
  // line's start.
  put("\r" + text + std::string(room - columns(text), ' ') + "\r");
  shown_ = true;
  line_on_show = 1;
}

void ProgressLine::clear() {
  if (!shown_) return;
  put("\r" + std::string(size_t(width_ - 1), ' ') + "\r");
  shown_ = false;
  line_on_show = 0;
}

void ProgressLine::end_now() {
  if (line_on_show) {
    static const char nl = '\n';
    (void)!::write(STDERR_FILENO, &nl, 1);
    line_on_show = 0;
  }
}

}  // namespace krf::cli
