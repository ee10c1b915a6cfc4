// The file key wrapped for recipients and unwrapped by identities: the
// scrypt (passphrase) and X25519 stanzas of the age v1 format.
//
//   -> scrypt <salt, 16 bytes> <log2 N>
//   <ChaCha20-Poly1305 of the file key under scrypt(passphrase,
//    "age-encryption.org/v1/scrypt" || salt, N, r 8, p 1), zero nonce>
//
//   -> X25519 <ephemeral share, 32 bytes>
//   <ChaCha20-Poly1305 of the file key under HKDF-SHA-256(X25519(ephemeral,
//    recipient), share || recipient, "age-encryption.org/v1/X25519"), zero nonce>
//
// An scrypt stanza must be the only stanza of its header.  Stanzas of other
// types are skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cipher/age_format.hpp"
#include "cipher/age_header.hpp"
#include "cipher/age_keys.hpp"

namespace krf::age {

// What a reader holds to open files with.
struct Identities {
  IdentityList x25519;
  std::vector<SecretBytes> passphrases;
  unsigned max_work_factor = kScryptMaxWorkFactor;  // the highest scrypt log2 N tried
};

enum class UnwrapResult : uint8_t {
  ok,
  no_match,              // no identity opens a stanza (a wrong passphrase, another recipient)
  work_factor_too_high,  // the scrypt stanza asks for more than max_work_factor (nothing derived)
  malformed,             // the header breaks the format: an scrypt stanza not alone, an X25519
                         // or scrypt stanza of the wrong shape, an X25519 share giving an
                         // all-zero secret
  hmac_failure,          // a stanza gave a file key, but the header's MAC does not match it
};

// The file key of a parsed header, tried with every identity, and the
// header's MAC checked with it.  The shapes of the X25519 and scrypt stanzas
// are checked before any key is derived.  On anything but ok, out is wiped.
UnwrapResult unwrap_file_key(const Header& header, const Identities& ids, FileKey& out);

// What a header says about its recipients, for a report.  Looks at the
// stanzas only: nothing is derived or opened.
struct HeaderSummary {
  size_t x25519 = 0;              // X25519 stanzas
  size_t scrypt = 0;              // scrypt stanzas
  unsigned scrypt_work_factor = 0;  // log2 N of the first well-formed scrypt stanza, 0 if none
  std::vector<std::string> other_types;  // the types of the other stanzas, in order
  bool well_formed = true;        // the X25519 and scrypt stanzas have their shapes, and
                                  // an scrypt stanza is alone
};
HeaderSummary describe_header(const Header& header);

// One stanza for the file key.  wrap_x25519 fails for a recipient that
// gives an all-zero secret; wrap_scrypt takes work factors 1 to 22.
bool wrap_x25519(const FileKey& file_key, const X25519Recipient& recipient, Stanza& out);
bool wrap_scrypt(const FileKey& file_key, const SecretBytes& passphrase, unsigned work_factor, Stanza& out);

// Whole headers (text with its MAC) for a passphrase or for one or more
// recipients.  false (out empty) when a stanza could not be made.
bool passphrase_header(const FileKey& file_key, const SecretBytes& passphrase, std::string& out,
                       unsigned work_factor = kScryptWriteWorkFactor);
bool recipients_header(const FileKey& file_key, const std::vector<X25519Recipient>& recipients, std::string& out);

}  // namespace krf::age
