/*
 * Ties the age format to OpenSSL's libcrypto and defines how its key-holding types erase
 * themselves. Each key derivation, MAC and key agreement builds its OpenSSL objects for one call
 * and frees them on return. The AEAD calls work on a context the caller keeps: aead_prepare puts
 * the cipher in it once, after which aead_seal and aead_open set just key, nonce and direction and
 * may alternate freely. The _once variants run both steps on a context of their own under a fixed
 * nonce. The fetched cipher is shared by these calls for the life of the process.
 */
#include "cipher/age_primitives.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "cipher/age_format.hpp"
#include "common/secure_clear.hpp"

namespace krf::age {

namespace {

// Length of the Poly1305 tag, which aead_seal appends to the ciphertext and aead_open splits off.
constexpr size_t kTag = 16;

// Deleters for unique_ptr, so that an early return on failure still frees the OpenSSL object.
struct KdfFree {
  void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};
struct MacCtxFree {
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// A KDF context of the named algorithm (the algorithm itself is fetched
// once for the process).
std::unique_ptr<EVP_KDF_CTX, KdfFree> kdf_context(const char* name) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, name, nullptr);
  if (!kdf) return nullptr;
  std::unique_ptr<EVP_KDF_CTX, KdfFree> ctx(EVP_KDF_CTX_new(kdf));
  // The context keeps its own reference to the algorithm, so this one can go. A failed
  // EVP_KDF_CTX_new comes back as a null pointer, which the callers test.
  EVP_KDF_free(kdf);
  return ctx;
}

// ORs the bytes together with no early exit, so the number of steps does not depend on the
// secret's contents.
bool all_zero(const uint8_t* p, size_t n) {
  uint8_t acc = 0;
  for (size_t i = 0; i < n; ++i) acc |= p[i];
  return acc == 0;
}

}  // namespace

// RAND_bytes counts in int, so a larger n is refused before the cast could change its value.
bool random_bytes(uint8_t* out, size_t n) { return n <= size_t(INT_MAX) && RAND_bytes(out, int(n)) == 1; }

bool hkdf_sha256(const uint8_t* ikm, size_t ikm_len, const uint8_t* salt, size_t salt_len, std::string_view info,
                 uint8_t out[32]) {
  auto ctx = kdf_context("HKDF");
  if (!ctx) return false;
  char digest[] = "SHA256";
  // Room for four entries and the terminator. The entries hold pointers, so digest and the inputs
  // must live until EVP_KDF_derive returns.
  OSSL_PARAM params[5];
  OSSL_PARAM* p = params;
  *p++ = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  *p++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(ikm), ikm_len);
  *p++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size());
  // With salt_len 0 the entry is left out, the terminator moves up one place and OpenSSL applies
  // HKDF's default salt.
  if (salt_len) *p++ = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(salt), salt_len);
  *p = OSSL_PARAM_construct_end();
  return EVP_KDF_derive(ctx.get(), out, 32, params) == 1;
}

bool hmac_sha256(const uint8_t* key, size_t key_len, const uint8_t* data, size_t n, uint8_t out[32]) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (!mac) return false;
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac));
  EVP_MAC_free(mac);
  if (!ctx) return false;
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  // Receives the size written, while the 32 passed to EVP_MAC_final is the room in out.
  size_t len = 0;
  return EVP_MAC_init(ctx.get(), key, key_len, params) == 1 && EVP_MAC_update(ctx.get(), data, n) == 1 &&
         EVP_MAC_final(ctx.get(), out, &len, 32) == 1 && len == 32;
}

bool scrypt_32(const uint8_t* pass, size_t pass_len, const uint8_t* salt, size_t salt_len, unsigned log2n,
               uint8_t out[32]) {
  // Keeps the shift below defined: parse_work_factor in age_wrap.cpp lets values up to 64 through,
  // and shifting a 64-bit value by 64 is undefined. At 40 the memory sum is still near 2^50, so it
  // cannot overflow.
  if (log2n < 1 || log2n > 40) return false;
  auto ctx = kdf_context("SCRYPT");
  if (!ctx) return false;
  // For log2n 10, N is 1024 and maxmem becomes 1024 * 1026 + 1024 + 65536 = 1117184 bytes. OpenSSL
  // refuses the derivation if it would need more than maxmem.
  uint64_t n = uint64_t(1) << log2n;
  uint32_t r = 8, par = 1;
  // What OpenSSL's scrypt takes: 128 r (N + 2) for V, 128 r p for B, and room.
  uint64_t maxmem = 128 * uint64_t(r) * (n + 2) + 128 * uint64_t(r) * par + 65536;
  // OpenSSL takes an empty password only as a non-null pointer.
  static const uint8_t kNothing = 0;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<uint8_t*>(pass_len ? pass : &kNothing),
                                        pass_len),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(salt), salt_len),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &r),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &par),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_MAXMEM, &maxmem),
      OSSL_PARAM_construct_end()};
  return EVP_KDF_derive(ctx.get(), out, 32, params) == 1;
}

bool x25519(const uint8_t secret[kX25519Size], const uint8_t point[kX25519Size], uint8_t out[kX25519Size]) {
  std::unique_ptr<EVP_PKEY, PkeyFree> own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret, kX25519Size));
  std::unique_ptr<EVP_PKEY, PkeyFree> peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, point, kX25519Size));
  if (!own || !peer) return false;
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  size_t len = kX25519Size;
  // The last argument of set_peer_ex, 0, skips separate validation of the peer key; a point that
  // gives an all-zero secret is caught by the derivation or by the test at the end.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer_ex(ctx.get(), peer.get(), 0) != 1 ||
      EVP_PKEY_derive(ctx.get(), out, &len) != 1 || len != kX25519Size) {
    secure_clear(out, kX25519Size);
    return false;
  }
  return !all_zero(out, kX25519Size);
}

bool x25519_base(const uint8_t secret[kX25519Size], uint8_t out[kX25519Size]) {
  std::unique_ptr<EVP_PKEY, PkeyFree> own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret, kX25519Size));
  size_t len = kX25519Size;
  return own && EVP_PKEY_get_raw_public_key(own.get(), out, &len) == 1 && len == kX25519Size;
}

const EVP_CIPHER* chacha20_poly1305() {
  // A function-local static is initialized once even with several threads. A failed fetch is
  // remembered as null too, and aead_prepare then returns false from that point on.
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
  return cipher;
}

bool aead_prepare(EVP_CIPHER_CTX* ctx) {
  // Key and nonce stay unset here, and the direction 1 is provisional: each seal or open sets its
  // own.
  return ctx && chacha20_poly1305() && EVP_CipherInit_ex2(ctx, chacha20_poly1305(), nullptr, nullptr, 1, nullptr) == 1;
}

bool aead_seal(EVP_CIPHER_CTX* ctx, const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
               const uint8_t* in, size_t n, uint8_t* out) {
  int len = 0, fin = 0;
  // Keeps n plus the tag within int, the type OpenSSL takes lengths in.
  if (n > size_t(INT_MAX) - kTag) return false;
  // A null cipher keeps the context's own: no new allocation per call.
  if (EVP_CipherInit_ex2(ctx, nullptr, key, nonce, 1, nullptr) != 1) return false;
  // With n 0 the update is skipped, len stays 0 and out receives just the tag.
  if (n && EVP_EncryptUpdate(ctx, out, &len, in, int(n)) != 1) return false;
  // The tag is complete only after the final call, so it is fetched last.
  return EVP_EncryptFinal_ex(ctx, out + len, &fin) == 1 && size_t(len + fin) == n &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, int(kTag), out + n) == 1;
}

bool aead_open(EVP_CIPHER_CTX* ctx, const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
               const uint8_t* in, size_t n, uint8_t* out) {
  // Below 16 the subtraction would wrap around. For n 48, body is 32 and the tag starts at in +
  // 32.
  if (n < kTag || n > size_t(INT_MAX)) return false;
  const size_t body = n - kTag;
  uint8_t tag[kTag];
  for (size_t i = 0; i < kTag; ++i) tag[i] = in[body + i];  // in may be out: keep the tag aside
  int len = 0, fin = 0;
  // Direction 0 turns the context to decryption even if it last sealed. The tag must be set before
  // EVP_DecryptFinal_ex, which does the comparison.
  bool ok = EVP_CipherInit_ex2(ctx, nullptr, key, nonce, 0, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, int(kTag), tag) == 1 &&
            (body == 0 || EVP_DecryptUpdate(ctx, out, &len, in, int(body)) == 1);
  ok = ok && EVP_DecryptFinal_ex(ctx, out + len, &fin) == 1 && size_t(len + fin) == body;
  if (!ok) secure_clear(out, body);
  return ok;
}

bool aead_seal_once(const uint8_t key[kAeadKeySize], const uint8_t* in, size_t n, uint8_t* out) {
  // Since the nonce is fixed, a key may seal one message only. The wrap functions in age_wrap.cpp
  // keep to this by deriving each key from a new random salt or ephemeral share.
  static const uint8_t kZeroNonce[kAeadNonceSize] = {};
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  return aead_prepare(ctx.get()) && aead_seal(ctx.get(), key, kZeroNonce, in, n, out);
}

bool aead_open_once(const uint8_t key[kAeadKeySize], const uint8_t* in, size_t n, uint8_t* out) {
  static const uint8_t kZeroNonce[kAeadNonceSize] = {};
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!aead_prepare(ctx.get())) {
    // aead_open does not run on this path, so its promise to wipe out is kept here; the test stops
    // n - kTag from wrapping.
    if (n >= kTag) secure_clear(out, n - kTag);
    return false;
  }
  return aead_open(ctx.get(), key, kZeroNonce, in, n, out);
}

// ---- the secrets of age_format.hpp ---------------------------------------

FileKey::~FileKey() { clear(); }
// Relies on bytes being an array: for a pointer, sizeof would cover the pointer alone.
void FileKey::clear() { secure_clear(bytes, sizeof bytes); }

bool new_file_key(FileKey& out) { return random_bytes(out.bytes, sizeof out.bytes); }

SecretBytes::SecretBytes(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  b_.assign(p, p + n);
}

SecretBytes& SecretBytes::operator=(const SecretBytes& o) {
  if (this != &o) {
    // Wiped first because assign may free the old storage without clearing it. The self-assignment
    // test matters, as wiping would otherwise destroy the source.
    wipe();
    b_.assign(o.data(), o.data() + o.size());
  }
  return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& o) noexcept {
  if (this != &o) {
    wipe();
    b_ = std::move(o.b_);
    // A moved-from container has unspecified contents, so the source is emptied explicitly.
    o.b_.clear();
  }
  return *this;
}

SecretBytes::~SecretBytes() { wipe(); }

void SecretBytes::wipe() {
  // Must come before clear(), after which size() is 0 and nothing would be overwritten.
  secure_clear(b_.data(), b_.size());
  b_.clear();
  b_.shrink_to_fit();
}

}  // namespace krf::age
