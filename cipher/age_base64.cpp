/*
 * Converts bytes to base64 and back in groups of up to three bytes and four characters, accepting
 * one canonical spelling for each value. The encoders share encode_group and the decoders share
 * decode_group; the padded forms add or strip '=' around them.
 */
#include "cipher/age_base64.hpp"

namespace krf::age {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decodes 2..4 alphabet characters into 1..3 bytes; false when the bits the
// last character carries beyond the bytes are not zero.
bool decode_group(const char* s, size_t chars, uint8_t* out) {
  uint32_t v = 0;
  for (size_t i = 0; i < chars; ++i) {
    const int x = b64_value(s[i]);
    if (x < 0) return false;
    v = (v << 6) | uint32_t(x);
  }
  const size_t bytes = chars - 1;
  const size_t spare = chars * 6 - bytes * 8;  // 0, 2 or 4
  // "QQ" gives 16 and 16, so v is 1040; its low 4 bits are zero and the shift leaves 65. "QR"
  // gives 1041 and is refused.
  if (v & ((1u << spare) - 1)) return false;
  v >>= spare;
  for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
  return true;
}

void encode_group(const uint8_t* p, size_t bytes, std::string& out) {
  uint32_t v = 0;
  // Missing bytes count as zero, which makes the unused bits zero as decode_group demands.
  for (size_t i = 0; i < 3; ++i) v = (v << 8) | (i < bytes ? p[i] : 0);
  for (size_t i = 0; i <= bytes; ++i) out.push_back(kAlphabet[(v >> (18 - 6 * i)) & 63]);
}

}  // namespace

int b64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

void b64_encode(const uint8_t* data, size_t n, std::string& out) {
  out.reserve(out.size() + b64_unpadded_length(n));
  for (size_t i = 0; i < n; i += 3) encode_group(data + i, n - i < 3 ? n - i : 3, out);
}

std::string b64_encode(const uint8_t* data, size_t n) {
  std::string s;
  b64_encode(data, n, s);
  return s;
}

bool b64_decode(std::string_view text, std::vector<uint8_t>& out) {
  // One leftover character carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return false;
  const size_t start = out.size();
  // Six characters make 3 + 1 = 4 bytes.
  out.resize(start + text.size() / 4 * 3 + (text.size() % 4 ? text.size() % 4 - 1 : 0));
  uint8_t* p = out.data() + start;
  for (size_t i = 0; i < text.size(); i += 4) {
    const size_t chars = text.size() - i < 4 ? text.size() - i : 4;
    if (!decode_group(text.data() + i, chars, p)) {
      out.resize(start);
      return false;
    }
    p += chars - 1;
  }
  return true;
}

bool b64_decode_exact(std::string_view text, uint8_t* out, size_t n) {
  // Checked first, as it keeps the writes below within n bytes.
  if (text.size() != b64_unpadded_length(n)) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    const size_t chars = text.size() - i < 4 ? text.size() - i : 4;
    if (!decode_group(text.data() + i, chars, out + i / 4 * 3)) return false;
  }
  return true;
}

bool b64_decode_padded(std::string_view text, uint8_t* out, size_t& n) {
  n = 0;
  if (text.size() % 4) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    // Only the last group may drop '=', and at most two; any other '=' reaches decode_group and
    // fails there, as in "A===".
    size_t chars = 4;
    if (i + 4 == text.size()) {
      while (chars > 2 && text[i + chars - 1] == '=') --chars;
    }
    if (!decode_group(text.data() + i, chars, out + n)) return false;
    n += chars - 1;
  }
  return true;
}

void b64_encode_padded(const uint8_t* data, size_t n, std::string& out) {
  b64_encode(data, n, out);
  // A remainder of 1 adds two '=', 2 adds one, 0 none.
  for (size_t r = n % 3; r && r < 3; ++r) out.push_back('=');
}

}  // namespace krf::age
