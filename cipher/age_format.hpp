// The age v1 file format (age-encryption.org/v1): its sizes and the secrets
// every part of it handles.  The format's room in cipher/ is
//   age_base64   the header's canonical unpadded base64 and the armor's padded one
//   age_bech32   Bech32 strings (the key strings)
//   age_header   the textual header: parsing, writing, its MAC
//   age_keys     X25519 identities and recipients, their strings and files
//   age_wrap     the scrypt and X25519 stanzas: wrapping and unwrapping the file key
//   age_payload  the STREAM payload, chunk by chunk
//   age_armor    the ASCII armor
// All of it is pure (no files, no screen); the cryptography is OpenSSL's
// libcrypto.  Every secret below wipes itself when it goes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace krf::age {

constexpr size_t kFileKeySize = 16;
constexpr size_t kHeaderMacSize = 32;
constexpr size_t kPayloadNonceSize = 16;
constexpr size_t kPayloadKeySize = 32;
constexpr size_t kPlainChunkSize = 65536;                        // plaintext bytes in a full chunk
constexpr size_t kTagSize = 16;                                  // Poly1305 tag after each chunk
constexpr size_t kSealedChunkSize = kPlainChunkSize + kTagSize;  // 65552
constexpr unsigned kScryptWriteWorkFactor = 18;  // log2 N of the files this program writes
constexpr unsigned kScryptMaxWorkFactor = 22;    // the highest log2 N read (N = 2^22 takes 4 GiB)

// The 16-byte key of one file.
struct FileKey {
  uint8_t bytes[kFileKeySize] = {};
  FileKey() = default;
  FileKey(const FileKey&) = default;
  FileKey& operator=(const FileKey&) = default;
  ~FileKey();
  void clear();
};

// A fresh file key from the system's random source; false if it gave none.
bool new_file_key(FileKey& out);

// Bytes of a secret (a passphrase), held in one allocation of their exact
// size and wiped before it is released.
class SecretBytes {
 public:
  SecretBytes() = default;
  SecretBytes(const void* data, size_t n);
  explicit SecretBytes(std::string_view text) : SecretBytes(text.data(), text.size()) {}
  SecretBytes(const SecretBytes& o) : SecretBytes(o.data(), o.size()) {}
  SecretBytes(SecretBytes&& o) noexcept : b_(std::move(o.b_)) {}
  SecretBytes& operator=(const SecretBytes& o);
  SecretBytes& operator=(SecretBytes&& o) noexcept;
  ~SecretBytes();

  const uint8_t* data() const { return b_.data(); }
  size_t size() const { return b_.size(); }
  bool empty() const { return b_.empty(); }

 private:
  void wipe();
  std::vector<uint8_t> b_;
};

}  // namespace krf::age
