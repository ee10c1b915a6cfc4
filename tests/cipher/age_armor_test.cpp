// The armor: what the encoder writes, what the decoder takes from a stream
// cut anywhere, and the detection of both forms.
#include "cipher/age_armor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace krf::age {
namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Decodes text fed in pieces of `step` bytes.
bool decode_in_pieces(const std::string& text, size_t step, Bytes& out) {
  // One decoder serves the whole text, since lines and base64 groups may be split between pieces.
  // The step must not be 0, or the loop would never advance.
  ArmorDecoder d;
  for (size_t at = 0; at < text.size(); at += step)
    if (!d.write(u8(text) + at, std::min(step, text.size() - at), out)) return false;
  // Text that stops before the END line is a valid beginning, so only finish can refuse it.
  return d.finish();
}

TEST(AgeArmor, EncodesIn64ColumnLinesAndDecodesFromAnyCut) {
  // The fixed seed gives the same data and the same cuts on each run, so a failure can be
  // repeated.
  std::mt19937 rng(7468);
  // The sizes sit around 48, the number of bytes that fill a 64-column line (64 / 4 * 3). 1000
  // bytes give 20 full lines and one of 56 columns.
  for (size_t n : {0, 1, 47, 48, 49, 96, 1000}) {
    SCOPED_TRACE(n);
    Bytes data(n);
    for (auto& b : data) b = uint8_t(rng());
    // The encoder fed in uneven pieces.
    ArmorEncoder e;
    std::string text;
    for (size_t at = 0; at < n;) {
      // Pieces of 1 to 70 bytes fall both below and above one line's 48. For n = 0 nothing is
      // written, and finish alone must produce the BEGIN and END lines.
      const size_t step = std::min<size_t>(n - at, 1 + rng() % 70);
      e.write(data.data() + at, step, text);
      at += step;
    }
    e.finish(text);
    EXPECT_EQ(text, armor(data.data(), n));

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // This stops the test here if lines are missing, because front and back need a non-empty
    // vector.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), kArmorBegin);
    EXPECT_EQ(lines.back(), kArmorEnd);
    // getline hides whether the last line had its newline, so that is checked on the text itself.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // For 49 bytes, 96 / 48 gives 2 data lines and 4 in all; for 0 bytes, 47 / 48 gives none and
    // just the two marker lines remain.
    EXPECT_EQ(lines.size(), 2 + (n + 47) / 48);  // no empty line, not even for 48 bytes
    // Leaves out the last data line, which may be shorter. Adding 2 to i avoids subtracting from
    // an unsigned size.
    for (size_t i = 1; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 64u);

    // 65 is a full line with its newline, so cuts fall on line ends; 7 makes them drift through
    // the lines and the 4-character groups.
    for (size_t step : {size_t(1), size_t(7), size_t(65), text.size()}) {
      Bytes out;
      EXPECT_TRUE(decode_in_pieces(text, step, out)) << "fed " << step;
      EXPECT_TRUE(out == data) << "fed " << step;
    }
  }
}

TEST(AgeArmor, TakesWhitespaceAroundAndCrlfAndNothingElse) {
  const std::string b = std::string(kArmorBegin), e = std::string(kArmorEnd);
  const std::string full = std::string(64, 'A');  // 48 zero bytes
  struct Case {
    const char* why;
    std::string text;
    bool ok;
    // Decoded length, compared only when ok is true.
    size_t bytes;
  };
  // The lengths follow from 3 bytes per 4 characters: "plain" has 48 + 3 = 51, and the padded
  // 64-column line has 15 groups of 3 plus 1, which is 46.
  const Case cases[] = {
      {"plain", b + "\n" + full + "\nAAAA\n" + e + "\n", true, 51},
      {"whitespace around", " \t\r\n" + b + "\n" + full + "\n" + e + "\n\n \t\f\v", true, 48},
      {"CRLF and LF mixed", b + "\r\n" + full + "\nAA==\r\n" + e + "\r\n", true, 49},
      {"no end of line at the end", b + "\nAA==\n" + e, true, 1},
      {"a CR alone at the end", b + "\nAA==\n" + e + "\r", true, 1},
      {"empty", b + "\n" + e + "\n", true, 0},
      {"a last line of 64 columns with padding", b + "\n" + std::string(60, 'A') + "AA==\n" + e + "\n", true, 46},
      {"padding before the last line", b + "\nAA==\nAAAA\n" + e + "\n", false, 0},
      {"a short line before a full one", b + "\nAAAA\n" + full + "\n" + e + "\n", false, 0},
      {"an empty line", b + "\n" + full + "\n\n" + e + "\n", false, 0},
      {"a line of 68", b + "\n" + full + "AAAA\n" + e + "\n", false, 0},
      {"a space in a line", b + "\nAA AA=\n" + e + "\n", false, 0},
      {"a space after the END line", b + "\nAA==\n" + e + " \n", false, 0},
      {"a CR in the middle", b + "\nAA\r==\n" + e + "\n", false, 0},
      {"two CRs", b + "\nAA==\r\r\n" + e + "\n", false, 0},
      {"a second armor after the first", b + "\nAA==\n" + e + "\n" + b + "\nAA==\n" + e + "\n", false, 0},
      {"no END line", b + "\nAA==\n", false, 0},
      {"nothing but whitespace", " \n", false, 0},
      {"the END line before BEGIN", e + "\n" + b + "\n", false, 0},
  };
  for (const Case& c : cases) {
    Bytes out;
    const bool ok = dearmor(u8(c.text), c.text.size(), out);
    EXPECT_EQ(ok, c.ok) << c.why;
    if (c.ok) {
      EXPECT_EQ(out.size(), c.bytes) << c.why;
    }
    Bytes out1;
    // A refusal must not depend on how the text was cut, so the same verdict is expected when
    // every line end and padding mark arrives alone.
    EXPECT_EQ(decode_in_pieces(c.text, 1, out1), c.ok) << c.why << ", fed byte by byte";
  }
}

// The armored community vectors decode the same fed byte by byte as whole.
TEST(AgeArmor, TheArmoredVectorsDecodeTheSameFromAnyCut) {
  const std::string dir = std::string(KRF_SOURCE_DIR) + "/tests/data/age-testkit";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    if (name.rfind("armor_", 0) != 0) continue;
    // Binary mode keeps CR bytes as they are, since line ends are part of what the decoder judges.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The body of such a file is compressed, and this test has no step to expand it.
    if (all.find("compressed: zlib") != std::string::npos) continue;
    // A vector's own header ends at the first blank line; what follows it goes to the decoder
    // unchanged.
    const std::string text = all.substr(all.find("\n\n") + 2);
    Bytes whole, bytewise;
    // The verdict of the whole decode is the reference here. The bytes are compared after a
    // refusal too, so both ways must have put out the same amount before stopping.
    const bool ok = dearmor(u8(text), text.size(), whole);
    EXPECT_EQ(decode_in_pieces(text, 1, bytewise), ok) << name;
    EXPECT_TRUE(whole == bytewise) << name;
  }
}

TEST(AgeArmor, TellsTheTwoFormsFromTheirFirstBytes) {
  struct Case {
    std::string prefix;
    bool age, armored;
  };
  // Leading whitespace is accepted before the armor's BEGIN line but other characters are not, and
  // a marker that is cut short counts as neither form.
  const Case cases[] = {
      {"age-encryption.org/v1\n-> X25519", true, false},
      {"age-encryption.org/v1", false, false},  // not the whole line yet
      {"age-encryption.org/v2\n", false, false},
      {std::string(kArmorBegin) + "\n", false, true},
      {"\r\n \t" + std::string(kArmorBegin), false, true},
      {"x" + std::string(kArmorBegin), false, false},
      {"-----BEGIN AGE ENCRYPTED", false, false},
      {"", false, false},
  };
  // Both detectors see each prefix, so a text of one form also shows that the other detector turns
  // it down.
  for (const Case& c : cases) {
    EXPECT_EQ(looks_like_age(u8(c.prefix), c.prefix.size()), c.age) << c.prefix;
    EXPECT_EQ(looks_armored(u8(c.prefix), c.prefix.size()), c.armored) << c.prefix;
  }
}

}  // namespace
}  // namespace krf::age
