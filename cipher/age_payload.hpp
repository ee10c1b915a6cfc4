// The age v1 payload: a 16-byte nonce, then the plaintext in chunks of
// 64 KiB, each sealed with ChaCha20-Poly1305 under
//   payload key = HKDF-SHA-256(file key, salt = nonce, info = "payload")
// and the 12-byte nonce  chunk index (11 bytes, big-endian) || last flag
// (0x01 on the final chunk, 0x00 before it).  Every chunk but the final one
// is full; the final chunk is empty only when the whole plaintext is.
//
// Sealed chunk i starts at offset i * 65552 of the chunk stream (the bytes
// after the nonce) and its plaintext at i * 65536, so chunks can be sealed
// and opened on several threads at once: one ChunkCipher per thread.  The
// rules that make a stream whole (a final chunk, nothing after it) are
// open_stream_chunk's, used in the same way by a file run at fixed offsets
// and by PayloadReader on a stream.
#pragma once
#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "cipher/age_format.hpp"

namespace krf::age {

// The payload key of one file: wipes itself.
struct PayloadKey {
  uint8_t bytes[kPayloadKeySize] = {};
  PayloadKey() = default;
  PayloadKey(const PayloadKey&) = default;
  PayloadKey& operator=(const PayloadKey&) = default;
  ~PayloadKey();
};

// A fresh nonce from the system's random source.
bool new_payload_nonce(uint8_t nonce[kPayloadNonceSize]);
bool derive_payload_key(const FileKey& file_key, const uint8_t nonce[kPayloadNonceSize], PayloadKey& out);

// One ChaCha20-Poly1305 context, made once and used for any number of
// chunks (no allocation per chunk).  Not for two threads at once: one per
// thread.  Its key state is wiped when it goes.
class ChunkCipher {
 public:
  ChunkCipher();
  ~ChunkCipher();
  ChunkCipher(const ChunkCipher&) = delete;
  ChunkCipher& operator=(const ChunkCipher&) = delete;
  bool ready() const { return ready_; }

  // Seals plaintext chunk `index` (n <= 65536 bytes) into out[0..n+16).
  // out may equal in.
  bool seal(const PayloadKey& key, uint64_t index, bool last, const uint8_t* in, size_t n, uint8_t* out);
  // Opens sealed chunk `index` (16 <= n <= 65552 bytes, tag included) into
  // out[0..n-16).  true only when the tag verified; on false out is wiped.
  // OpenSSL writes plaintext before it checks the tag, so out must be a
  // buffer nobody reads until true comes back.  out may equal in.
  bool open(const PayloadKey& key, uint64_t index, bool last, const uint8_t* in, size_t n, uint8_t* out);

 private:
  EVP_CIPHER_CTX* ctx_;
  bool ready_;
};

// The same on a context of the calling thread's own.
bool seal_chunk(const PayloadKey& key, uint64_t index, bool last, const uint8_t* in, size_t n, uint8_t* out);
bool open_chunk(const PayloadKey& key, uint64_t index, bool last, const uint8_t* in, size_t n, uint8_t* out);

// ---- the shape of a payload ----------------------------------------------

// Chunks of a plaintext of `length` bytes (an empty one still has one).
constexpr uint64_t plain_chunk_count(uint64_t length) {
  return length == 0 ? 1 : (length + kPlainChunkSize - 1) / kPlainChunkSize;
}
// Bytes of the chunk stream for `length` plaintext bytes (the nonce not
// counted), and of the whole payload.
constexpr uint64_t sealed_stream_size(uint64_t length) { return length + kTagSize * plain_chunk_count(length); }
constexpr uint64_t payload_size(uint64_t length) { return kPayloadNonceSize + sealed_stream_size(length); }

// How a chunk stream of `stream_length` bytes (after the nonce) is cut:
// chunks 0 .. chunks-2 are full (65552 bytes), chunk chunks-1 has
// last_length bytes (which open_stream_chunk judges: it may be too short to
// be a chunk at all).  An empty stream has one chunk of 0 bytes.
struct StreamLayout {
  uint64_t chunks = 1;
  size_t last_length = 0;
};
StreamLayout stream_layout(uint64_t stream_length);

enum class PayloadFault : uint8_t {
  none,
  truncated,      // the stream ended without a final chunk (or had no chunk at all)
  short_chunk,    // a chunk too short to hold its tag, or an empty final chunk after others
  bad_chunk,      // a chunk did not authenticate
  trailing_data,  // bytes follow the final chunk
};

// Where a payload failed: the chunk (0-based) and its offset in the chunk
// stream (add the header and the 16-byte nonce for the file offset).
struct PayloadError {
  PayloadFault fault = PayloadFault::none;
  uint64_t chunk = 0;
  uint64_t offset = 0;
};

// What opening one chunk of a stream gave.
struct ChunkResult {
  bool released = false;  // out holds `plain` bytes of authenticated plaintext, to release in order
  size_t plain = 0;
  PayloadError error;     // when not none: the stream fails here, after this chunk's release
  bool final = false;     // the chunk was the stream's final one and the stream is whole
};

// Opens chunk `index` of a stream, in[0..n) (n <= 65552), where at_end says
// that nothing follows it.  A full chunk is tried with the flag its place
// calls for and then with the other: a final chunk followed by more bytes
// is released, then fails with trailing_data; a non-final chunk at the end
// is released, then fails with truncated.  A shorter chunk must be the
// final one.  out (room for 65536 bytes) is as ChunkCipher::open leaves it.
ChunkResult open_stream_chunk(ChunkCipher& cipher, const PayloadKey& key, uint64_t index, bool at_end,
                              const uint8_t* in, size_t n, uint8_t* out);

// ---- streams -------------------------------------------------------------

// Receives bytes in order; false stops the stream (the caller's own failure).
using ByteSink = std::function<bool(const uint8_t* data, size_t n)>;

// Opens a chunk stream fed in pieces of any size, releasing each chunk's
// plaintext to the sink once it is authenticated and its place known.  One
// chunk is held back until the next byte (or the end) arrives, as a full
// chunk may be the final one.
class PayloadReader {
 public:
  explicit PayloadReader(const PayloadKey& key);
  ~PayloadReader();
  PayloadReader(const PayloadReader&) = delete;
  PayloadReader& operator=(const PayloadReader&) = delete;

  // Takes the next bytes of the chunk stream.  false once the stream has
  // failed (error() says where) or the sink refused.
  bool write(const uint8_t* data, size_t n, const ByteSink& sink);
  // At the end of the stream: true only when the final chunk was opened
  // and nothing followed it.
  bool finish(const ByteSink& sink);

  const PayloadError& error() const { return error_; }
  bool sink_refused() const { return sink_refused_; }
  uint64_t released_bytes() const { return released_; }

 private:
  bool open_held(bool at_end, const ByteSink& sink);

  PayloadKey key_;
  ChunkCipher cipher_;
  std::vector<uint8_t> held_;   // the chunk being gathered (up to 65552 bytes)
  std::vector<uint8_t> plain_;  // 65536 bytes: the plaintext of one chunk
  size_t held_n_ = 0;
  uint64_t index_ = 0;
  uint64_t released_ = 0;
  PayloadError error_;
  bool done_ = false;  // the final chunk has been opened
  bool failed_ = false;
  bool sink_refused_ = false;
};

// Seals plaintext fed in pieces of any size into the chunk stream, handing
// each sealed chunk to the sink.  A full chunk is held back until more
// plaintext (or the end) shows whether it is the final one.
class PayloadWriter {
 public:
  explicit PayloadWriter(const PayloadKey& key);
  ~PayloadWriter();
  PayloadWriter(const PayloadWriter&) = delete;
  PayloadWriter& operator=(const PayloadWriter&) = delete;

  bool write(const uint8_t* data, size_t n, const ByteSink& sink);
  // Seals the final chunk (empty only when nothing was written).
  bool finish(const ByteSink& sink);

 private:
  bool seal_held(bool last, const ByteSink& sink);

  PayloadKey key_;
  ChunkCipher cipher_;
  std::vector<uint8_t> held_;    // plaintext of the chunk being gathered
  std::vector<uint8_t> sealed_;  // 65552 bytes
  size_t held_n_ = 0;
  uint64_t index_ = 0;
  bool failed_ = false;
};

}  // namespace krf::age
