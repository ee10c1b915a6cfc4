/*
 * Turns the raw bytes a terminal sends into key, mouse, wheel and refused-character events. Bytes
 * collect in the decoder's pending buffer, and decoder_next parses from its front, erasing what
 * each parse used. The first byte selects the plain, UTF-8 or escape branch, and escapes split
 * further by their second byte. An incomplete sequence stays in the buffer until more bytes are
 * fed or the caller says the wait has timed out, which settles what the bytes meant.
 */
#include "platform/term_decode.hpp"

#include <cstdlib>

#include "platform/term_cp437.hpp"

namespace krf {
namespace {

// With event and dropped the caller erases the bytes used; with need_more it erases nothing, and
// the same bytes are parsed again from the start next time.
enum class Parse : uint8_t { event, dropped, need_more };

constexpr size_t kLongestSequence = 32;  // longer "sequences" are garbage

// Modifier bits of xterm's parameter (value - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// When several modifiers are held, Ctrl wins over Alt and Alt over Shift. 0 means there is no such
// key.
KeyCode function_key(int n, int mods) {
  if (n >= 1 && n <= 10) {
    if (mods & kCtrl) return key_ctrl_f(n);
    if (mods & kAlt) return key_alt_f(n);
    if (mods & kShift) return key_shift_f(n);
    return key_f(n);
  }
  if (n == 11 || n == 12) {  // F11/F12: 0x85/0x86, Shift 0x87/0x88, Ctrl 0x89/0x8A, Alt 0x8B/0x8C
    const int base = (mods & kCtrl) ? 0x89 : (mods & kAlt) ? 0x8B : (mods & kShift) ? 0x87 : 0x85;
    // The scan code goes in the high byte: Ctrl+F12 is 0x89 + 12 - 11 = 0x8A, so 0x8A00.
    return KeyCode((base + n - 11) << 8);
  }
  return 0;
}

// The editing and cursor keys by their plain code; Ctrl and Alt forms.
KeyCode navigation_key(KeyCode plain, int mods) {
  struct Row {
    KeyCode plain, ctrl, alt;
  };
  static constexpr Row rows[] = {
      {kKeyHome, kKeyCtrlHome, 0x9700}, {kKeyUp, 0x8D00, 0x9800},        {kKeyPgUp, kKeyCtrlPgUp, 0x9900},
      {kKeyLeft, kKeyCtrlLeft, 0x9B00}, {kKeyRight, kKeyCtrlRight, 0x9D00}, {kKeyEnd, kKeyCtrlEnd, 0x9F00},
      {kKeyDown, 0x9100, 0xA000},       {kKeyPgDn, kKeyCtrlPgDn, 0xA100}, {kKeyIns, 0x9200, 0xA200},
      {kKeyDel, 0x9300, 0xA300},
  };
  for (const Row& r : rows) {
    if (r.plain != plain) continue;
    if (mods & kCtrl) return r.ctrl;
    if (mods & kAlt) return r.alt;
    // Shift has no form of its own here, so Shift+Up reads as plain Up.
    return r.plain;
  }
  return 0;
}

KeyCode final_letter_key(char final, int mods) {
  switch (final) {
    case 'A': return navigation_key(kKeyUp, mods);
    case 'B': return navigation_key(kKeyDown, mods);
    case 'C': return navigation_key(kKeyRight, mods);
    case 'D': return navigation_key(kKeyLeft, mods);
    case 'H': return navigation_key(kKeyHome, mods);
    case 'F': return navigation_key(kKeyEnd, mods);
    case 'P': return function_key(1, mods);
    case 'Q': return function_key(2, mods);
    case 'R': return function_key(3, mods);
    case 'S': return function_key(4, mods);
    default: return 0;
  }
}

KeyCode tilde_key(int n, int mods) {
  switch (n) {
    case 1: case 7: return navigation_key(kKeyHome, mods);
    case 2: return navigation_key(kKeyIns, mods);
    case 3: return navigation_key(kKeyDel, mods);
    case 4: case 8: return navigation_key(kKeyEnd, mods);
    case 5: return navigation_key(kKeyPgUp, mods);
    case 6: return navigation_key(kKeyPgDn, mods);
    // The numbering skips 16 and 22, so the offset grows by one after each gap: 15 is F5, 17 is
    // F6, 21 is F10 and 23 is F11.
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11, mods);
    case 23: case 24: return function_key(n - 12, mods);
    default: return 0;
  }
}

// Up to three numbers of a parameter string "a;b;c"; missing ones 0.
int parse_numbers(std::string_view p, int out[3]) {
  int count = 0, value = 0;
  bool any = false;
  out[0] = out[1] = out[2] = 0;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing the int.
      if (value > 100000) value = 100000;
      any = true;
    } else if (c == ';') {
      if (count < 3) out[count] = value;
      ++count;
      value = 0;
      any = false;
    } else {
      return -1;
    }
  }
  if (count < 3) out[count] = value;
  (void)any;
  // Counts the fields present, even beyond the three stored. An empty string gives 1 with all
  // three numbers 0, so a bare Esc [ A still reaches its letter.
  return count + 1;
}

// Lets the key tables return 0 for an unknown key: the bytes are then consumed without an event.
Parse event(TermEvent& out, KeyCode key) {
  if (!key) return Parse::dropped;
  out = {TermEventKind::key, key};
  return Parse::event;
}

// Length of the UTF-8 sequence a lead byte starts, 0 if it cannot start one.
size_t utf8_length(uint8_t lead) {
  // C0h and C1h could only start overlong forms, and leads above F4h would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Parse parse_utf8(std::string_view s, bool timed_out, TermEvent& out, size_t& used) {
  const size_t n = utf8_length(uint8_t(s[0]));
  used = 1;
  // Refusal is the preset result, so the early returns below need only correct the number of bytes
  // used.
  out = {TermEventKind::refused, 0};
  if (n == 0) return Parse::event;  // a stray byte: refused
  size_t have = 1;
  while (have < n && have < s.size() && (uint8_t(s[have]) & 0xC0) == 0x80) ++have;
  if (have < n) {
    // Waits only when the bytes so far are valid and simply ran out. A wrong byte ends the
    // sequence at once and stays for the next parse: E2h 82h 'A' refuses two bytes and keeps the
    // 'A'.
    if (have == s.size() && !timed_out) return Parse::need_more;
    used = have;
    return Parse::event;
  }
  used = n;
  // The mask keeps the lead byte's payload: 1Fh, 0Fh or 07h for lengths 2, 3 and 4. C3h A9h gives
  // 3, then 3 << 6 | 29h = E9h.
  char32_t c = uint8_t(s[0]) & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) c = c << 6 | (uint8_t(s[i]) & 0x3F);
  const int code = unicode_to_cp437(c);
  if (code < 0) return Parse::event;
  out = {TermEventKind::key, KeyCode(code)};
  return Parse::event;
}

Parse parse_sgr_mouse(std::string_view params, char final, TermEvent& out) {
  int v[3];
  // Skips the '<' and insists on button, column and row, though only the button number is used.
  if (parse_numbers(params.substr(1), v) != 3) return Parse::dropped;
  const int b = v[0];
  if (b & 32) return Parse::dropped;  // motion
  // Wheel turns arrive as presses and have no release to wait for: 64 is up, 65 is down.
  if (b & 64) {
    if (final != 'M') return Parse::dropped;
    out = {(b & 1) ? TermEventKind::wheel_down : TermEventKind::wheel_up, 0};
    return Parse::event;
  }
  if (final != 'm') return Parse::dropped;  // presses do nothing; releases count
  if ((b & 3) == 0) out = {TermEventKind::mouse_left_release, 0};
  else if ((b & 3) == 2) out = {TermEventKind::mouse_right_release, 0};
  else return Parse::dropped;
  return Parse::event;
}

Parse parse_x10_mouse(KeyDecoder& d, std::string_view s, TermEvent& out) {
  // The button byte is sent with 32 added. A release says only 3, not which button, so the press
  // has to be remembered in the decoder: a space (0) followed by '#' (3) makes a left release.
  const int b = uint8_t(s[3]) - 32;
  if (b & 64) {
    out = {(b & 1) ? TermEventKind::wheel_down : TermEventKind::wheel_up, 0};
    return Parse::event;
  }
  // Must come before the release test: motion with no button held also has 3 in its low bits.
  if (b & 32) return Parse::dropped;
  if ((b & 3) != 3) {  // a press: remember which button for its release
    d.mouse_button = b & 3;
    return Parse::dropped;
  }
  const int button = d.mouse_button;
  // Forgotten once used, so a second release without a press yields nothing.
  d.mouse_button = -1;
  if (button == 0) out = {TermEventKind::mouse_left_release, 0};
  else if (button == 2) out = {TermEventKind::mouse_right_release, 0};
  else return Parse::dropped;
  return Parse::event;
}

// Esc [ ...
Parse parse_csi(KeyDecoder& d, std::string_view s, bool timed_out, TermEvent& out, size_t& used) {
  if (s.size() < 3) {
    used = s.size();
    return timed_out ? Parse::dropped : Parse::need_more;  // Esc [ alone: Alt+[, no PC key
  }
  if (s[2] == '[') {  // the Linux console's F1-F5: Esc [ [ A..E
    if (s.size() < 4) {
      used = s.size();
      return timed_out ? Parse::dropped : Parse::need_more;
    }
    used = 4;
    return s[3] >= 'A' && s[3] <= 'E' ? event(out, key_f(s[3] - 'A' + 1)) : Parse::dropped;
  }
  if (s[2] == 'M') {  // the old mouse protocol: Esc [ M b x y
    if (s.size() < 6) {
      used = s.size();
      return timed_out ? Parse::dropped : Parse::need_more;
    }
    used = 6;
    return parse_x10_mouse(d, s, out);
  }
  // Parameter bytes (30h-3Fh) come first, then intermediates (20h-2Fh), then one final byte
  // (40h-7Eh) that names the key.
  size_t i = 2;
  while (i < s.size() && uint8_t(s[i]) >= 0x30 && uint8_t(s[i]) <= 0x3F) ++i;
  const size_t params_end = i;
  while (i < s.size() && uint8_t(s[i]) >= 0x20 && uint8_t(s[i]) <= 0x2F) ++i;
  if (i >= s.size()) {
    used = s.size();
    // Without this limit an unending sequence would hold back all later input until a timeout.
    if (i > kLongestSequence) return Parse::dropped;
    return timed_out ? Parse::dropped : Parse::need_more;
  }
  const uint8_t final = uint8_t(s[i]);
  if (final < 0x40 || final > 0x7E) {  // broken off: drop what came so far
    // The offending byte is not consumed, since it may be an Esc that starts the next sequence.
    used = i;
    return Parse::dropped;
  }
  used = i + 1;
  if (params_end != i) return Parse::dropped;  // intermediates: nothing we know
  const std::string_view params = s.substr(2, params_end - 2);
  if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm'))
    return parse_sgr_mouse(params, char(final), out);
  int v[3];
  if (parse_numbers(params, v) < 0) return Parse::dropped;  // private parameters
  // The second number is the modifier bits plus one: Esc [ 1;5 A gives 4, Ctrl, hence Ctrl+Up. A
  // missing one reads as 0 and means no modifiers.
  const int mods = v[1] > 1 ? v[1] - 1 : 0;
  if (final == '~') return event(out, tilde_key(v[0], mods));
  if (final == 'Z') return event(out, kKeyShiftTab);
  return event(out, final_letter_key(char(final), mods));
}

// Esc O ...: application-mode cursor keys, F1-F4, keypad.
Parse parse_ss3(std::string_view s, bool timed_out, TermEvent& out, size_t& used) {
  size_t i = 2;
  // At most two digits are read as the modifier, again one too high: Esc O 5 P is Ctrl+F1.
  int mods = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 4) mods = mods * 10 + (s[i++] - '0');
  if (i >= s.size()) {
    used = s.size();
    if (!timed_out) return Parse::need_more;
    // Nothing followed within the wait, so the two bytes were Alt+O; with digits after them they
    // are no known key.
    return s.size() == 2 ? event(out, key_alt_letter('O')) : Parse::dropped;
  }
  used = i + 1;
  mods = mods > 1 ? mods - 1 : 0;
  const char f = s[i];
  // The keypad digits are sent as 'p' to 'y' for 0 to 9, so 't' gives '4'.
  if (f >= 'p' && f <= 'y') return event(out, KeyCode('0' + (f - 'p')));
  switch (f) {
    case 'M': return event(out, kKeyEnter);
    case 'j': return event(out, '*');
    case 'k': return event(out, '+');
    case 'l': return event(out, ',');
    case 'm': return event(out, '-');
    case 'n': return event(out, '.');
    case 'o': return event(out, '/');
    case 'X': return event(out, '=');
    default: return event(out, final_letter_key(f, mods));
  }
}

Parse parse_escape(KeyDecoder& d, std::string_view s, bool timed_out, TermEvent& out, size_t& used) {
  // Added sequences are tried before the built-in ones and so override them. The first match wins,
  // so a sequence must be added before any other that is its prefix.
  for (const auto& [seq, key] : d.extra) {
    if (s.size() >= seq.size() && s.substr(0, seq.size()) == seq) {
      used = seq.size();
      return event(out, key);
    }
  }
  if (s.size() == 1) {
    used = 1;
    // A lone Esc may be the start of a sequence still arriving; only the timeout makes it the Esc
    // key.
    if (!timed_out) return Parse::need_more;
    return event(out, kKeyEsc);
  }
  const uint8_t c = uint8_t(s[1]);
  if (c == '[') return parse_csi(d, s, timed_out, out, used);
  if (c == 'O') return parse_ss3(s, timed_out, out, used);
  if (c == 0x1B) {  // Esc Esc: the first one is a key of its own
    used = 1;
    return event(out, kKeyEsc);
  }
  if (c >= 0x80) {  // Alt with a non-ASCII character: nothing on a PC
    const size_t n = utf8_length(c);
    // Takes the Esc and the whole character together, so that its remaining bytes are not later
    // refused as stray ones.
    used = n ? 1 + n : 2;
    if (used > s.size()) {
      if (!timed_out) return Parse::need_more;
      used = s.size();
    }
    return Parse::dropped;
  }
  used = 2;
  const char ch = char(c);
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return event(out, key_alt_letter(ch));
  if (ch >= '0' && ch <= '9') return event(out, key_alt_digit(ch));
  if (ch == '=') return event(out, kKeyAltEquals);
  if (ch == '-') return event(out, kKeyAltMinus);
  if (ch == 0x7F || ch == 0x08) return event(out, 0x0E00);  // Alt+Backspace
  return Parse::dropped;
}

// Pending must not be empty, and must stay unchanged during the parse, because the parsers work on
// a view into it.
Parse parse_one(KeyDecoder& d, bool timed_out, TermEvent& out, size_t& used) {
  const std::string_view s = d.pending;
  const uint8_t c = uint8_t(s[0]);
  used = 1;
  if (c == 0x1B) return parse_escape(d, s, timed_out, out, used);
  if (c == 0x7F || c == 0x08) return event(out, kKeyBackspace);
  if (c == 0x00) return Parse::dropped;
  // Control codes pass through as their own value, 0Dh as 0Dh.
  if (c < 0x80) return event(out, c);
  return parse_utf8(s, timed_out, out, used);
}

}  // namespace

void decoder_feed(KeyDecoder& d, std::string_view bytes) { d.pending.append(bytes); }

void decoder_add_sequence(KeyDecoder& d, std::string_view seq, KeyCode key) {
  // A sequence of Esc alone would match at the start of every other one, and one not starting with
  // Esc would never be looked up; both are ignored, as is key 0.
  if (seq.size() < 2 || seq[0] != '\x1b' || key == 0) return;
  d.extra.emplace_back(std::string(seq), key);
}

// Passes over dropped sequences until it has an event. False means no event for now, but pending
// may still hold an unfinished sequence; a later call with timed_out set resolves it.
bool decoder_next(KeyDecoder& d, bool timed_out, TermEvent& out) {
  while (!d.pending.empty()) {
    size_t used = 1;
    const Parse p = parse_one(d, timed_out, out, used);
    if (p == Parse::need_more) return false;
    // At least one byte goes each time, so the loop cannot stall.
    d.pending.erase(0, used ? used : 1);
    if (p == Parse::event) return true;
  }
  return false;
}

std::vector<TermEvent> decode_all(std::string_view bytes) {
  KeyDecoder d;
  decoder_feed(d, bytes);
  std::vector<TermEvent> out;
  TermEvent e;
  while (!d.pending.empty()) {
    // Treats the end of the input as a timeout, but only after the patient reading finds no event:
    // a final Esc becomes the Esc key, while Esc [ A stays one key.
    if (decoder_next(d, false, e) || decoder_next(d, true, e)) out.push_back(e);
  }
  return out;
}

int escape_delay_ms() {
  const char* s = std::getenv("ESCDELAY");
  if (s && *s) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // The whole value must be a number from 1 to 10000: "100" is taken, while "0" and "50ms" fall
    // back to 25.
    if (*end == 0 && v >= 1 && v <= 10000) return int(v);
  }
  return 25;
}

}  // namespace krf
