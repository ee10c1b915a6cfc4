#include "common/file_names.hpp"
#include "postwrap/armour.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/crc16.hpp"
#include "common/whole_check.hpp"

namespace postwrap {
namespace {

using namespace krf;

std::string as_text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

TEST(ArmourHeader, KnownLineByteForByte) {
  ArmourHeader h;
  h.name = "REPORT.~00";
  h.stamp = DosStamp{0x5a3c, 0x7b21};
  h.length = 1234567;
  uint8_t line[kLineBytes];
  format_header_line(h, line);
  EXPECT_EQ(as_text(line, kLineBytes),
            "0c82Pwrap01REPORT.~00//5a3c7b21000001234567/////////////////////\r\n");
}

// The whole-file check in the padding: the mark, the check of "abc" in
// hexadecimal, then '/'.
TEST(ArmourHeader, KnownLineWithTheWholeFileCheck) {
  ArmourHeader h;
  h.name = "ABC.TXT";
  h.stamp = DosStamp{0x5a3c, 0x7b21};
  h.length = 3;
  h.has_check = true;
  h.check = whole_check_of("abc", 3);
  uint8_t line[kLineBytes];
  format_header_line(h, line);
  EXPECT_EQ(as_text(line, kLineBytes),
            "0911Pwrap01ABC.TXT/////5a3c7b21000000000003Wf758394eebabb2bb////\r\n");
  ArmourHeader back;
  uint16_t stored = 0, computed = 0;
  ASSERT_EQ(parse_header_line(line, back, stored, computed), HeaderCheck::ok);
  EXPECT_TRUE(back.has_check);
  EXPECT_EQ(back.check, h.check);
}

// Only the mark and 16 lower-case hexadecimal digits make a check; any other
// padding (re-signed, so the CRC holds) reads as a header without one.
TEST(ArmourHeader, PaddingWithoutAWellFormedCheckHasNone) {
  ArmourHeader h{"X", DosStamp{0x1234, 0x5678}, 10};
  h.has_check = true;
  h.check = whole_check_of("0123456789", 10);
  uint8_t good[kLineBytes];
  format_header_line(h, good);
  for (const char* padding : {"/////////////////////", "w0123456789abcdef////", "W0123456789ABCDEF////",
                              "W0123456789abcde/////", "W0123456789abcdeg////", "X0123456789abcdef////"}) {
    uint8_t line[kLineBytes];
    std::memcpy(line, good, sizeof line);
    std::memcpy(line + kCheckOffset, padding, 21);
    sign_header_line(line);
    ArmourHeader back;
    uint16_t stored = 0, computed = 0;
    ASSERT_EQ(parse_header_line(line, back, stored, computed), HeaderCheck::ok) << padding;
    EXPECT_FALSE(back.has_check) << padding;
    EXPECT_EQ(back.length, 10u);
  }
}

TEST(ArmourHeader, ReadsBackWhatItWrites) {
  for (const char* name : {"A", "REPORT.~00", "twelve.bytes", "a b"}) {
    ArmourHeader h{name, DosStamp{0xABCD, 0x0F0E}, 999999999999ULL};
    h.has_check = name[0] != 'A';
    h.check = whole_check_of(name, std::strlen(name));
    uint8_t line[kLineBytes];
    format_header_line(h, line);
    ArmourHeader back;
    uint16_t stored = 0, computed = 0;
    ASSERT_EQ(parse_header_line(line, back, stored, computed), HeaderCheck::ok) << name;
    EXPECT_EQ(back.name, name);
    EXPECT_EQ(back.stamp, h.stamp);
    EXPECT_EQ(back.length, h.length);
    EXPECT_EQ(back.has_check, h.has_check);
    EXPECT_EQ(back.check, h.has_check ? h.check : WholeCheckValue{});
  }
}

TEST(ArmourHeader, FieldRulesOfTheReader) {
  ArmourHeader h{"X", DosStamp{0x1234, 0x5678}, 10};
  uint8_t good[kLineBytes];
  format_header_line(h, good);
  uint16_t stored = 0, computed = 0;
  ArmourHeader back;

  uint8_t line[kLineBytes];
  std::memcpy(line, good, sizeof line);
  line[40] ^= 1;  // a damaged length digit
  EXPECT_EQ(parse_header_line(line, back, stored, computed), HeaderCheck::bad_crc);
  EXPECT_EQ(stored, parse_hex4(good));
  EXPECT_EQ(computed, crc16_arc(line + 4, 60));

  std::memcpy(line, good, sizeof line);
  line[10] = '2';  // another format version
  sign_header_line(line);
  EXPECT_EQ(parse_header_line(line, back, stored, computed), HeaderCheck::not_armour);

  std::memcpy(line, good, sizeof line);
  line[35] = 'x';  // a length that is not all digits
  sign_header_line(line);
  EXPECT_EQ(parse_header_line(line, back, stored, computed), HeaderCheck::not_armour);

  // Upper-case hexadecimal is read; a character that is no digit counts as 0.
  std::memcpy(line, good, sizeof line);
  std::memcpy(line + 23, "ABCDz9fF", 8);
  std::memcpy(line + 11, "  Q R  /////", 12);
  sign_header_line(line);
  for (int i = 0; i < 4; ++i) line[i] = static_cast<uint8_t>(std::toupper(line[i]));
  ASSERT_EQ(parse_header_line(line, back, stored, computed), HeaderCheck::ok);
  EXPECT_EQ(back.stamp, (DosStamp{0xABCD, 0x09FF}));
  EXPECT_EQ(back.name, "Q R");
}

// The data-line encoding written straight from its description.
std::string reference_data_line(const uint8_t* in) {
  std::string chars;
  auto put = [&](unsigned v) { chars += static_cast<char>(v == 0 ? '`' : v + 32); };
  for (int g = 0; g < 15; ++g) {
    unsigned b0 = in[3 * g], b1 = in[3 * g + 1], b2 = in[3 * g + 2];
    put(b0 >> 2);
    put(((b0 & 3) << 4) | (b1 >> 4));
    put(((b1 & 15) << 2) | (b2 >> 6));
    put(b2 & 63);
  }
  chars += "\r\n";
  char crc[5];
  std::snprintf(crc, sizeof crc, "%04x", crc16_arc(chars.data(), chars.size()));
  return crc + chars;
}

TEST(ArmourData, LinesMatchTheReferenceAndDecodeBack) {
  std::mt19937 rng(45);
  std::vector<uint8_t> in(45 * 64);
  for (auto& b : in) b = static_cast<uint8_t>(rng());
  for (size_t i = 0; i < 45; ++i) in[i] = 0;         // a line of zeros
  for (size_t i = 45; i < 90; ++i) in[i] = 0xFF;     // and one of ones
  std::vector<uint8_t> text(66 * 64);
  encode_data_lines(in.data(), 64, text.data());
  for (size_t l = 0; l < 64; ++l) {
    const uint8_t* line = text.data() + 66 * l;
    ASSERT_EQ(as_text(line, 66), reference_data_line(in.data() + 45 * l)) << "line " << l;
    EXPECT_EQ(data_line_crc(line + 4), parse_hex4(line));
    uint8_t back[45];
    decode_data_chars(line + 4, back);
    ASSERT_EQ(0, std::memcmp(back, in.data() + 45 * l, 45)) << "line " << l;
  }
  EXPECT_EQ(as_text(text.data() + 4, 60), std::string(60, '`'));
}

TEST(ArmourData, BlankAndBackquoteBothMeanZero) {
  std::string chars(60, ' ');
  uint8_t out[45];
  decode_data_chars(reinterpret_cast<const uint8_t*>(chars.data()), out);
  for (uint8_t b : out) ASSERT_EQ(b, 0);
}

// The vector coders against the plain ones on the same random input: lines
// encoded from random bytes, and lines of arbitrary bytes decoded (any byte
// counts for its low six bits after taking 32).  The plain forms are checked
// against the reference above.
TEST(ArmourData, VectorCodersMatchThePlainOnes) {
  if (!line_vectors_available()) GTEST_SKIP() << "no vector line coders on this processor";
  std::mt19937 rng(4545);
  constexpr size_t kLines = 2000;
  std::vector<uint8_t> in(45 * kLines + 19);  // the last line ends short of the buffer's end
  for (auto& b : in) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> plain(66 * kLines), vector(66 * kLines);
  for (size_t first : {size_t(0), size_t(19)}) {
    encode_data_lines_plain(in.data() + first, kLines, plain.data());
    encode_data_lines(in.data() + first, kLines, vector.data());
    ASSERT_EQ(plain, vector) << "from byte " << first;
  }
  std::vector<uint8_t> chars(60 * kLines);
  for (auto& c : chars) c = static_cast<uint8_t>(rng());
  for (size_t l = 0; l < kLines; ++l) {
    const uint8_t* c = l + 1 < kLines ? chars.data() + 60 * l : chars.data() + chars.size() - 60;
    uint8_t a[45], b[45];
    ASSERT_EQ(decode_data_line(c, a), decode_data_line_plain(c, b)) << "line " << l;
    ASSERT_EQ(0, std::memcmp(a, b, 45)) << "line " << l;
  }
}

TEST(ArmourNames, HeaderNameForHostNames) {
  struct Case {
    const char* host;
    const char* stored;
  } cases[] = {
      {"REPORT.~00", "REPORT.~00"},
      {"notes.txt", "notes.txt"},            // short names keep their case
      {"twelve.bytes", "twelve.bytes"},      // exactly 12 bytes
      {"thirteen.byte", "THIRTE~1.BYT"},
      {"a very long name.tar.gz", "AVERYL~1.GZ"},
      {"longfilename1", "LONGFI~1"},
      {"ab.extensionlong", "AB~1.EXT"},
      {".bashrc_and_more", "BASHRC~1"},
      {"my+file=name;x.t[t]", "MY_FIL~1.T_T"},
      {"caf\xC3\xA9-menu-du-jour.doc", "CAF__-~1.DOC"},
      {"back\\slash", "BACK_S~1"},        // short but not a plain name
      {" lead.txt", "LEAD~1.TXT"},        // a blank the reader would trim
      {"...................", "_~1"},
      {"what?.txt", "WHAT_~1.TXT"},       // short, but a wildcard is no plain name
      {"quoted`long.name", "QUOTED~1.NAM"},
      {"a`b`c`d`e`f`g.t`x", "A`B`C`~1.T`X"},  // DOS takes the backquote
  };
  for (const auto& c : cases) {
    std::string stored = header_name_for(c.host);
    EXPECT_EQ(stored, c.stored) << c.host;
    EXPECT_LE(stored.size(), kNameField);
    EXPECT_TRUE(is_plain_file_name(stored)) << stored;
  }
}

TEST(ArmourNames, PlainFileNames) {
  for (const char* ok : {"A", "REPORT.~00", "...", ".hidden", "na me", "-x", "caf\xC3\xA9"})
    EXPECT_TRUE(is_plain_file_name(ok)) << ok;
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc", "a\\b", "C:X", "C:", "a\x01", "\x7F", "tab\tx", "*.*", "a?"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

}  // namespace
}  // namespace postwrap
