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
//
// Reading a file:
//   1. looks_like_age / looks_armored on its first bytes; armored input goes
//      through an ArmorDecoder first, and its finish() must be true before
//      the output counts as whole.
//   2. parse_header on the bytes so far, reading more while it says
//      need_more (at the end of the input that is a truncated header).
//   3. describe_header: what to ask for (a passphrase only for an scrypt
//      stanza, and none when its work factor is over kScryptMaxWorkFactor).
//   4. unwrap_file_key with the identities: the file key, the MAC checked.
//   5. The 16-byte nonce right after the header (missing: the header is cut
//      short), then derive_payload_key.
//   6. The chunks: at their offsets (stream_layout, open_stream_chunk, one
//      ChunkCipher per thread) or through a PayloadReader; plaintext is
//      released in order, and the run is whole only when the final chunk
//      was opened and nothing followed it.
// Writing one: new_file_key; recipients_header or passphrase_header;
// new_payload_nonce and derive_payload_key; the chunks through a
// PayloadWriter, or sealed at their offsets (chunk i of plain_chunk_count
// is flagged last when it is the last one); an ArmorEncoder around all of
// it for armored output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/secret_memory.hpp"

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

// Bytes of a secret (a passphrase), held in secret pages of their own
// (common/secret_memory.hpp) and wiped before they are released.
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
  std::vector<uint8_t, SecretAllocator<uint8_t>> b_;
};

}  // namespace krf::age
