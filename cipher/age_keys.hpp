// X25519 identities and recipients of the age format, their strings and the
// text of the files that hold them.
//
//   identity   32 random bytes, "AGE-SECRET-KEY-1..." (Bech32, upper case)
//   recipient  X25519(identity, base point), "age1..." (Bech32, lower case)
//
// An identity file is what age-keygen writes:
//   # created: 2024-05-01T12:00:00+02:00
//   # public key: age1...
//   AGE-SECRET-KEY-1...
// Lines end with LF (a CR before it is dropped); empty lines and lines that
// start with '#' are skipped; every other line must be a key.  A recipients
// file is the same with one recipient a line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret_memory.hpp"

namespace krf::age {

constexpr size_t kX25519KeySize = 32;

struct X25519Identity {
  uint8_t secret[kX25519KeySize] = {};
  X25519Identity() = default;
  X25519Identity(const X25519Identity&) = default;
  X25519Identity& operator=(const X25519Identity&) = default;
  ~X25519Identity();
};

// Identities held in secret pages.
using IdentityList = std::vector<X25519Identity, SecretAllocator<X25519Identity>>;

struct X25519Recipient {
  uint8_t share[kX25519KeySize] = {};
  bool operator==(const X25519Recipient&) const = default;
};

// A new identity from the system's random source; false if it gave none.
bool generate_identity(X25519Identity& out);
// The recipient of an identity.
bool recipient_of(const X25519Identity& identity, X25519Recipient& out);

enum class KeyStringStatus : uint8_t {
  ok,
  malformed,    // not a Bech32 string (bad character, mixed case, checksum, padding)
  wrong_kind,   // a Bech32 string of another kind (its human-readable part)
  unsupported,  // a kind of age key this program does not take (post-quantum, plugin, tagged)
  bad_length,   // the right kind, but not 32 bytes
};

// "age1..." in lower case.
KeyStringStatus parse_recipient(std::string_view text, X25519Recipient& out);
// "AGE-SECRET-KEY-1..." in upper case.
KeyStringStatus parse_identity(std::string_view text, X25519Identity& out);

std::string format_recipient(const X25519Recipient& r);
// The identity's string: a secret, the caller's to wipe.
std::string format_identity(const X25519Identity& id);

enum class KeyFileStatus : uint8_t {
  ok,
  bad_line,          // line `line` is not a key of the file's kind
  unsupported_line,  // line `line` is an age key of a kind this program does not take
  no_keys,           // only comments and empty lines
};

struct KeyFileResult {
  KeyFileStatus status = KeyFileStatus::ok;
  size_t line = 0;  // 1-based, for bad_line and unsupported_line
};

// Appends the file's keys to out (nothing on failure).  text is a secret for
// identities: wiping it stays with the caller.
KeyFileResult parse_identity_file(std::string_view text, std::vector<X25519Identity>& out);
KeyFileResult parse_identity_file(std::string_view text, IdentityList& out);
KeyFileResult parse_recipient_file(std::string_view text, std::vector<X25519Recipient>& out);

// RFC 3339 time as age-keygen writes it: "2024-05-01T12:00:00+02:00", or
// "...Z" at offset 0.  unix_seconds is UTC; utc_offset_seconds is the local
// offset east of UTC.
std::string rfc3339_time(int64_t unix_seconds, int32_t utc_offset_seconds);

// The identity file of a new identity, as age-keygen writes it (three lines,
// see above).  A secret, the caller's to wipe.
std::string keygen_file_text(const X25519Identity& id, int64_t unix_seconds, int32_t utc_offset_seconds);

}  // namespace krf::age
