#include "postwrap/armour.hpp"

#include <array>
#include <cstring>

#include "common/crc16.hpp"
#include "common/file_names.hpp"

namespace postwrap {
namespace {

using krf::crc16_arc;
using krf::dos_name_char;
using krf::is_plain_file_name;

constexpr char kHexDigits[] = "0123456789abcdef";

// Six bits to their character: v + 32, except that 0 is written as '`' so
// that no line ever holds a blank.
constexpr uint8_t six_bit_char(unsigned v) { return static_cast<uint8_t>(v == 0 ? '`' : v + 32); }

// Twelve bits to the two characters that carry them, stored in memory order,
// so each group of three bytes costs two look-ups.
struct PairTable {
  std::array<std::array<uint8_t, 2>, 4096> t{};
  constexpr PairTable() {
    for (unsigned v = 0; v < 4096; ++v) t[v] = {six_bit_char(v >> 6), six_bit_char(v & 63)};
  }
};
constexpr PairTable pairs{};

struct HexTable {
  std::array<std::array<uint8_t, 2>, 256> t{};
  constexpr HexTable() {
    for (unsigned v = 0; v < 256; ++v)
      t[v] = {static_cast<uint8_t>(kHexDigits[v >> 4]), static_cast<uint8_t>(kHexDigits[v & 15])};
  }
};
constexpr HexTable hex{};

void put_hex4(uint8_t* p, uint16_t v) {
  std::memcpy(p, hex.t[v >> 8].data(), 2);
  std::memcpy(p + 2, hex.t[v & 0xFF].data(), 2);
}

int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Upper-cases one part of a long name for its alias: blanks and dots are
// dropped, characters DOS does not allow become '_'; at most `keep` result.
std::string alias_part(std::string_view s, size_t keep) {
  std::string out;
  for (char ch : s) {
    if (out.size() == keep) break;
    auto c = static_cast<uint8_t>(ch);
    if (c == ' ' || c == '.') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    out.push_back(dos_name_char(static_cast<char>(c)) ? static_cast<char>(c) : '_');
  }
  return out;
}

}  // namespace

std::string header_name_for(std::string_view base) {
  if (base.size() <= kNameField && is_plain_file_name(base) && base.front() != ' ' && base.back() != ' ')
    return std::string(base);
  // Leading dots belong to the name, not to an extension.
  size_t first = base.find_first_not_of('.');
  std::string_view body = first == std::string_view::npos ? std::string_view{} : base.substr(first);
  size_t dot = body.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? body : body.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
  std::string alias = alias_part(stem, 6);
  if (alias.empty()) alias = "_";
  alias += "~1";
  std::string e = alias_part(ext, 3);
  if (!e.empty()) alias += "." + e;
  return alias;
}

void format_header_line(const ArmourHeader& h, uint8_t* line) {
  std::memset(line, '/', kLineChars);
  std::memcpy(line + 4, kMarker, 7);
  size_t n = h.name.size() < kNameField ? h.name.size() : kNameField;
  std::memcpy(line + 11, h.name.data(), n);
  put_hex4(line + 23, h.stamp.date);
  put_hex4(line + 27, h.stamp.time);
  uint64_t v = h.length > kMaxLength ? kMaxLength : h.length;
  for (int i = 42; i >= 31; --i) {
    line[i] = static_cast<uint8_t>('0' + v % 10);
    v /= 10;
  }
  line[64] = '\r';
  line[65] = '\n';
  put_hex4(line, crc16_arc(line + 4, 60));
}

HeaderCheck parse_header_line(const uint8_t* chars, ArmourHeader& h, uint16_t& stored_crc,
                              uint16_t& computed_crc) {
  if (std::memcmp(chars + 4, kMarker, 7) != 0) return HeaderCheck::not_armour;
  stored_crc = parse_hex4(chars);
  computed_crc = crc16_arc(chars + 4, 60);
  if (stored_crc != computed_crc) return HeaderCheck::bad_crc;
  uint64_t length = 0;
  for (int i = 31; i <= 42; ++i) {
    if (chars[i] < '0' || chars[i] > '9') return HeaderCheck::not_armour;
    length = length * 10 + (chars[i] - '0');
  }
  std::string_view field(reinterpret_cast<const char*>(chars + 11), kNameField);
  field = field.substr(0, field.find('/'));
  size_t b = field.find_first_not_of(' ');
  field = b == std::string_view::npos ? std::string_view{} : field.substr(b, field.find_last_not_of(' ') - b + 1);
  h.name.assign(field);
  h.stamp = DosStamp{parse_hex4(chars + 23), parse_hex4(chars + 27)};
  h.length = length;
  return HeaderCheck::ok;
}

uint16_t parse_hex4(const uint8_t* p) {
  return static_cast<uint16_t>((hex_value(p[0]) << 12) | (hex_value(p[1]) << 8) | (hex_value(p[2]) << 4) |
                               hex_value(p[3]));
}

void encode_data_line(const uint8_t* in, uint8_t* line) {
  uint8_t* q = line + 4;
  for (int g = 0; g < 15; ++g, in += 3, q += 4) {
    unsigned v = (unsigned{in[0]} << 16) | (unsigned{in[1]} << 8) | in[2];
    std::memcpy(q, pairs.t[v >> 12].data(), 2);
    std::memcpy(q + 2, pairs.t[v & 0xFFF].data(), 2);
  }
  line[64] = '\r';
  line[65] = '\n';
  put_hex4(line, crc16_arc(line + 4, 62));
}

void encode_data_lines(const uint8_t* in, size_t lines, uint8_t* out) {
  for (size_t i = 0; i < lines; ++i, in += kBytesPerLine, out += kLineBytes) encode_data_line(in, out);
}

void decode_data_chars(const uint8_t* c, uint8_t* out) {
  for (int g = 0; g < 15; ++g, c += 4, out += 3) {
    unsigned v = ((c[0] - 32u) & 63) << 18 | ((c[1] - 32u) & 63) << 12 | ((c[2] - 32u) & 63) << 6 | ((c[3] - 32u) & 63);
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
  }
}

uint16_t data_line_crc(const uint8_t* chars60) {
  static constexpr uint8_t crlf[2] = {'\r', '\n'};
  return crc16_arc(crlf, 2, crc16_arc(chars60, 60));
}

}  // namespace postwrap
