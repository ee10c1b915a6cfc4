/*
 * Decodes an age file held in memory stage by stage: optional armor, header, file key, payload
 * key, then the chunks. The first stage to fail ends the read and sets the outcome. The chunks are
 * opened either at computed offsets or through a PayloadReader fed in pieces, and both ways fill
 * the same ReadResult, so their results can be compared.
 */
#include "tests/support/age_read_all.hpp"

#include "cipher/age_armor.hpp"
#include "cipher/age_header.hpp"

namespace krf::age::test {

const char* outcome_name(Outcome o) {
  switch (o) {
    case Outcome::success: return "success";
    case Outcome::header_failure: return "header failure";
    case Outcome::hmac_failure: return "HMAC failure";
    case Outcome::armor_failure: return "armor failure";
    case Outcome::payload_failure: return "payload failure";
    case Outcome::no_match: return "no match";
  }
  return "?";
}

namespace {

void read_chunks_at_offsets(const PayloadKey& key, const uint8_t* stream, size_t n, ReadResult& r) {
  const StreamLayout layout = stream_layout(n);
  ChunkCipher cipher;
  std::vector<uint8_t> plain(kPlainChunkSize);
  for (uint64_t i = 0; i < layout.chunks; ++i) {
    const bool at_end = i + 1 == layout.chunks;
    // Only the last chunk may be short; the ones before it are full size, which is why i *
    // kSealedChunkSize finds each start.
    const size_t len = at_end ? layout.last_length : kSealedChunkSize;
    const ChunkResult c =
        open_stream_chunk(cipher, key, i, at_end, stream + i * kSealedChunkSize, len, plain.data());
    // Appended before the fault is looked at, so plaintext released along with an error is kept
    // too.
    if (c.released) r.plaintext.insert(r.plaintext.end(), plain.begin(), plain.begin() + long(c.plain));
    if (c.error.fault != PayloadFault::none) {
      r.payload = c.error;
      r.outcome = Outcome::payload_failure;
      return;
    }
  }
  r.outcome = Outcome::success;
}

void read_chunks_streaming(const PayloadKey& key, const uint8_t* stream, size_t n, size_t step, ReadResult& r) {
  PayloadReader reader(key);
  const ByteSink sink = [&](const uint8_t* p, size_t len) {
    r.plaintext.insert(r.plaintext.end(), p, p + len);
    return true;
  };
  bool ok = true;
  // With n = 10 and step = 4 the pieces are 4, 4 and 2 bytes. A step of 0 would never advance; the
  // caller takes this path only for a non-zero feed_step.
  for (size_t at = 0; ok && at < n; at += step) ok = reader.write(stream + at, n - at < step ? n - at : step, sink);
  // finish runs only if every write succeeded, so the error read below is that of the first
  // failure.
  ok = ok && reader.finish(sink);
  r.payload = reader.error();
  r.outcome = ok ? Outcome::success : Outcome::payload_failure;
}

}  // namespace

ReadResult age_read_all(const uint8_t* data, size_t n, const Identities& ids, const ReadOptions& options) {
  ReadResult r;
  std::vector<uint8_t> decoded;
  const bool armored = options.armor == ArmorMode::armored ||
                       (options.armor == ArmorMode::detect && looks_armored(data, n));
  if (armored) {
    if (!dearmor(data, n, decoded)) {
      r.outcome = Outcome::armor_failure;
      return r;
    }
    // From here data points into decoded, which is declared outside this block so that it lives
    // until the chunks are read.
    data = decoded.data();
    n = decoded.size();
  }

  Header header;
  size_t header_len = 0;
  if (parse_header(data, n, header, header_len) != HeaderParse::ok) {
    r.outcome = Outcome::header_failure;
    return r;
  }
  FileKey file_key;
  r.unwrap = unwrap_file_key(header, ids, file_key);
  switch (r.unwrap) {
    case UnwrapResult::ok: break;
    case UnwrapResult::no_match: r.outcome = Outcome::no_match; return r;
    case UnwrapResult::hmac_failure: r.outcome = Outcome::hmac_failure; return r;
    case UnwrapResult::malformed:
    // Both cases count as a header failure; r.unwrap still tells them apart.
    case UnwrapResult::work_factor_too_high: r.outcome = Outcome::header_failure; return r;
  }

  // The nonce belongs with the header: a file too short for it is a
  // truncated header.
  if (n - header_len < kPayloadNonceSize) {
    r.outcome = Outcome::header_failure;
    return r;
  }
  PayloadKey key;
  // On failure the outcome is still the header_failure that ReadResult starts with.
  if (!derive_payload_key(file_key, data + header_len, key)) return r;
  const uint8_t* stream = data + header_len + kPayloadNonceSize;
  // Cannot wrap below zero, because the check above left at least a nonce's length after the
  // header.
  const size_t stream_n = n - header_len - kPayloadNonceSize;
  if (options.feed_step)
    read_chunks_streaming(key, stream, stream_n, options.feed_step, r);
  else
    read_chunks_at_offsets(key, stream, stream_n, r);
  return r;
}

}  // namespace krf::age::test
