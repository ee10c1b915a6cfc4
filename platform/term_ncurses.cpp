#include "platform/term_ncurses.hpp"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/ending_signals.hpp"
#include "common/pending_file.hpp"
#include "platform/child_process.hpp"
#include "platform/clock.hpp"
#include "platform/term_colour.hpp"
#include "platform/term_cp437.hpp"
#include "platform/term_decode.hpp"
#include "platform/term_small.hpp"

namespace krf {
namespace {

// ---- what the signal handlers need, prepared before they can run ----
termios saved_termios;
bool have_saved_termios = false;
char restore_sequence[512];
size_t restore_length = 0;
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t resized = 0;

char after_child_sequence[256];
size_t after_child_length = 0;

// Signals that would end the program but must not: the terminal gone from
// a pipe's end, a file over the size limit (the write fails and is reported).
// SIGINT and SIGQUIT (Ctrl+C, Ctrl+\) never end it either.
constexpr int kIgnoredSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
struct sigaction old_ignored[std::size(kIgnoredSignals)], old_winch;

bool ignored_signal(int sig) {
  return std::find(std::begin(kIgnoredSignals), std::end(kIgnoredSignals), sig) != std::end(kIgnoredSignals);
}

// Async-signal-safe: only write(), tcflush() and tcsetattr().  What was typed
// and not yet read is dropped: it may be part of a key typed into a form,
// and the shell that reads the terminal next must not get it.
void give_terminal_back_now() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  if (restore_length) {
    ssize_t r = write(STDOUT_FILENO, restore_sequence, restore_length);
    (void)r;
  }
  if (have_saved_termios) restore_terminal_dropping_input(STDIN_FILENO, saved_termios);
}

// An unfinished output's hidden temporary goes first; a shell running on
// the terminal (Ctrl+X) is ended and the terminal taken back from it; then
// the terminal is given back as it was and the signal ends the program as it
// would have.
void on_ending_signal(int sig) {
  pending_files_remove_now();
  if (end_foreground_child_now()) {
    if (have_saved_termios) restore_terminal_dropping_input(STDIN_FILENO, saved_termios);
    if (after_child_length) {
      ssize_t r = write(STDOUT_FILENO, after_child_sequence, after_child_length);
      (void)r;
    }
  }
  give_terminal_back_now();
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_resize(int) { resized = 1; }

// A terminfo string with its padding ($<..>) taken out; empty if absent.
std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

const char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

void write_all(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += size_t(n);
  }
}

class NcursesBackend : public TermBackend {
 public:
  bool open(std::string* error);
  void close();

  void present(const ScreenImage& image) override;
  bool key_waiting() override;
  KeyCode key_read() override;
  bool wait_input(uint32_t max_ms) override;
  MouseDevice& mouse() override { return mouse_; }
  int take_refused() override {
    const int n = refused_;
    refused_ = 0;
    return n;
  }
  void bell() override {
    if (!suspended_) ::beep();
  }
  bool has_colour() const override { return depth_ != ColourDepth::mono; }
  void suspend() override;
  void resume() override;

 private:
  void pump(int timeout_ms);
  void decode(bool timed_out);
  void small_window_key_pressed(KeyCode key);
  void check_resize();
  void draw();
  bool too_small() const { return LINES < kScreenRows || COLS < kScreenColumns; }
  bool input_ready() const {
    return !keys_.empty() || mouse_.releases[0] || mouse_.releases[1] || mouse_.wheel_up || mouse_.wheel_down;
  }
  int colour_pair(const TermColour& c) const;
  void setup_colours();

  SCREEN* screen_ = nullptr;
  ColourDepth depth_ = ColourDepth::mono;
  KeyDecoder decoder_;
  std::deque<KeyCode> keys_;
  MouseDevice mouse_;
  int refused_ = 0;
  int escape_delay_ = 25;
  uint64_t last_byte_ms_ = 0;
  bool suspended_ = false;
  bool mouse_reports_ = false;
  std::string cursor_block_, cursor_underline_, cursor_reset_;
  int cursor_shape_ = -1;  // 0 underline, 1 block as last sent

  std::vector<uint16_t> frame_ = std::vector<uint16_t>(kScreenCells, 0x0720);
  std::vector<uint32_t> shown_ = std::vector<uint32_t>(kScreenCells, 0xFFFFFFFF);
  ScreenImage cursor_;
  bool notice_shown_ = false;
  wchar_t glyph_[256] = {};
};

NcursesBackend backend;

bool NcursesBackend::open(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    if (error) *error = "standard input and output must be a terminal";
    return false;
  }
  // Characters: the terminal's own locale when it is UTF-8, else C.UTF-8.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  have_saved_termios = tcgetattr(STDIN_FILENO, &saved_termios) == 0;
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_) {
    if (error) *error = "unknown terminal type (TERM)";
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  setup_colours();
  escape_delay_ = escape_delay_ms();

  for (int c = 0; c < 256; ++c) {
    wchar_t w = wchar_t(cp437_to_unicode(uint8_t(c)));
    if (wcwidth(w) != 1) w = L'?';
    glyph_[c] = w;
  }
  // Keys the terminal description names beyond what the decoder knows.
  decoder_add_sequence(decoder_, capability("kHOM5"), 0x7700);
  decoder_add_sequence(decoder_, capability("kEND5"), 0x7500);
  decoder_add_sequence(decoder_, capability("khome"), 0x4700);
  decoder_add_sequence(decoder_, capability("kend"), 0x4F00);
  cursor_block_ = capability("Ss").empty() ? "" : "\x1b[2 q";
  cursor_underline_ = capability("Ss").empty() ? "" : "\x1b[4 q";
  // Se of many terminfo entries sets a steady block rather than the user's
  // own shape: DECSCUSR 0 gives the terminal's default back.
  cursor_reset_ = capability("Ss").empty() ? capability("Se") : "\x1b[0 q";
  mouse_reports_ = !capability("kmous").empty();
  mouse_.present = mouse_reports_;

  // What a signal handler writes to give the terminal back.
  std::string restore = std::string(kMouseOff) + capability("sgr0") + capability("cnorm") + cursor_reset_ +
                        capability("rmcup");
  restore_length = std::min(restore.size(), sizeof restore_sequence);
  std::memcpy(restore_sequence, restore.data(), restore_length);
  // What is written after a shell was ended on the terminal's normal screen.
  std::string after_child = capability("sgr0") + capability("cnorm") + cursor_reset_;
  after_child_length = std::min(after_child.size(), sizeof after_child_sequence);
  std::memcpy(after_child_sequence, after_child.data(), after_child_length);

  // Every signal that would end the program gives the terminal back first,
  // except those it ignores.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_ending_signal;
  sa.sa_flags = SA_RESETHAND;
  for (int s : ending_signals())
    if (!ignored_signal(s)) sigaction(s, &sa, nullptr);
  struct sigaction ign {};
  sigemptyset(&ign.sa_mask);
  ign.sa_handler = SIG_IGN;
  for (size_t i = 0; i < std::size(kIgnoredSignals); ++i) sigaction(kIgnoredSignals[i], &ign, &old_ignored[i]);
  struct sigaction winch {};
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = on_resize;
  sigaction(SIGWINCH, &winch, &old_winch);

  terminal_taken = 1;
  erase();
  refresh();
  if (mouse_reports_) write_all(kMouseOn);
  suspended_ = false;
  std::fill(shown_.begin(), shown_.end(), 0xFFFFFFFF);
  notice_shown_ = false;
  return true;
}

void NcursesBackend::close() {
  if (!screen_) return;
  if (mouse_reports_) write_all(kMouseOff);
  if (!suspended_) {
    curs_set(1);
    if (!cursor_reset_.empty()) write_all(cursor_reset_);
    endwin();
  }
  terminal_taken = 0;
  delscreen(screen_);
  screen_ = nullptr;
  for (int s : ending_signals())
    if (!ignored_signal(s)) signal(s, SIG_DFL);
  for (size_t i = 0; i < std::size(kIgnoredSignals); ++i) sigaction(kIgnoredSignals[i], &old_ignored[i], nullptr);
  sigaction(SIGWINCH, &old_winch, nullptr);
}

void NcursesBackend::setup_colours() {
  depth_ = ColourDepth::mono;
  if (!has_colors() || start_color() == ERR) return;
  const bool rgb = tigetflag(const_cast<char*>("RGB")) > 0 && COLORS >= 0x1000000;
  if (rgb && COLOR_PAIRS > 128) {
    depth_ = ColourDepth::direct;
  } else if (COLORS >= 16 && COLOR_PAIRS > 128) {
    depth_ = ColourDepth::sixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    depth_ = ColourDepth::eight;
  } else {
    return;
  }
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      if (depth_ == ColourDepth::eight && fg >= 8) continue;
      const TermColour c = map_attribute(uint8_t(bg << 4 | fg), depth_);
      const int pair = colour_pair(c);
      if (pair > 0) init_extended_pair(pair, c.fg, c.bg);
    }
}

// Pairs: 1 + bg x 16 + fg for 16 colours and direct colour.  With only 64
// pairs (8 colours) pair 0 is fixed to the terminal's default, taken as
// light grey on black, and black on black has its slot.
int NcursesBackend::colour_pair(const TermColour& c) const {
  switch (depth_) {
    case ColourDepth::mono: return 0;
    case ColourDepth::eight: {
      int idx = -1;
      for (int bg = 0; bg < 8; ++bg)
        if (pc_to_ansi(bg) == c.bg) idx = bg * 8;
      for (int fg = 0; fg < 8; ++fg)
        if (pc_to_ansi(fg) == c.fg) idx += fg;
      return idx == 7 ? 0 : idx == 0 ? 7 : idx;
    }
    case ColourDepth::sixteen:
    case ColourDepth::direct: break;
  }
  // Recover the PC numbers from the mapped colours.
  int pc_fg = 0, pc_bg = 0;
  for (int i = 0; i < 16; ++i) {
    const int v = depth_ == ColourDepth::direct ? int(pc_to_rgb(i)) : pc_to_ansi(i);
    if (v == c.fg) pc_fg = i;
    if (i < 8 && v == c.bg) pc_bg = i;
  }
  return 1 + pc_bg * 16 + pc_fg;
}

void NcursesBackend::check_resize() {
  if (!resized) return;
  resized = 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  erase();
  std::fill(shown_.begin(), shown_.end(), 0xFFFFFFFF);
  notice_shown_ = false;
  if (!suspended_) draw();
}

void NcursesBackend::present(const ScreenImage& image) {
  if (image.cells) std::copy_n(image.cells, kScreenCells, frame_.begin());
  cursor_ = image;
  cursor_.cells = nullptr;
  check_resize();
  if (!suspended_) draw();
}

void NcursesBackend::draw() {
  if (too_small()) {
    if (notice_shown_) return;
    erase();
    const std::string line = small_window_notice(COLS, LINES);
    // Each line word-wrapped to the window's width, so a narrow window shows
    // it whole.
    const int width = COLS > 1 ? COLS - 1 : 1;
    std::string_view text(line);
    int row = 0;
    while (!text.empty() && row < LINES) {
      const size_t end = std::min(text.find('\n'), text.size());
      std::string_view rest = text.substr(0, end);
      text.remove_prefix(std::min(end + 1, text.size()));
      for (; row < LINES && !rest.empty(); ++row) {
        size_t take = rest.size() <= size_t(width) ? rest.size() : rest.rfind(' ', size_t(width));
        if (take == std::string_view::npos || take == 0) take = std::min(rest.size(), size_t(width));
        mvaddnstr(row, 0, rest.data(), int(take));
        rest.remove_prefix(take);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      }
    }
    curs_set(0);
    refresh();
    notice_shown_ = true;
    std::fill(shown_.begin(), shown_.end(), 0xFFFFFFFF);
    return;
  }
  if (notice_shown_) {
    erase();
    notice_shown_ = false;
  }
  const int y0 = (LINES - kScreenRows) / 2, x0 = (COLS - kScreenColumns) / 2;
  for (int i = 0; i < kScreenCells; ++i) {
    const uint16_t cell = frame_[i];
    if (shown_[i] == cell) continue;
    shown_[i] = cell;
    const TermColour c = map_attribute(uint8_t(cell >> 8), depth_);
    attr_t a = A_NORMAL;
    if (c.bold) a |= A_BOLD;
    if (c.reverse) a |= A_REVERSE;
    if (c.underline) a |= A_UNDERLINE;
    wchar_t text[2] = {c.hidden ? L' ' : glyph_[cell & 0xFF], 0};
    const int pair = colour_pair(c);
    cchar_t cc;
    setcchar(&cc, text, a, short(pair), &pair);
    mvadd_wch(y0 + i / kScreenColumns, x0 + i % kScreenColumns, &cc);
  }
  if (cursor_.cursor_visible) {
    move(y0 + cursor_.cursor_row, x0 + cursor_.cursor_column);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
  // Block or underline: a shape covering at least half the cell is a block.
  const int lines = cursor_.cursor_end_line - cursor_.cursor_start_line + 1;
  const int full = cursor_.cursor_end_line > 7 ? 14 : 8;
  const int shape = lines * 2 >= full ? 1 : 0;
  if (shape != cursor_shape_ && !cursor_block_.empty()) {
    write_all(shape ? cursor_block_ : cursor_underline_);
    cursor_shape_ = shape;
  }
}

// q or Esc end the program where it stands: an output not yet complete is
// discarded (it never had its name), nothing is saved, the terminal is given
// back, and the status is 0.  g asks the terminal to grow.
void NcursesBackend::small_window_key_pressed(KeyCode key) {
  switch (small_window_key(key)) {
    case SmallWindowKey::leave:
      pending_files_remove_now();
      term_ncurses_close();
      std::fflush(nullptr);
      _exit(0);
    case SmallWindowKey::ask_to_grow:
      write_all(kGrowRequest);
      break;
    case SmallWindowKey::ignored: break;
  }
}

void NcursesBackend::decode(bool timed_out) {
  // Keys typed while the notice shows would act on a screen nobody sees:
  // they are read and dropped, but for the two the notice names.
  const bool blind = too_small();
  TermEvent e;
  while (decoder_next(decoder_, timed_out, e)) {
    if (blind) {
      if (e.kind == TermEventKind::key) small_window_key_pressed(e.key);
      continue;
    }
    switch (e.kind) {
      case TermEventKind::key: keys_.push_back(e.key); break;
      case TermEventKind::refused: ++refused_; break;
      case TermEventKind::mouse_left_release:
        if (mouse_.present) ++mouse_.releases[0];
        break;
      case TermEventKind::mouse_right_release:
        if (mouse_.present) ++mouse_.releases[1];
        break;
      case TermEventKind::wheel_up:
        if (mouse_.present) ++mouse_.wheel_up;
        break;
      case TermEventKind::wheel_down:
        if (mouse_.present) ++mouse_.wheel_down;
        break;
    }
  }
}

// Reads what the terminal sent (waiting up to timeout_ms for the first
// byte) and decodes it.  An unfinished sequence is decided once no byte has
// come for the escape delay.
void NcursesBackend::pump(int timeout_ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
    char buf[4096];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      decoder_feed(decoder_, std::string_view(buf, size_t(n)));
      last_byte_ms_ = clock_ms();
    }
  }
  // The size first: what was typed is decoded for the window as it is now.
  check_resize();
  decode(false);
  if (!decoder_.pending.empty() && clock_ms() - last_byte_ms_ >= uint64_t(escape_delay_)) decode(true);
}

bool NcursesBackend::key_waiting() {
  pump(0);
  return !too_small() && !keys_.empty();
}

KeyCode NcursesBackend::key_read() {
  while (too_small() || keys_.empty()) wait_input(1000);
  const KeyCode k = keys_.front();
  keys_.pop_front();
  return k;
}

bool NcursesBackend::wait_input(uint32_t max_ms) {
  const uint64_t start = clock_ms();
  pump(0);
  for (;;) {
    if (!too_small() && input_ready()) return true;
    const uint64_t spent = clock_ms() - start;
    if (spent >= max_ms) return false;
    int timeout = int(max_ms - spent);
    if (!decoder_.pending.empty()) {  // an Esc may stand alone: decide it in time
      const uint64_t since = clock_ms() - last_byte_ms_;
      timeout = std::min<int>(timeout, since >= uint64_t(escape_delay_) ? 0 : int(escape_delay_ - since));
    }
    pump(timeout);
    if (resized && too_small()) return false;
  }
}

void NcursesBackend::suspend() {
  if (suspended_) return;
  if (mouse_reports_) write_all(kMouseOff);
  if (!cursor_reset_.empty()) write_all(cursor_reset_);
  curs_set(1);
  endwin();
  terminal_taken = 0;
  suspended_ = true;
}

void NcursesBackend::resume() {
  if (!suspended_) return;
  suspended_ = false;
  terminal_taken = 1;
  refresh();
  if (mouse_reports_) write_all(kMouseOn);
  resized = 1;  // the size may have changed meanwhile; repaint everything
  cursor_shape_ = -1;
  check_resize();
}

bool opened = false;

void close_at_exit() { term_ncurses_close(); }

}  // namespace

TermBackend* term_ncurses_open(std::string* error) {
  if (opened) return &backend;
  if (!backend.open(error)) return nullptr;
  opened = true;
  static bool registered = false;
  if (!registered) {
    std::atexit(close_at_exit);
    registered = true;
  }
  term_set_backend(&backend);
  return &backend;
}

void term_ncurses_close() {
  if (!opened) return;
  opened = false;
  backend.close();
  if (term_backend() == &backend) term_set_backend(nullptr);
}

}  // namespace krf
