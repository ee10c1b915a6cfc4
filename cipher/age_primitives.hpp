// The primitives of the age format, each a thin call into OpenSSL's
// libcrypto: nothing here computes a primitive itself.  Used inside the
// format's room only.  Every function returns false when OpenSSL refused
// or failed; no output is then to be used.
#pragma once
#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace krf::age {

constexpr size_t kX25519Size = 32;
constexpr size_t kAeadKeySize = 32;
constexpr size_t kAeadNonceSize = 12;

bool random_bytes(uint8_t* out, size_t n);

// HKDF-SHA-256 (extract with salt, expand with info) to 32 bytes.  An empty
// salt is the RFC's default, a string of zeros.
bool hkdf_sha256(const uint8_t* ikm, size_t ikm_len, const uint8_t* salt, size_t salt_len, std::string_view info,
                 uint8_t out[32]);

bool hmac_sha256(const uint8_t* key, size_t key_len, const uint8_t* data, size_t n, uint8_t out[32]);

// scrypt with N = 2^log2n, r = 8, p = 1, 32 bytes out; the memory limit is
// raised just enough for N (4 GiB at log2n 22).  The caller bounds log2n.
bool scrypt_32(const uint8_t* pass, size_t pass_len, const uint8_t* salt, size_t salt_len, unsigned log2n,
               uint8_t out[32]);

// X25519(secret, point).  False also when the result is all zero (a
// low-order point): OpenSSL refuses those, and so is it checked here.
bool x25519(const uint8_t secret[kX25519Size], const uint8_t point[kX25519Size], uint8_t out[kX25519Size]);
// X25519(secret, base point): the public share of a secret.
bool x25519_base(const uint8_t secret[kX25519Size], uint8_t out[kX25519Size]);

// ChaCha20-Poly1305 (RFC 7539), fetched once for the process.
const EVP_CIPHER* chacha20_poly1305();

// Seals in[0..n) to out[0..n+16) (ciphertext, then tag) on ctx, which must
// have been set up with chacha20_poly1305() once (aead_prepare); key and
// nonce are set on each call without reallocating the context.  out may
// equal in.
bool aead_prepare(EVP_CIPHER_CTX* ctx);
bool aead_seal(EVP_CIPHER_CTX* ctx, const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
               const uint8_t* in, size_t n, uint8_t* out);
// Opens in[0..n) (ciphertext and its 16-byte tag, n >= 16) into
// out[0..n-16).  OpenSSL writes the plaintext before it checks the tag: on
// false, out has been wiped, and out must be a buffer nobody else sees
// until true comes back.  out may equal in.
bool aead_open(EVP_CIPHER_CTX* ctx, const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
               const uint8_t* in, size_t n, uint8_t* out);

// The same with a context of their own and the all-zero nonce: the stanza
// bodies.
bool aead_seal_once(const uint8_t key[kAeadKeySize], const uint8_t* in, size_t n, uint8_t* out);
bool aead_open_once(const uint8_t key[kAeadKeySize], const uint8_t* in, size_t n, uint8_t* out);

}  // namespace krf::age
