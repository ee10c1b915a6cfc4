/*
 * Turns a file key into header stanzas and gets it back from them. Writing and reading share the
 * derivation helpers, so both sides reach the same wrap key, which then seals or opens the stanza
 * body. Reading first runs describe_header, whose shape checks the later steps rely on, then tries
 * the identities held, and last checks the header's MAC with the file key it found.
 */
#include "cipher/age_wrap.hpp"

#include <cstring>

#include "cipher/age_base64.hpp"
#include "cipher/age_primitives.hpp"
#include "common/secure_clear.hpp"

namespace krf::age {

namespace {

constexpr char kScryptType[] = "scrypt";
constexpr char kX25519Type[] = "X25519";
constexpr char kScryptLabel[] = "age-encryption.org/v1/scrypt";
constexpr char kX25519Label[] = "age-encryption.org/v1/X25519";
constexpr size_t kScryptSaltSize = 16;
constexpr size_t kWrappedSize = kFileKeySize + 16;  // the file key and its tag
// Without the terminating NUL, which is not part of the salt: 28 bytes of label, so 44 with the
// random salt.
constexpr size_t kLabelSize = sizeof kScryptLabel - 1;

struct ScryptStanza {
  uint8_t salt[kScryptSaltSize];
  unsigned work_factor;
};

struct X25519Stanza {
  uint8_t share[kX25519Size];
};

// "1" to "99...": decimal, no sign, no leading zero; values above 64 are
// refused as malformed too (no scrypt takes them).
bool parse_work_factor(const std::string& s, unsigned& out) {
  // Two characters at most keep v under 100. "18" goes 0, 1, 18 and passes; "08" fails on its
  // first digit and "65" on the limit below.
  if (s.empty() || s.size() > 2 || s[0] < '1' || s[0] > '9') return false;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + unsigned(c - '0');
  }
  if (v > 64) return false;
  out = v;
  return true;
}

// The arguments are type, salt and work factor; out counts only on true. The body size test also
// bounds what open_body writes: kWrappedSize less the 16-byte tag is exactly kFileKeySize.
bool scrypt_shape(const Stanza& s, ScryptStanza& out) {
  return s.args.size() == 3 && b64_decode_exact(s.args[1], out.salt, sizeof out.salt) &&
         parse_work_factor(s.args[2], out.work_factor) && s.body.size() == kWrappedSize;
}

bool x25519_shape(const Stanza& s, X25519Stanza& out) {
  return s.args.size() == 2 && b64_decode_exact(s.args[1], out.share, sizeof out.share) &&
         s.body.size() == kWrappedSize;
}

bool scrypt_wrap_key(const SecretBytes& pass, const uint8_t salt[kScryptSaltSize], unsigned wf, uint8_t key[32]) {
  uint8_t full_salt[kLabelSize + kScryptSaltSize];
  std::memcpy(full_salt, kScryptLabel, kLabelSize);
  std::memcpy(full_salt + kLabelSize, salt, kScryptSaltSize);
  return scrypt_32(pass.data(), pass.size(), full_salt, sizeof full_salt, wf, key);
}

// The X25519 wrap key from a shared secret; false (and nothing in key) when
// the shared secret could not be had or is all zero.
bool x25519_wrap_key(const uint8_t secret[kX25519Size], const uint8_t peer[kX25519Size],
                     const uint8_t share[kX25519Size], const uint8_t recipient[kX25519Size], uint8_t key[32]) {
  // A writer passes the ephemeral secret with the recipient as peer; a reader passes its own
  // secret with the stanza's share as peer. Both give the same shared secret, and the salt order,
  // share then recipient, must match on both sides too.
  uint8_t shared[kX25519Size];
  bool ok = x25519(secret, peer, shared);
  uint8_t salt[2 * kX25519Size];
  std::memcpy(salt, share, kX25519Size);
  std::memcpy(salt + kX25519Size, recipient, kX25519Size);
  ok = ok && hkdf_sha256(shared, sizeof shared, salt, sizeof salt, kX25519Label, key);
  // Runs on failure as well, since the secret may exist even when the HKDF step fails.
  secure_clear(shared, sizeof shared);
  return ok;
}

// Call only for a stanza whose shape was checked: the plaintext goes straight into out.bytes, with
// its length taken from the body.
bool open_body(const uint8_t key[32], const Stanza& s, FileKey& out) {
  return aead_open_once(key, s.body.data(), s.body.size(), out.bytes);
}

bool seal_body(const uint8_t key[32], const FileKey& file_key, Stanza& out) {
  out.body.assign(kWrappedSize, 0);
  return aead_seal_once(key, file_key.bytes, sizeof file_key.bytes, out.body.data());
}

}  // namespace

// Counts a stanza by its type even when its shape is wrong, and goes on to the end, so the report
// stays complete. A header with no stanzas comes out well formed, and unwrap_file_key then answers
// no_match.
HeaderSummary describe_header(const Header& header) {
  HeaderSummary sum;
  for (const Stanza& s : header.stanzas) {
    if (s.type() == kScryptType) {
      ++sum.scrypt;
      ScryptStanza sc;
      // Zero can mean "none seen yet" because parse_work_factor never yields 0; later stanzas do
      // not replace the first value.
      if (!scrypt_shape(s, sc))
        sum.well_formed = false;
      else if (!sum.scrypt_work_factor)
        sum.scrypt_work_factor = sc.work_factor;
    } else if (s.type() == kX25519Type) {
      ++sum.x25519;
      X25519Stanza x;
      if (!x25519_shape(s, x)) sum.well_formed = false;
    } else {
      sum.other_types.push_back(s.type());
    }
  }
  if (sum.scrypt && header.stanzas.size() != 1) sum.well_formed = false;
  return sum;
}

UnwrapResult unwrap_file_key(const Header& header, const Identities& ids, FileKey& out) {
  out.clear();
  const HeaderSummary sum = describe_header(header);
  if (!sum.well_formed) return UnwrapResult::malformed;

  bool found = false;
  if (sum.scrypt) {
    // The only stanza.
    ScryptStanza sc;
    // The result can be ignored: describe_header has already accepted this stanza, and the call is
    // repeated for its decoded fields.
    scrypt_shape(header.stanzas.front(), sc);
    if (ids.passphrases.empty()) return UnwrapResult::no_match;
    // Each step doubles scrypt's time and memory, so the header's number is judged before any
    // derivation. A caller can lower the limit through ids, but raising it past
    // kScryptMaxWorkFactor has no effect.
    if (sc.work_factor > ids.max_work_factor || sc.work_factor > kScryptMaxWorkFactor)
      return UnwrapResult::work_factor_too_high;
    for (const SecretBytes& pass : ids.passphrases) {
      uint8_t key[32];
      // A failed derivation counts like a wrong passphrase, and the next one is tried.
      found = scrypt_wrap_key(pass, sc.salt, sc.work_factor, key) && open_body(key, header.stanzas.front(), out);
      secure_clear(key, sizeof key);
      if (found) break;
    }
  } else {
    // A stanza does not say whom it is for, so each identity is tried on each X25519 stanza until
    // a tag verifies.
    for (const X25519Identity& id : ids.x25519) {
      X25519Recipient own;
      // The own share is needed as half of the HKDF salt; an identity that yields none is passed
      // over.
      if (!recipient_of(id, own)) continue;
      for (const Stanza& s : header.stanzas) {
        X25519Stanza x;
        if (s.type() != kX25519Type || !x25519_shape(s, x)) continue;
        uint8_t key[32];
        // The share serves twice, as peer point and as first half of the salt. Failure here ends
        // the whole search rather than moving on to the next stanza.
        if (!x25519_wrap_key(id.secret, x.share, x.share, own.share, key)) {
          out.clear();
          return UnwrapResult::malformed;  // a share that gives no secret
        }
        found = open_body(key, s, out);
        secure_clear(key, sizeof key);
        if (found) break;
      }
      if (found) break;
    }
  }
  if (!found) {
    out.clear();
    return UnwrapResult::no_match;
  }
  // Comes last because the MAC is checked with the file key itself. A stanza that opens is not
  // enough: a mismatch wipes the key just found.
  if (!header_mac_ok(header, out)) {
    out.clear();
    return UnwrapResult::hmac_failure;
  }
  return UnwrapResult::ok;
}

bool wrap_x25519(const FileKey& file_key, const X25519Recipient& recipient, Stanza& out) {
  // A new key pair for each stanza gives each its own wrap key, even for the same recipient.
  X25519Identity ephemeral;
  uint8_t share[kX25519Size], key[32];
  bool ok = generate_identity(ephemeral) && x25519_base(ephemeral.secret, share) &&
            x25519_wrap_key(ephemeral.secret, recipient.share, share, recipient.share, key);
  ok = ok && seal_body(key, file_key, out);
  secure_clear(key, sizeof key);
  if (!ok) return false;
  // Set only on success, but out.body may already have been overwritten on failure, so a caller
  // must drop the stanza on false.
  out.args = {kX25519Type, b64_encode(share, sizeof share)};
  return true;
}

bool wrap_scrypt(const FileKey& file_key, const SecretBytes& passphrase, unsigned work_factor, Stanza& out) {
  if (work_factor < 1 || work_factor > kScryptMaxWorkFactor) return false;
  uint8_t salt[kScryptSaltSize], key[32];
  bool ok = random_bytes(salt, sizeof salt) && scrypt_wrap_key(passphrase, salt, work_factor, key);
  ok = ok && seal_body(key, file_key, out);
  secure_clear(key, sizeof key);
  if (!ok) return false;
  // std::to_string writes no sign or leading zero, the form parse_work_factor accepts.
  out.args = {kScryptType, b64_encode(salt, sizeof salt), std::to_string(work_factor)};
  return true;
}

bool passphrase_header(const FileKey& file_key, const SecretBytes& passphrase, std::string& out,
                       unsigned work_factor) {
  out.clear();
  // One stanza exactly, since describe_header rejects an scrypt stanza that has company.
  std::vector<Stanza> stanzas(1);
  return wrap_scrypt(file_key, passphrase, work_factor, stanzas[0]) && write_header(stanzas, file_key, out);
}

bool recipients_header(const FileKey& file_key, const std::vector<X25519Recipient>& recipients, std::string& out) {
  out.clear();
  // Without a stanza no identity could recover the file key.
  if (recipients.empty()) return false;
  std::vector<Stanza> stanzas(recipients.size());
  // Each stanza wraps the same file key, so any one recipient can open the file. A single failure
  // abandons the header instead of leaving a recipient out.
  for (size_t i = 0; i < recipients.size(); ++i)
    if (!wrap_x25519(file_key, recipients[i], stanzas[i])) return false;
  return write_header(stanzas, file_key, out);
}

}  // namespace krf::age
