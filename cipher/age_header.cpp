/*
 * Reads, checks and writes the text header of an age file. parse_header walks the bytes line by
 * line, switching between stanza argument lines and body lines, and keeps the exact bytes it
 * accepted in out.bytes. header_mac_ok recomputes the MAC over those bytes, so the check does not
 * depend on encoding the stanzas again. Parsing settles only the form of the MAC line, so a caller
 * still has to run header_mac_ok with the file key before relying on the stanzas.
 */
#include "cipher/age_header.hpp"

#include <openssl/crypto.h>

#include <cstring>
#include <string_view>

#include "cipher/age_base64.hpp"
#include "cipher/age_primitives.hpp"
#include "common/secure_clear.hpp"

namespace krf::age {

namespace {

constexpr size_t kBodyColumns = 64;
constexpr std::string_view kStanzaMark = "-> ";
constexpr std::string_view kMacMark = "--- ";
constexpr size_t kMacText = 43;  // base64 of 32 bytes, unpadded

bool vchar(char c) { return c >= 0x21 && c <= 0x7e; }

// Whether a line (complete, or the beginning of one when !complete) can be
// a stanza's argument line; on a complete one, args gets its arguments.
bool arg_line(std::string_view line, bool complete, std::vector<std::string>* args) {
  // An unfinished line shorter than the mark passes if it is a prefix of it: "-" or even an empty
  // line may still grow into "-> ".
  if (line.size() < kStanzaMark.size()) return !complete && kStanzaMark.substr(0, line.size()) == line;
  if (line.substr(0, kStanzaMark.size()) != kStanzaMark) return false;
  std::string_view rest = line.substr(kStanzaMark.size());
  if (rest.empty()) return !complete;
  size_t start = 0;
  // i runs one past the last character so that the end of the line closes the final argument just
  // as a space does. For "X25519 abc" the closings come at i = 6 and i = 10.
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != ' ') {
      if (!vchar(rest[i])) return false;
      continue;
    }
    // An argument ends at a space or at the end of the line.
    if (i == start) return false;  // empty argument: double or leading space
    if (args && complete) args->emplace_back(rest.substr(start, i - start));
    start = i + 1;
    // Without this return the next pass would find i == start and refuse an unfinished "-> a ",
    // which more bytes could still complete.
    if (i == rest.size() - 1 && rest[i] == ' ') return !complete;  // a space last: an argument must follow
  }
  return true;
}

// An empty line passes, since that is how a body ends when its text fills whole lines.
bool body_line(std::string_view line) {
  if (line.size() > kBodyColumns) return false;
  for (char c : line)
    if (b64_value(c) < 0) return false;
  return true;
}

// Whether a line can be the MAC line; on a complete one, mac gets the MAC.
bool mac_line(std::string_view line, bool complete, uint8_t* mac) {
  if (line.size() < kMacMark.size()) return !complete && kMacMark.substr(0, line.size()) == line;
  if (line.substr(0, kMacMark.size()) != kMacMark) return false;
  const std::string_view text = line.substr(kMacMark.size());
  // The length cap lets a stream reader refuse an overlong MAC line at once instead of asking for
  // more bytes.
  if (!complete) return text.size() <= kMacText && body_line(text);
  return b64_decode_exact(text, mac, kHeaderMacSize);
}

bool mac_key(const FileKey& key, uint8_t out[32]) {
  return hkdf_sha256(key.bytes, sizeof key.bytes, nullptr, 0, "header", out);
}

}  // namespace

bool valid_stanza_argument(const std::string& arg) {
  if (arg.empty()) return false;
  for (char c : arg)
    if (!vchar(c)) return false;
  return true;
}

HeaderParse parse_header(const uint8_t* data, size_t n, Header& out, size_t& header_len) {
  out = Header{};
  header_len = 0;
  const std::string_view all(reinterpret_cast<const char*>(data), n < kMaxHeaderSize ? n : kMaxHeaderSize);

  // The version line.
  const std::string_view version(kVersionLine, kVersionLineSize);
  if (all.size() < version.size())
    return version.substr(0, all.size()) == all ? HeaderParse::need_more : HeaderParse::malformed;
  if (all.substr(0, version.size()) != version) return HeaderParse::malformed;

  enum { stanza_or_mac, body } state = stanza_or_mac;
  std::vector<Stanza> stanzas;
  std::string body_text;
  size_t pos = version.size();
  for (;;) {
    const size_t eol = all.find('\n', pos);
    const bool complete = eol != std::string_view::npos;
    const std::string_view line = all.substr(pos, complete ? eol - pos : std::string_view::npos);
    if (!complete) {
      const bool prefix_ok = state == body ? body_line(line)
                                           : arg_line(line, false, nullptr) ||
                                                 (!stanzas.empty() && mac_line(line, false, nullptr));
      // At the size limit waiting is pointless: all cannot grow any further, so even a good
      // beginning is refused.
      if (!prefix_ok || n >= kMaxHeaderSize) return HeaderParse::malformed;
      return HeaderParse::need_more;
    }
    pos = eol + 1;

    if (state == body) {
      if (!body_line(line)) return HeaderParse::malformed;
      body_text.append(line);
      // A full line means the body goes on, even if its text is complete: 48 bytes encode to
      // exactly 64 characters, so an empty line must follow. 32 bytes give 43 characters and end
      // with their first line.
      if (line.size() == kBodyColumns) continue;
      if (!b64_decode(body_text, stanzas.back().body)) return HeaderParse::malformed;
      body_text.clear();
      state = stanza_or_mac;
      continue;
    }

    std::vector<std::string> args;
    if (arg_line(line, true, &args)) {
      stanzas.push_back(Stanza{std::move(args), {}});
      state = body;
      continue;
    }
    // Decoded only to check its form; header_mac_ok decodes it again from the stored bytes.
    uint8_t mac[kHeaderMacSize];
    if (stanzas.empty() || !mac_line(line, true, mac)) return HeaderParse::malformed;
    // out is filled only here, so need_more and malformed leave it empty, with header_len 0.
    out.stanzas = std::move(stanzas);
    out.bytes.assign(data, data + pos);
    header_len = pos;
    return HeaderParse::ok;
  }
}

bool header_mac_ok(const uint8_t* header, size_t header_len, const FileKey& file_key) {
  // The header ends with "--- " and 43 characters and LF.
  const size_t tail = kMacMark.size() + kMacText + 1;
  // With tail at 4 + 43 + 1 = 48, a 200-byte header has its mark at offset 152 and covered is 155,
  // which takes in the three dashes but not the space. A shorter header would make the unsigned
  // subtractions below wrap.
  if (header_len < tail) return false;
  const size_t covered = header_len - tail + kMacMark.size() - 1;  // through "---"
  if (std::memcmp(header + header_len - tail, kMacMark.data(), kMacMark.size()) != 0) return false;
  uint8_t stored[kHeaderMacSize];
  const std::string_view text(reinterpret_cast<const char*>(header) + header_len - 1 - kMacText, kMacText);
  if (!b64_decode_exact(text, stored, sizeof stored)) return false;
  uint8_t key[32], mac[32];
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how much
  // of a MAC matched.
  const bool ok = mac_key(file_key, key) && hmac_sha256(key, sizeof key, header, covered, mac) &&
                  CRYPTO_memcmp(mac, stored, sizeof mac) == 0;
  secure_clear(key, sizeof key);
  return ok;
}

bool header_mac_ok(const Header& header, const FileKey& file_key) {
  return header_mac_ok(header.bytes.data(), header.bytes.size(), file_key);
}

bool write_header(const std::vector<Stanza>& stanzas, const FileKey& file_key, std::string& out) {
  out.clear();
  if (stanzas.empty()) return false;
  // h is built apart and moved to out at the very end, so a failure part way leaves out empty.
  std::string h(kVersionLine);
  for (const Stanza& s : stanzas) {
    if (s.args.empty()) return false;
    h.append(kStanzaMark);
    for (size_t i = 0; i < s.args.size(); ++i) {
      if (!valid_stanza_argument(s.args[i])) return false;
      if (i) h.push_back(' ');
      h.append(s.args[i]);
    }
    h.push_back('\n');
    const std::string text = b64_encode(s.body.data(), s.body.size());
    // Full lines of 64 columns, then one shorter line, empty if need be.
    size_t at = 0;
    for (; text.size() - at >= kBodyColumns; at += kBodyColumns) {
      h.append(text, at, kBodyColumns);
      h.push_back('\n');
    }
    // at may equal text.size() here, which append accepts and which adds nothing. The line feed
    // after it then forms the empty closing line, as for an empty body.
    h.append(text, at, std::string::npos);
    h.push_back('\n');
  }
  // The MAC input stops at the dashes, matching covered in header_mac_ok; the space and the MAC
  // text may be added only after the HMAC is taken.
  h.append("---");
  uint8_t key[32], mac[32];
  const bool ok = mac_key(file_key, key) && hmac_sha256(key, sizeof key,
                                                        reinterpret_cast<const uint8_t*>(h.data()), h.size(), mac);
  secure_clear(key, sizeof key);
  if (!ok) return false;
  h.push_back(' ');
  b64_encode(mac, sizeof mac, h);
  h.push_back('\n');
  out = std::move(h);
  return true;
}

}  // namespace krf::age
