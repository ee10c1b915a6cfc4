/*
 * Encrypts and decrypts the payload as a sequence of chunks, each bound through its nonce to its
 * index and to whether it is the last. ChunkCipher handles single chunks, and open_stream_chunk
 * adds the rules on how a stream may end. PayloadReader and PayloadWriter gather input of any
 * piece size into a held chunk and process it once they know whether more follows. Both expect
 * write calls in stream order and then finish, which handles the last chunk; after a failure
 * failed_ blocks further work.
 */
#include "cipher/age_payload.hpp"

#include <openssl/evp.h>

#include <memory>

#include "cipher/age_primitives.hpp"
#include "common/secure_clear.hpp"

namespace krf::age {

namespace {

// The index goes big-endian into bytes 3 to 10: index 258 sets byte 9 to 1 and byte 10 to 2.
// Because the last flag is part of the nonce, a chunk sealed as final does not authenticate as a
// middle one.
void chunk_nonce(uint64_t index, bool last, uint8_t nonce[kAeadNonceSize]) {
  for (int i = 0; i < 3; ++i) nonce[i] = 0;  // the counter's top bytes: never reached
  for (int i = 0; i < 8; ++i) nonce[3 + i] = uint8_t(index >> (56 - 8 * i));
  nonce[11] = last ? 1 : 0;
}

PayloadError fault_at(PayloadFault f, uint64_t chunk) { return {f, chunk, chunk * kSealedChunkSize}; }

}  // namespace

PayloadKey::~PayloadKey() { secure_clear(bytes, sizeof bytes); }

bool new_payload_nonce(uint8_t nonce[kPayloadNonceSize]) { return random_bytes(nonce, kPayloadNonceSize); }

bool derive_payload_key(const FileKey& file_key, const uint8_t nonce[kPayloadNonceSize], PayloadKey& out) {
  return hkdf_sha256(file_key.bytes, sizeof file_key.bytes, nonce, kPayloadNonceSize, "payload", out.bytes);
}

// Members are initialised in declaration order, so ctx_ has to stay declared before ready_ for
// aead_prepare to get the new context.
ChunkCipher::ChunkCipher() : ctx_(EVP_CIPHER_CTX_new()), ready_(aead_prepare(ctx_)) {}

ChunkCipher::~ChunkCipher() { EVP_CIPHER_CTX_free(ctx_); }  // OpenSSL clears the key state it frees

bool ChunkCipher::seal(const PayloadKey& key, uint64_t index, bool last, const uint8_t* in, size_t n,
                       uint8_t* out) {
  if (!ready_ || n > kPlainChunkSize) return false;
  uint8_t nonce[kAeadNonceSize];
  chunk_nonce(index, last, nonce);
  return aead_seal(ctx_, key.bytes, nonce, in, n, out);
}

bool ChunkCipher::open(const PayloadKey& key, uint64_t index, bool last, const uint8_t* in, size_t n,
                       uint8_t* out) {
  // The lower bound must come first, as n - kTagSize would wrap below it. A size out of range
  // returns with out untouched.
  if (n < kTagSize || n > kSealedChunkSize) return false;
  if (!ready_) {
    // Wiped here because aead_open is not reached, and a caller expects no old bytes in out after
    // a failure.
    secure_clear(out, n - kTagSize);
    return false;
  }
  uint8_t nonce[kAeadNonceSize];
  chunk_nonce(index, last, nonce);
  return aead_open(ctx_, key.bytes, nonce, in, n, out);
}

namespace {
ChunkCipher& thread_cipher() {
  thread_local ChunkCipher cipher;
  return cipher;
}
}  // namespace

bool seal_chunk(const PayloadKey& key, uint64_t index, bool last, const uint8_t* in, size_t n, uint8_t* out) {
  return thread_cipher().seal(key, index, last, in, n, out);
}

bool open_chunk(const PayloadKey& key, uint64_t index, bool last, const uint8_t* in, size_t n, uint8_t* out) {
  return thread_cipher().open(key, index, last, in, n, out);
}

StreamLayout stream_layout(uint64_t stream_length) {
  StreamLayout l;
  // An empty stream keeps the defaults; the formulas would give 0 chunks and wrap at chunks - 1.
  if (stream_length == 0) return l;
  // Rounds up: 131124 bytes give 3 chunks with 20 bytes in the last. An exact 131104 gives 2, the
  // last one full.
  l.chunks = (stream_length + kSealedChunkSize - 1) / kSealedChunkSize;
  l.last_length = size_t(stream_length - (l.chunks - 1) * kSealedChunkSize);
  return l;
}

ChunkResult open_stream_chunk(ChunkCipher& cipher, const PayloadKey& key, uint64_t index, bool at_end,
                              const uint8_t* in, size_t n, uint8_t* out) {
  ChunkResult r;
  if (n == 0) {
    r.error = fault_at(PayloadFault::truncated, index);
    return r;
  }
  // A bare tag is an empty chunk, allowed only at index 0, where it stands for an empty plaintext.
  if (n < kTagSize || n > kSealedChunkSize || (n == kTagSize && index > 0)) {
    r.error = fault_at(PayloadFault::short_chunk, index);
    return r;
  }
  if (n < kSealedChunkSize) {
    // Only the final chunk is short, whatever follows it.
    if (!cipher.open(key, index, true, in, n, out)) {
      r.error = fault_at(PayloadFault::bad_chunk, index);
      return r;
    }
    r.released = true;
    r.plain = n - kTagSize;
    if (at_end)
      r.final = true;
    else
      r.error = fault_at(PayloadFault::trailing_data, index + 1);
    return r;
  }
  // A full chunk: final if nothing follows, but it is tried both ways.
  bool last = at_end;
  bool ok = cipher.open(key, index, last, in, n, out);
  if (!ok) {
    last = !last;
    // The second try reads in again after the first has failed and wiped out, so in and out must
    // be separate buffers here, although ChunkCipher::open lets them coincide.
    ok = cipher.open(key, index, last, in, n, out);
  }
  if (!ok) {
    r.error = fault_at(PayloadFault::bad_chunk, index);
    return r;
  }
  r.released = true;
  r.plain = kPlainChunkSize;
  // This chunk is good, so the error names index + 1, the place where the stream goes wrong.
  if (last && !at_end)
    r.error = fault_at(PayloadFault::trailing_data, index + 1);
  else if (!last && at_end)
    r.error = fault_at(PayloadFault::truncated, index + 1);
  else
    r.final = last;
  return r;
}

// ---- PayloadReader -------------------------------------------------------

PayloadReader::PayloadReader(const PayloadKey& key)
    : key_(key), held_(kSealedChunkSize), plain_(kPlainChunkSize) {}

// held_ contains only sealed bytes, so the plaintext buffer is the one to wipe; key_ wipes itself.
PayloadReader::~PayloadReader() { secure_clear(plain_.data(), plain_.size()); }

bool PayloadReader::open_held(bool at_end, const ByteSink& sink) {
  const ChunkResult r = open_stream_chunk(cipher_, key_, index_, at_end, held_.data(), held_n_, plain_.data());
  // Release comes before the error check, because a chunk can authenticate and still be followed
  // by a fault. If the sink refuses, error_ stays none and sink_refused_ tells the two failures
  // apart.
  if (r.released) {
    if (!sink(plain_.data(), r.plain)) {
      sink_refused_ = failed_ = true;
      return false;
    }
    released_ += r.plain;
  }
  held_n_ = 0;
  ++index_;
  if (r.error.fault != PayloadFault::none) {
    error_ = r.error;
    failed_ = true;
    return false;
  }
  done_ = r.final;
  return true;
}

bool PayloadReader::write(const uint8_t* data, size_t n, const ByteSink& sink) {
  if (failed_) return false;
  while (n) {
    // done_ is set only through finish: with at_end false, a final chunk comes back as
    // trailing_data. This branch therefore catches a write made after a successful finish.
    if (done_) {
      // Bytes after the final chunk.
      error_ = fault_at(PayloadFault::trailing_data, index_);
      failed_ = true;
      return false;
    }
    if (held_n_ == kSealedChunkSize) {
      // A full chunk with more bytes behind it.
      if (!open_held(false, sink)) return false;
      continue;
    }
    const size_t take = n < kSealedChunkSize - held_n_ ? n : kSealedChunkSize - held_n_;
    std::copy(data, data + take, held_.begin() + long(held_n_));
    held_n_ += take;
    data += take;
    n -= take;
  }
  return true;
}

bool PayloadReader::finish(const ByteSink& sink) {
  if (failed_) return false;
  if (done_) return true;
  // If nothing was ever written, held_n_ is 0 and this reports truncated at chunk 0.
  return open_held(true, sink) && done_;
}

// ---- PayloadWriter -------------------------------------------------------

PayloadWriter::PayloadWriter(const PayloadKey& key)
    : key_(key), held_(kPlainChunkSize), sealed_(kSealedChunkSize) {}

PayloadWriter::~PayloadWriter() { secure_clear(held_.data(), held_.size()); }

bool PayloadWriter::seal_held(bool last, const ByteSink& sink) {
  if (!cipher_.seal(key_, index_, last, held_.data(), held_n_, sealed_.data()) ||
      !sink(sealed_.data(), held_n_ + kTagSize)) {
    // index_ has not moved, so failed_ must block another attempt: sealing different plaintext
    // under the same key and nonce would break ChaCha20-Poly1305.
    failed_ = true;
    return false;
  }
  secure_clear(held_.data(), held_n_);
  held_n_ = 0;
  ++index_;
  return true;
}

bool PayloadWriter::write(const uint8_t* data, size_t n, const ByteSink& sink) {
  if (failed_) return false;
  while (n) {
    // Sealing waits for a further byte: 65536 bytes stay held for finish to seal as the final
    // chunk, while 65537 give a full chunk 0 and a final chunk of 1 byte.
    if (held_n_ == kPlainChunkSize && !seal_held(false, sink)) return false;
    const size_t take = n < kPlainChunkSize - held_n_ ? n : kPlainChunkSize - held_n_;
    std::copy(data, data + take, held_.begin() + long(held_n_));
    held_n_ += take;
    data += take;
    n -= take;
  }
  return true;
}

bool PayloadWriter::finish(const ByteSink& sink) {
  if (failed_) return false;
  const bool ok = seal_held(true, sink);
  // Unlike PayloadReader's, a second finish returns false, so a stream cannot get two final
  // chunks.
  failed_ = true;  // nothing more can follow the final chunk
  return ok;
}

}  // namespace krf::age
