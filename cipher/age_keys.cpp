/*
 * Turns X25519 keys into their Bech32 strings and back, and reads and writes the key files that
 * hold them. parse_recipient and parse_identity share parse_key, which decodes and sorts the
 * failures, and then refine its answer for strings of other key kinds. The file parsers run each
 * key line through these same functions, gather the keys in a list of their own and hand them over
 * only if every such line passes.
 */
#include "cipher/age_keys.hpp"

#include <cstdio>
#include <ctime>

#include "cipher/age_bech32.hpp"
#include "cipher/age_primitives.hpp"
#include "common/secure_clear.hpp"

namespace krf::age {

namespace {

constexpr std::string_view kRecipientHrp = "age";
constexpr std::string_view kIdentityHrp = "AGE-SECRET-KEY-";

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Key strings of age's other kinds, told apart by their beginning so that
// the message can say what they are: for recipients age1pq1..., age1tag1...,
// plugin recipients age1<name>1..., and the SSH public keys age also takes.
bool other_age_identity(std::string_view s) {
  return starts_with(s, "AGE-SECRET-KEY-PQ-1") || starts_with(s, "AGE-PLUGIN-");
}

// Decodes a key string of human-readable part hrp (exact case) into 32 bytes.
KeyStringStatus parse_key(std::string_view text, std::string_view hrp, uint8_t out[kX25519KeySize]) {
  std::string got;
  // The spare byte leaves room for a 33-byte payload, which then fails the test on n below.
  uint8_t data[kX25519KeySize + 1];
  size_t n = 0;
  const Bech32Status st = bech32_decode(text, got, data, sizeof data, n);
  KeyStringStatus result = KeyStringStatus::ok;
  if (st == Bech32Status::too_long)
    result = got == hrp ? KeyStringStatus::bad_length : KeyStringStatus::malformed;
  else if (st != Bech32Status::ok)
    result = KeyStringStatus::malformed;
  else if (got != hrp)
    result = KeyStringStatus::wrong_kind;
  else if (n != kX25519KeySize)
    result = KeyStringStatus::bad_length;
  // out is written only on ok, while data is wiped on every path because it may hold secret bytes.
  if (result == KeyStringStatus::ok)
    for (size_t i = 0; i < kX25519KeySize; ++i) out[i] = data[i];
  secure_clear(data, sizeof data);
  return result;
}

// Splits text into lines (LF, a CR before it dropped) and calls take on
// every line that is not empty and not a comment; stops at the first false.
template <typename F>
KeyFileResult each_key_line(std::string_view text, F take) {
  size_t number = 0, count = 0, pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    // A last line without a line feed still counts: pos then becomes text.size() + 1 and ends the
    // loop. After a closing line feed pos equals text.size(), so no extra empty line is seen.
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const KeyStringStatus st = take(line);
    if (st == KeyStringStatus::unsupported) return {KeyFileStatus::unsupported_line, number};
    if (st != KeyStringStatus::ok) return {KeyFileStatus::bad_line, number};
    ++count;
  }
  return {count ? KeyFileStatus::ok : KeyFileStatus::no_keys, 0};
}

}  // namespace

// This runs for every copy as well, so identities held in locals and in lists are wiped as each
// one is destroyed.
X25519Identity::~X25519Identity() { secure_clear(secret, sizeof secret); }

bool generate_identity(X25519Identity& out) { return random_bytes(out.secret, sizeof out.secret); }

bool recipient_of(const X25519Identity& identity, X25519Recipient& out) {
  return x25519_base(identity.secret, out.share);
}

KeyStringStatus parse_recipient(std::string_view text, X25519Recipient& out) {
  const KeyStringStatus st = parse_key(text, kRecipientHrp, out.share);
  // Bech32 splits at the last '1', so "age1tag1..." has the prefix "age1tag" rather than "age" and
  // comes back as wrong_kind, although it begins like a plain recipient.
  if (st == KeyStringStatus::wrong_kind && starts_with(text, "age1")) return KeyStringStatus::unsupported;
  // An SSH public key is not Bech32 at all, so it arrives as malformed, not as wrong_kind.
  if (st == KeyStringStatus::malformed && starts_with(text, "ssh-")) return KeyStringStatus::unsupported;
  return st;
}

KeyStringStatus parse_identity(std::string_view text, X25519Identity& out) {
  const KeyStringStatus st = parse_key(text, kIdentityHrp, out.secret);
  if (st == KeyStringStatus::wrong_kind && other_age_identity(text)) return KeyStringStatus::unsupported;
  return st;
}

std::string format_recipient(const X25519Recipient& r) {
  return bech32_encode(kRecipientHrp, r.share, sizeof r.share);
}

std::string format_identity(const X25519Identity& id) {
  // The prefix is given in lower case because Bech32 computes its checksum over the lower-case
  // form. The string itself has to come out in upper case, or parse_identity would not match it
  // against kIdentityHrp.
  return bech32_encode("age-secret-key-", id.secret, sizeof id.secret, true);
}

namespace {

// Every key line of a key file parsed by `parse` into a list of type Found
// (secret pages for identities); out gains them only when the whole file
// reads.
template <typename Found, typename List, typename Parse>
KeyFileResult parse_key_file(std::string_view text, List& out, Parse parse) {
  // For identities this is an IdentityList even when out is a plain vector, so keys from a file
  // that fails on a later line never reach out's memory.
  Found found;
  const KeyFileResult r = each_key_line(text, [&](std::string_view line) {
    typename Found::value_type key;
    const KeyStringStatus st = parse(line, key);
    if (st == KeyStringStatus::ok) found.push_back(key);
    return st;
  });
  // Keys already in out stay in front, and duplicates are kept.
  if (r.status == KeyFileStatus::ok) out.insert(out.end(), found.begin(), found.end());
  return r;
}

KeyStringStatus identity_line(std::string_view line, X25519Identity& id) { return parse_identity(line, id); }

}  // namespace

KeyFileResult parse_identity_file(std::string_view text, std::vector<X25519Identity>& out) {
  return parse_key_file<IdentityList>(text, out, identity_line);
}
KeyFileResult parse_identity_file(std::string_view text, IdentityList& out) {
  return parse_key_file<IdentityList>(text, out, identity_line);
}

KeyFileResult parse_recipient_file(std::string_view text, std::vector<X25519Recipient>& out) {
  return parse_key_file<std::vector<X25519Recipient>>(
      text, out, [](std::string_view line, X25519Recipient& r) { return parse_recipient(line, r); });
}

std::string rfc3339_time(int64_t unix_seconds, int32_t utc_offset_seconds) {
  // Shifting the time first lets gmtime_r produce local fields without using the process's time
  // zone: 1714557600 with offset 7200 gives 2024-05-01T12:00:00+02:00.
  const time_t local = time_t(unix_seconds + utc_offset_seconds);
  std::tm tm{};
  gmtime_r(&local, &tm);
  char buf[40];
  int len = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string s(buf, size_t(len));
  if (utc_offset_seconds == 0) return s + "Z";
  // The sign is printed separately, so the division works on the magnitude: -12600 becomes 12600,
  // then 3 hours and 210 % 60 = 30 minutes, "-03:30".
  const int32_t off = utc_offset_seconds < 0 ? -utc_offset_seconds : utc_offset_seconds;
  len = std::snprintf(buf, sizeof buf, "%c%02d:%02d", utc_offset_seconds < 0 ? '-' : '+', int(off / 3600),
                      int(off / 60 % 60));
  return s + std::string(buf, size_t(len));
}

std::string keygen_file_text(const X25519Identity& id, int64_t unix_seconds, int32_t utc_offset_seconds) {
  X25519Recipient r;
  if (!recipient_of(id, r)) return {};
  const std::string created = "# created: " + rfc3339_time(unix_seconds, utc_offset_seconds) + "\n";
  const std::string pub = "# public key: " + format_recipient(r) + "\n";
  std::string secret = format_identity(id);
  std::string text;
  // Reserving the full length, with one byte for the last line feed, keeps the appends from
  // reallocating and leaving a copy of the secret in freed memory.
  text.reserve(created.size() + pub.size() + secret.size() + 1);
  text.append(created).append(pub).append(secret).push_back('\n');
  secure_clear(secret.data(), secret.size());
  return text;
}

}  // namespace krf::age
