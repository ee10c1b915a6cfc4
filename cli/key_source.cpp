#include "cli/key_source.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/ending_signals.hpp"
#include "common/file_names.hpp"
#include "common/posix_file.hpp"
#include "common/secret_memory.hpp"
#include "common/secure_clear.hpp"
#include "common/shown_text.hpp"
#include "platform/term_cp437.hpp"

namespace krf::cli {

CliKey::~CliKey() {
  secure_clear(text, sizeof text);
  secure_clear(line, sizeof line);
}

namespace {

constexpr size_t kMaxLine = kMaxKeyLine;
constexpr const char* kKeyTooLong = "the key is too long: at most 40 characters";
constexpr const char* kLineTooLong = "the passphrase is too long: at most 4096 bytes";

// A line as read, in secret pages of its own (wiped when it goes).
class SecretLine {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void push_back(char c) { bytes_.chars()[size_++] = c; }
  char back() const { return bytes_.chars()[size_ - 1]; }
  void pop_back() { bytes_.chars()[--size_] = 0; }
  std::string_view view() const { return {bytes_.chars(), size_}; }

 private:
  SecretBytes bytes_{kMaxLine};
  size_t size_ = 0;
};

// Reads one line from fd, a byte at a time so that nothing after the line
// end is taken from a shared descriptor.  The line end (LF, or CR LF) is
// not kept.  false with errno on a read error; `ended` tells whether
// anything at all was there.
bool read_line(int fd, SecretLine& line, bool& any, bool& too_long) {
  any = false;
  too_long = false;
  for (;;) {
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    any = true;
    if (c == '\n') break;
    if (line.size() >= kMaxLine) {
      too_long = true;
      continue;  // the rest of the line is read and dropped
    }
    line.push_back(c);
    c = 0;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The line taken as the rules say.
bool take_line(std::string_view line, KeyRules rules, CliKey& key, std::string& error) {
  secure_clear(key.line, sizeof key.line);
  std::memcpy(key.line, line.data(), line.size());
  key.line_size = line.size();
  if (rules == KeyRules::krf) return key_from_text(line, key, error);
  if (line.empty()) {
    error = "the passphrase is empty";
    return false;
  }
  key.krf_error.clear();
  if (!key_from_text(line, key, key.krf_error)) secure_clear(key.text, sizeof key.text);
  return true;
}

bool from_line(int fd, const std::string& where, CliKey& key, std::string& error, KeyRules rules) {
  SecretLine line;
  bool any = false, too_long = false;
  if (!read_line(fd, line, any, too_long)) {
    error = where + ": " + std::strerror(errno);
    return false;
  }
  if (!any) {
    error = where + ": no key there (nothing to read)";
    return false;
  }
  if (too_long) {
    error = rules == KeyRules::krf ? kKeyTooLong : kLineTooLong;
    return false;
  }
  return take_line(line.view(), rules, key, error);
}

// The terminal while its echo is off, for the signal handlers.
int tty_fd = -1;
struct termios tty_saved;
volatile sig_atomic_t tty_echo_off = 0;

void write_all(int fd, const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

// Asks once on the open terminal; the answer without its line end.
bool ask(int fd, const char* prompt, SecretLine& answer, std::string& error, KeyRules rules) {
  // Echo goes off (and what was typed ahead is dropped) before the prompt
  // shows, so that nothing typed once it is on show is lost.
  struct termios quiet = tty_saved;
  quiet.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK));
  quiet.c_lflag |= ICANON;
  tty_echo_off = 1;
  if (::tcsetattr(fd, TCSAFLUSH, &quiet) != 0) {
    tty_echo_off = 0;
    error = std::string("the terminal: ") + std::strerror(errno);
    return false;
  }
  write_all(fd, prompt);
  bool any = false, too_long = false;
  const bool read_ok = read_line(fd, answer, any, too_long);
  const int read_errno = errno;
  ::tcsetattr(fd, TCSAFLUSH, &tty_saved);
  tty_echo_off = 0;
  write_all(fd, "\n");
  if (!read_ok) {
    error = std::string("the terminal: ") + std::strerror(read_errno);
    return false;
  }
  if (!any) {
    error = "no key typed";
    return false;
  }
  if (too_long) {
    error = rules == KeyRules::krf ? kKeyTooLong : kLineTooLong;
    return false;
  }
  return true;
}

}  // namespace

bool key_from_text(std::string_view utf8, CliKey& key, std::string& error) {
  SecretBytes converted(kMaxLine + 1);
  char* cp = converted.chars();
  size_t n = 0;
  for (size_t i = 0; i < utf8.size() && n < kMaxLine;) {
    uint32_t c = 0;
    const size_t len = utf8_sequence(utf8, i, c);
    if (len == 0) {
      error = "the key is not UTF-8 text";
      return false;
    }
    const int code = unicode_to_cp437(char32_t(c));
    if (code < 0) {
      // Which character is not said: it is part of the key.
      error =
          "the key holds a character krf's key field does not take (a control character, or one code page 437 "
          "lacks)";
      return false;
    }
    cp[n++] = char(code);
    i += len;
  }
  // Blanks at either end are dropped, as krf's key field drops them.
  size_t first = 0, last = n;
  while (first < last && cp[first] == ' ') ++first;
  while (last > first && cp[last - 1] == ' ') --last;
  const size_t length = last - first;
  bool ok = false;
  if (length < kMinKeyLength) {
    error = "the key is too short: keys must be at least 5 characters long";
  } else if (length > kMaxKeyLength) {
    error = kKeyTooLong;
  } else {
    secure_clear(key.text, sizeof key.text);
    std::memcpy(key.text, cp + first, length);
    ok = true;
  }
  return ok;
}

bool key_from_file(const std::string& path, CliKey& key, std::string& error, KeyRules rules) {
  // A pipe is a key file too (--key-file <(...)): opened to be waited on.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.open()) {
    error = "--key-file " + shown(path) + ": " + std::strerror(errno);
    return false;
  }
  return from_line(fd.get(), "--key-file " + shown(path), key, error, rules);
}

namespace {

// The questions on an open terminal.
bool ask_on(int fd, bool twice, CliKey& key, std::string& error, KeyRules rules) {
  if (::tcgetattr(fd, &tty_saved) != 0) {
    error = std::string("the terminal: ") + std::strerror(errno);
    return false;
  }
  tty_fd = fd;
  const bool krf = rules == KeyRules::krf;
  bool ok = false;
  {
    SecretLine first;
    if (ask(fd, krf ? "Key (5 to 40 characters): " : "Passphrase: ", first, error, rules) &&
        take_line(first.view(), rules, key, error)) {
      ok = true;
      if (twice) {
        SecretLine again;
        ok = ask(fd, krf ? "The same key again: " : "The same passphrase again: ", again, error, rules);
        if (ok && krf) {
          SecretBox<CliKey> second;
          ok = key_from_text(again.view(), *second, error);
          if (ok && std::strcmp(key.text, second->text) != 0) {
            error = "the two keys typed differ";
            ok = false;
          }
        } else if (ok && again.view() != first.view()) {
          error = "the two passphrases typed differ";
          ok = false;
        }
      }
    }
  }
  tty_fd = -1;
  if (!ok) {
    secure_clear(key.text, sizeof key.text);
    secure_clear(key.line, sizeof key.line);
    key.line_size = 0;
  }
  return ok;
}

}  // namespace

bool key_from_fd(int fd, bool twice, CliKey& key, std::string& error, KeyRules rules) {
  // A terminal is asked, without echo, as the controlling one would be.
  if (::isatty(fd)) return ask_on(fd, twice, key, error, rules);
  return from_line(fd, "--key-fd " + std::to_string(fd), key, error, rules);
}

bool key_from_terminal(bool twice, CliKey& key, std::string& error, KeyRules rules) {
  const Fd fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd.open()) {
    error = "no key given, and no terminal to ask for one: give --key-file PATH or --key-fd N";
    return false;
  }
  return ask_on(fd.get(), twice, key, error, rules);
}

void key_terminal_restore_now() {
  if (tty_echo_off && tty_fd >= 0) {
    // What was typed of the key so far is dropped with the echo restored.
    restore_terminal_dropping_input(tty_fd, tty_saved);
    tty_echo_off = 0;
    static const char nl = '\n';
    (void)!::write(tty_fd, &nl, 1);
  }
}

}  // namespace krf::cli
