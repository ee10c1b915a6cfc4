// The age header: what the writer makes, what the reader takes, and the MAC.
#include "cipher/age_header.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace krf::age {
namespace {

using Bytes = std::vector<uint8_t>;

HeaderParse parse(const std::string& text, Header& h, size_t& len) {
  return parse_header(reinterpret_cast<const uint8_t*>(text.data()), text.size(), h, len);
}

HeaderParse parse(const std::string& text) {
  Header h;
  size_t len = 0;
  return parse(text, h, len);
}

// Filled with one value, so two keys made from different fills differ in every byte, and the same
// fill gives the same key again.
FileKey key_of(uint8_t fill) {
  FileKey k;
  for (auto& b : k.bytes) b = fill;
  return k;
}

// Bodies on both sides of the 64-column line: 48 bytes fill one line
// exactly, which the writer then ends with an empty line.
TEST(AgeHeader, WritesWhatItReadsAndCutsBodiesAt64Columns) {
  std::mt19937 rng(64);
  std::vector<Stanza> stanzas;
  // Three bytes become four columns, without padding: 47 bytes make 63 columns, 48 make exactly
  // 64, and 49 make 66, so a second line of 2.
  for (size_t n : {0, 1, 32, 47, 48, 49, 96, 200}) {
    Stanza s{{"type" + std::to_string(n), "arg"}, Bytes(n)};
    for (auto& b : s.body) b = uint8_t(rng());
    stanzas.push_back(s);
  }
  const FileKey key = key_of(0x5a);
  std::string text;
  ASSERT_TRUE(write_header(stanzas, key, text));

  // Each stanza's body lines: 64 columns each, then one shorter (empty
  // after a body of 48 bytes).
  std::istringstream lines(text);
  std::string line;
  std::vector<std::vector<std::string>> bodies;
  while (std::getline(lines, line)) {
    // The version line is passed over because no stanza is open yet, and the MAC line by its
    // dashes. Empty lines are kept, since one of them may be the end of a body.
    if (line.rfind("-> ", 0) == 0)
      bodies.emplace_back();
    else if (line.rfind("---", 0) != 0 && !bodies.empty())
      bodies.back().push_back(line);
  }
  ASSERT_EQ(bodies.size(), stanzas.size());
  for (size_t i = 0; i < bodies.size(); ++i) {
    const auto& b = bodies[i];
    ASSERT_FALSE(b.empty());
    for (size_t j = 0; j + 1 < b.size(); ++j) EXPECT_EQ(b[j].size(), 64u);
    EXPECT_LT(b.back().size(), 64u);
    // (4n + 2) / 3 rounds the column count up. For 48 bytes that is 194 / 3 = 64 columns, and 64 /
    // 64 + 1 = 2 lines, the second empty; for 200 bytes 267 columns make 5 lines.
    EXPECT_EQ(b.size(), (stanzas[i].body.size() * 4 + 2) / 3 / 64 + 1) << "body of " << stanzas[i].body.size();
  }

  // Bytes after the header must neither be taken into it nor disturb it: len has to stop where the
  // payload starts.
  const std::string file = text + "payload bytes";
  Header h;
  size_t len = 0;
  ASSERT_EQ(parse(file, h, len), HeaderParse::ok);
  EXPECT_EQ(len, text.size());
  ASSERT_EQ(h.stanzas.size(), stanzas.size());
  for (size_t i = 0; i < stanzas.size(); ++i) {
    EXPECT_EQ(h.stanzas[i].args, stanzas[i].args);
    EXPECT_EQ(h.stanzas[i].body, stanzas[i].body);
  }
  EXPECT_EQ(h.bytes, Bytes(text.begin(), text.end()));
  EXPECT_TRUE(header_mac_ok(h, key));
  EXPECT_FALSE(header_mac_ok(h, key_of(0x5b)));

  // A header cut anywhere is only a beginning: the reader asks for more.
  for (size_t cut = 0; cut < text.size(); ++cut)
    ASSERT_EQ(parse(text.substr(0, cut)), HeaderParse::need_more) << "cut at " << cut;
}

// Each byte in turn is replaced, and the result has to be refused either by the reader or by the
// MAC. Which of the two catches it does not matter here.
TEST(AgeHeader, TheMacCoversEveryByteUpToTheDashes) {
  const std::vector<Stanza> stanzas{{{"X25519", "abc"}, Bytes(32, 7)}};
  const FileKey key = key_of(1);
  std::string text;
  ASSERT_TRUE(write_header(stanzas, key, text));
  // Searching from the end finds the MAC line's dashes, as the base64 after them has none.
  const size_t dashes = text.rfind("---");
  for (size_t i = 0; i < dashes + 3; ++i) {
    std::string changed = text;
    // An 'a' turns into 'b' and anything else into 'a', so the byte is sure to change.
    changed[i] = changed[i] == 'a' ? 'b' : 'a';
    Header h;
    size_t len = 0;
    // A changed letter in X25519 still parses, so there only the MAC can tell; a broken version
    // line never gets this far.
    if (parse(changed, h, len) == HeaderParse::ok) {
      EXPECT_FALSE(header_mac_ok(h, key)) << "byte " << i;
    }
  }
}

TEST(AgeHeader, RefusesWhatTheFormatDoesNotAllow) {
  const std::string v = "age-encryption.org/v1\n";
  // 43 characters carry 258 bits for a MAC of 256, so the last two bits must be zero. A final 'A'
  // has them zero; the 'B' in a row below sets one.
  const std::string mac = "--- " + std::string(42, 'A') + "A\n";  // 43 characters, canonical
  struct Case {
    const char* why;
    std::string text;
    HeaderParse want;
  };
  // need_more is kept for text that more bytes could still complete. An open body line of 65
  // columns is past mending, so it is malformed before its newline comes. A line of 64 columns
  // must be followed by a shorter one, so the MAC cannot come straight after it. AB spells 12 bits
  // for one byte, with a spare bit set.
  const Case cases[] = {
      {"a good one", v + "-> a b\nAAAA\n" + mac, HeaderParse::ok},
      {"another version", "age-encryption.org/v2\n-> a\n\n" + mac, HeaderParse::malformed},
      {"not age at all", "PK\x03\x04", HeaderParse::malformed},
      {"CRLF after the version", "age-encryption.org/v1\r\n", HeaderParse::malformed},
      {"no stanza", v + mac, HeaderParse::malformed},
      {"no argument", v + "->\n\n" + mac, HeaderParse::malformed},
      {"no argument after the arrow", v + "-> \n\n" + mac, HeaderParse::malformed},
      {"an empty argument", v + "-> a  b\n\n" + mac, HeaderParse::malformed},
      {"a space last", v + "-> a \n\n" + mac, HeaderParse::malformed},
      {"a control character", v + "-> a\tb\n\n" + mac, HeaderParse::malformed},
      {"a non-ASCII argument", v + "-> \xc3\xa9\n\n" + mac, HeaderParse::malformed},
      {"a body line of 65", v + "-> a\n" + std::string(65, 'A') + "\n\n" + mac, HeaderParse::malformed},
      {"a full line, then the MAC", v + "-> a\n" + std::string(64, 'A') + "\n" + mac, HeaderParse::malformed},
      {"padding in a body", v + "-> a\nAA==\n" + mac, HeaderParse::malformed},
      {"unused bits in a body", v + "-> a\nAB\n" + mac, HeaderParse::malformed},
      {"a CR in a body", v + "-> a\nAAAA\r\n" + mac, HeaderParse::malformed},
      {"two short lines", v + "-> a\nAA\nAA\n" + mac, HeaderParse::malformed},
      {"MAC without its space", v + "-> a\n\n---" + std::string(43, 'A') + "\n", HeaderParse::malformed},
      {"MAC with two spaces", v + "-> a\n\n---  " + std::string(43, 'A') + "\n", HeaderParse::malformed},
      {"MAC too short", v + "-> a\n\n--- " + std::string(42, 'A') + "\n", HeaderParse::malformed},
      {"MAC too long", v + "-> a\n\n--- " + std::string(44, 'A') + "\n", HeaderParse::malformed},
      {"MAC not canonical", v + "-> a\n\n--- " + std::string(42, 'A') + "B\n", HeaderParse::malformed},
      {"MAC with a space after", v + "-> a\n\n--- " + std::string(43, 'A') + " \n", HeaderParse::malformed},
      {"cut in the MAC", v + "-> a\n\n--- AAAA", HeaderParse::need_more},
      {"cut in an argument", v + "-> X25519 abc", HeaderParse::need_more},
      {"cut in the version", "age-encr", HeaderParse::need_more},
      {"nothing yet", "", HeaderParse::need_more},
      {"a long body line still open", v + "-> a\n" + std::string(65, 'A'), HeaderParse::malformed},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.want) << c.why;
}

TEST(AgeHeader, NoHeaderIsLookedForPastItsCap) {
  // A valid beginning that never ends.
  const std::string open = "age-encryption.org/v1\n-> " + std::string(kMaxHeaderSize, 'a');
  // The argument alone is as long as the cap, so the text runs 25 bytes past it; without a limit
  // the reader would ask for more forever.
  EXPECT_EQ(parse(open), HeaderParse::malformed);
  EXPECT_EQ(parse(open.substr(0, kMaxHeaderSize - 1)), HeaderParse::need_more);
}

TEST(AgeHeader, TheWriterRefusesArgumentsTheReaderWouldNot) {
  const FileKey key = key_of(2);
  // Starts non-empty, so the check after the refusals shows that a refused call leaves no text
  // behind.
  std::string out = "x";
  EXPECT_FALSE(write_header({}, key, out));
  EXPECT_FALSE(write_header({{{}, {}}}, key, out));
  EXPECT_FALSE(write_header({{{"a", ""}, {}}}, key, out));
  EXPECT_FALSE(write_header({{{"a b"}, {}}}, key, out));
  EXPECT_FALSE(write_header({{{"a\n"}, {}}}, key, out));
  EXPECT_TRUE(out.empty());
  // '!' and '~' are the first and last printable ASCII characters after the space, and both are
  // allowed.
  EXPECT_TRUE(write_header({{{"!~"}, {}}}, key, out));
}

}  // namespace
}  // namespace krf::age
