/*
 * These tests feed the bytes a terminal sends into the key decoder and check the key codes, mouse
 * events and refusals that come out. A KeyDecoder keeps unread bytes between calls: decoder_feed
 * adds to them, and decoder_next takes one event off the front or returns false when it needs
 * more. Its flag says that the escape delay has passed, which settles whether a lone Esc is a key
 * of its own. decode_all runs a complete string through in one go, with its end acting as that
 * pause.
 */
#include "platform/term_decode.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace krf {
namespace {

// Keys without a character have their code in the high byte and zero in the low one, such as
// 0x3B00 for F1. Keys with a character have it in the low byte, such as 0x0004 for Ctrl+D.
struct KeyCase {
  const char* name;
  // Some literals below are split after the escape because a hex escape takes in every hex digit
  // that follows: without the split, an a or a 1 would become part of the number.
  std::string bytes;
  KeyCode key;
};

// Every key of the program's table in the forms xterm (both keypad modes),
// tmux and the Linux console send.
const KeyCase kKeyTable[] = {
    // F1-F10: xterm SS3 and CSI forms, the Linux console's Esc [ [ A..E,
    // the vt220 forms Esc [ 11~ .. 15~.
    {"F1", "\x1bOP", 0x3B00},        {"F2", "\x1bOQ", 0x3C00},        {"F3", "\x1bOR", 0x3D00},
    {"F4", "\x1bOS", 0x3E00},        {"F5", "\x1b[15~", 0x3F00},      {"F6", "\x1b[17~", 0x4000},
    {"F7", "\x1b[18~", 0x4100},      {"F8", "\x1b[19~", 0x4200},      {"F9", "\x1b[20~", 0x4300},
    {"F10", "\x1b[21~", 0x4400},     {"linux F1", "\x1b[[A", 0x3B00}, {"linux F2", "\x1b[[B", 0x3C00},
    {"linux F3", "\x1b[[C", 0x3D00}, {"linux F4", "\x1b[[D", 0x3E00}, {"linux F5", "\x1b[[E", 0x3F00},
    {"vt F1", "\x1b[11~", 0x3B00},   {"vt F4", "\x1b[14~", 0x3E00},
    // Shift, Ctrl and Alt with F1-F10.
    {"S-F1", "\x1b[1;2P", 0x5400},   {"S-F4", "\x1b[1;2S", 0x5700},   {"S-F5", "\x1b[15;2~", 0x5800},
    {"S-F10", "\x1b[21;2~", 0x5D00}, {"C-F1", "\x1b[1;5P", 0x5E00},   {"C-F3", "\x1b[1;5R", 0x6000},
    {"C-F6", "\x1b[17;5~", 0x6300},  {"C-F10", "\x1b[21;5~", 0x6700}, {"M-F1", "\x1b[1;3P", 0x6800},
    {"M-F2", "\x1b[1;3Q", 0x6900},   {"M-F7", "\x1b[18;3~", 0x6E00},  {"M-F10", "\x1b[21;3~", 0x7100},
    {"old S-F1", "\x1bO2P", 0x5400},
    // Alt with letters (either case), digits and =.
    {"M-a", "\x1b" "a", 0x1E00}, {"M-q", "\x1bq", 0x1000}, {"M-m", "\x1bm", 0x3200},
    {"M-x", "\x1bx", 0x2D00},    {"M-z", "\x1bz", 0x2C00}, {"M-A", "\x1b" "A", 0x1E00},
    {"M-1", "\x1b" "1", 0x7800}, {"M-9", "\x1b" "9", 0x8000}, {"M-0", "\x1b" "0", 0x8100},
    {"M-=", "\x1b=", 0x8300},
    // Cursor and editing keys: keypad on, keypad off, tmux, rxvt.
    {"Up", "\x1bOA", 0x4800},      {"Up", "\x1b[A", 0x4800},     {"Down", "\x1bOB", 0x5000},
    {"Down", "\x1b[B", 0x5000},    {"Left", "\x1bOD", 0x4B00},   {"Left", "\x1b[D", 0x4B00},
    {"Right", "\x1bOC", 0x4D00},   {"Right", "\x1b[C", 0x4D00},  {"Home", "\x1bOH", 0x4700},
    {"Home", "\x1b[H", 0x4700},    {"tmux Home", "\x1b[1~", 0x4700}, {"rxvt Home", "\x1b[7~", 0x4700},
    {"End", "\x1bOF", 0x4F00},     {"End", "\x1b[F", 0x4F00},    {"tmux End", "\x1b[4~", 0x4F00},
    {"rxvt End", "\x1b[8~", 0x4F00}, {"PgUp", "\x1b[5~", 0x4900}, {"PgDn", "\x1b[6~", 0x5100},
    {"Ins", "\x1b[2~", 0x5200},    {"Del", "\x1b[3~", 0x5300},   {"C-Home", "\x1b[1;5H", 0x7700},
    {"C-End", "\x1b[1;5F", 0x7500}, {"S-Up", "\x1b[1;2A", 0x4800}, {"C-Left", "\x1b[1;5D", 0x7300},
    {"S-Tab", "\x1b[Z", 0x0F00},
    // Keys with a character.
    {"C-d", "\x04", 0x0004}, {"C-k", "\x0b", 0x000B}, {"C-o", "\x0f", 0x000F}, {"C-q", "\x11", 0x0011},
    {"C-x", "\x18", 0x0018}, {"C-c", "\x03", 0x0003}, {"C-s", "\x13", 0x0013}, {"C-z", "\x1a", 0x001A},
    {"C-t", "\x14", 0x0014}, {"C-u", "\x15", 0x0015}, {"Esc", "\x1b", 0x001B}, {"Enter", "\r", 0x000D},
    {"Tab", "\t", 0x0009},   {"Backspace", "\x7f", 0x0008}, {"C-h", "\x08", 0x0008},
    {"letter", "a", 'a'},    {"digit", "7", '7'},    {"keypad Enter", "\x1bOM", 0x000D},
    // Typed text in UTF-8 becomes code page 437.
    {"e acute", "\xc3\xa9", 0x82}, {"pound", "\xc2\xa3", 0x9C}, {"box", "\xe2\x95\x94", 0xC9},
    {"nbsp", "\xc2\xa0", 0xFF},
};

TEST(KeyDecode, EveryKeyOfTheTable) {
  for (const KeyCase& c : kKeyTable) {
    const auto events = decode_all(c.bytes);
    // This must stop the test on failure, since the lines below read the first event.
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, TermEventKind::key) << c.name;
    EXPECT_EQ(events[0].key, c.key) << c.name << " gave " << std::hex << events[0].key;
  }
}

// With nothing between the keys, each sequence must end at exactly its own last byte; one byte too
// many or too few would spoil the next key as well.
TEST(KeyDecode, KeysRunTogetherComeApart) {
  std::string all;
  std::vector<KeyCode> want;
  for (const KeyCase& c : kKeyTable) {
    if (c.bytes == "\x1b") continue;  // a lone Esc is told apart by the pause after it
    all += c.bytes;
    want.push_back(c.key);
  }
  std::vector<KeyCode> got;
  for (const TermEvent& e : decode_all(all)) got.push_back(e.key);
  EXPECT_EQ(got, want);
}

TEST(KeyDecode, EscIsToldApartFromAltByThePause) {
  KeyDecoder d;
  TermEvent e;
  decoder_feed(d, "\x1b");
  EXPECT_FALSE(decoder_next(d, false, e)) << "a lone Esc waits for the escape delay";
  decoder_feed(d, "x");
  ASSERT_TRUE(decoder_next(d, false, e));
  EXPECT_EQ(e.key, 0x2D00) << "Esc then x within the delay is Alt+X";

  decoder_feed(d, "\x1b");
  // With the flag true the waiting Esc is given out and used up, so the x that follows is a plain
  // letter and not Alt+X.
  ASSERT_TRUE(decoder_next(d, true, e));
  EXPECT_EQ(e.key, kKeyEsc);
  decoder_feed(d, "x");
  ASSERT_TRUE(decoder_next(d, false, e));
  EXPECT_EQ(e.key, 'x');

  // The second Esc starts a sequence of its own, so the first can be given out at once, without
  // waiting for the delay.
  decoder_feed(d, "\x1b\x1b[A");
  std::vector<KeyCode> got;
  while (decoder_next(d, false, e)) got.push_back(e.key);
  EXPECT_EQ(got, (std::vector<KeyCode>{kKeyEsc, kKeyUp}));
}

TEST(KeyDecode, SequenceSplitAcrossReadsWaitsForItsEnd) {
  KeyDecoder d;
  TermEvent e;
  // An unfinished sequence must stay in the decoder untouched. The three pieces together make Esc
  // [ 1;5H, which is Ctrl+Home.
  decoder_feed(d, "\x1b[1");
  EXPECT_FALSE(decoder_next(d, false, e));
  decoder_feed(d, ";5");
  EXPECT_FALSE(decoder_next(d, false, e));
  decoder_feed(d, "H");
  ASSERT_TRUE(decoder_next(d, false, e));
  EXPECT_EQ(e.key, kKeyCtrlHome);
  // The same holds for UTF-8: E2 95 90 is one character, the double horizontal line, and gives
  // nothing until its third byte arrives.
  decoder_feed(d, "\xe2\x95");
  EXPECT_FALSE(decoder_next(d, false, e));
  decoder_feed(d, "\x90");
  ASSERT_TRUE(decoder_next(d, false, e));
  EXPECT_EQ(e.key, 0xCD);
}

TEST(KeyDecode, UnknownSequencesLeaveNoStrayKey) {
  // The list mixes replies and reports a terminal may send unasked, sequences cut off in the
  // middle, mouse reports that mean nothing here, and Alt with a character that has no key code.
  const char* garbage[] = {
      "\x1b[99~",        "\x1b[?1;2c",   "\x1b[200~",      "\x1b[1;5E",      "\x1b[>0;276;0c",
      "\x1b[I",          "\x1b[O",       "\x1bO",          "\x1b[",          "\x1b[1;5",
      "\x1b[38;2;1;2;3m", "\x1b[<35;10;5M", "\x1b[<1;3;4m", "\x1b[M#!!",      "\x1b!",
      "\x1b\xc3\xa9",     "\x1b[[Z",     "\x00",
  };
  for (const char* g : garbage) {
    // A C string holding only a zero byte looks empty, so that case is built as a string of length
    // one.
    const std::string bytes = g[0] ? std::string(g) : std::string(1, '\0');
    const auto events = decode_all(bytes);
    if (bytes == "\x1bO") {  // Esc O alone is Alt+O
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].key, 0x1800);
      continue;
    }
    EXPECT_TRUE(events.empty()) << "stray key from an unknown sequence, first " << std::hex
                                << (events.empty() ? 0 : events[0].key);
  }
  // Garbage does not swallow the keys around it.
  std::vector<KeyCode> got;
  // In the last sequence the first c ends the terminal's reply and the second is a typed key.
  for (const TermEvent& e : decode_all("a\x1b[99~b\x1b[?6cc")) got.push_back(e.key);
  EXPECT_EQ(got, (std::vector<KeyCode>{'a', 'b', 'c'}));
}

TEST(KeyDecode, CharactersOutsideTheCodePageAreRefused) {
  // The third is the smiling face, which code page 437 draws for code 1 but which cannot be typed.
  // The last two are not valid UTF-8. Each gives a single refusal, even the one that is four bytes
  // long.
  for (const char* s : {"\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x98\xba", "\xff", "\xc3"}) {
    const auto events = decode_all(s);
    ASSERT_EQ(events.size(), 1u) << s;
    EXPECT_EQ(events[0].kind, TermEventKind::refused) << s;
  }
}

// Buttons count when released and the wheel when it turns. In the older form, Esc [ M, the button
// byte has 32 added: a space is left, a double quote is right, and a backquote (96) is wheel up,
// 64. A release is always #, which does not name the button, so the decoder has to remember which
// one was pressed.
TEST(KeyDecode, MouseReports) {
  using K = TermEventKind;
  struct Case {
    const char* bytes;
    std::vector<K> kinds;
  } cases[] = {
      {"\x1b[<0;10;5M\x1b[<0;10;5m", {K::mouse_left_release}},
      {"\x1b[<2;10;5M\x1b[<2;10;5m", {K::mouse_right_release}},
      {"\x1b[<64;10;5M\x1b[<65;10;5M", {K::wheel_up, K::wheel_down}},
      {"\x1b[<1;10;5M\x1b[<1;10;5m", {}},  // middle button: nothing
      {"\x1b[M !!\x1b[M#!!", {K::mouse_left_release}},
      {"\x1b[M\"!!\x1b[M#!!", {K::mouse_right_release}},
      {"\x1b[M`!!", {K::wheel_up}},
  };
  for (const auto& c : cases) {
    std::vector<K> got;
    for (const TermEvent& e : decode_all(c.bytes)) got.push_back(e.kind);
    // The message skips the Esc so that printing it does not send a live sequence to the terminal.
    EXPECT_EQ(got, c.kinds) << c.bytes + 1;
  }
}

TEST(KeyDecode, SequencesFromTheTerminalDescriptionComeFirst) {
  KeyDecoder d;
  // The added sequence and the built-in Home key share their first three bytes, so only the last
  // byte tells them apart.
  decoder_add_sequence(d, "\x1b[7$", kKeyCtrlHome);
  // Were an empty sequence stored, it would match at any point without using up a byte.
  decoder_add_sequence(d, "", kKeyCtrlEnd);  // an absent capability adds nothing
  decoder_feed(d, "\x1b[7$\x1b[7~");
  TermEvent e;
  ASSERT_TRUE(decoder_next(d, false, e));
  EXPECT_EQ(e.key, kKeyCtrlHome);
  ASSERT_TRUE(decoder_next(d, false, e));
  EXPECT_EQ(e.key, kKeyHome);
}

TEST(KeyDecode, EscapeDelayFromTheEnvironment) {
  const char* old = std::getenv("ESCDELAY");
  // The value is copied because setenv may overwrite the text getenv points to. Afterwards the old
  // pointer only tells whether the variable was set at all.
  const std::string saved = old ? old : "";
  unsetenv("ESCDELAY");
  EXPECT_EQ(escape_delay_ms(), 25);
  setenv("ESCDELAY", "100", 1);
  EXPECT_EQ(escape_delay_ms(), 100);
  // Text that is not a number gives the same 25 ms as an unset variable.
  setenv("ESCDELAY", "fast", 1);
  EXPECT_EQ(escape_delay_ms(), 25);
  if (old) setenv("ESCDELAY", saved.c_str(), 1); else unsetenv("ESCDELAY");
}

}  // namespace
}  // namespace krf
