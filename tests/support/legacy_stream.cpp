/*
 * Encrypts and decrypts whole streams laid out as a sealed header followed by records, each a
 * 2-byte CRC of the plaintext and then up to kChunkSize enciphered bytes. Writing puts out the
 * header first, then enciphers in batches until a short read marks the end of the input. Reading
 * calls begin_decrypt once and next_decrypted_chunk repeatedly, with the descriptor, body key and
 * finished flag carried between them in one DecryptReader. The step functions only report CRC
 * misses; decrypt_stream applies the caller's policy to them.
 */
#include "tests/support/legacy_stream.hpp"

#include "cipher/header_extension.hpp"
#include "common/bytes.hpp"
#include "common/crc16.hpp"
#include "common/file_io.hpp"
#include "common/secret_memory.hpp"

namespace krf {

int make_encrypted_header(uint8_t level, const char* source_name, const char* key, uint16_t dos_date,
                          uint16_t dos_time, const uint8_t salt[4], uint8_t out[kHeaderSize], KeyContext& body) {
  if (!valid_key(key)) return 0;
  EncryptedFileHeader h = build_header(level, source_name, key, dos_date, dos_time, salt);
  seal_header(h, key, out);
  // The body key needs only the salt of the plaintext header.
  return prepare_body_key(body, key, h);
}

int write_chunk_record(int fd, const uint8_t* chunk, size_t n, uint8_t level, const KeyContext& body) {
  // rec holds a single record, so a longer chunk is refused before anything is enciphered.
  if (n > kChunkSize) return 0;
  uint8_t rec[kRecordSize];
  size_t len = encipher_chunks(level, body, chunk, n, n == 0, rec);
  return write_full(fd, rec, len);
}

int read_chunk_record(int fd, uint8_t buffer[kChunkSize], ChunkCheck& check) {
  check = ChunkCheck{};
  uint8_t crc[2] = {0, 0};
  long c = read_full(fd, crc, 2);
  if (c < 0) return -1;
  check.crc_bytes = uint8_t(c);
  check.stored_crc = get_le16(crc);
  // With 0 or 1 CRC bytes the file has ended, so no data is read and the record counts as empty
  // and last.
  long n = c == 2 ? read_full(fd, buffer, kChunkSize) : 0;
  if (n < 0) return -1;
  check.length = uint16_t(n);
  // Only a short record ends the stream: 5000 bytes read back as 2048, 2048 and 904, while 4096
  // take a third record of length 0.
  check.last = size_t(n) < kChunkSize;
  return 1;
}

StreamStatus encrypt_stream(int in_fd, int out_fd, const EncryptParams& params) {
  if (!valid_key(params.key)) return StreamStatus::bad_key;
  SecretBox<KeyContext> body_key;
  KeyContext& body = *body_key;
  uint8_t header[kHeaderSize];
  make_encrypted_header(params.level, params.source_name, params.key, params.dos_date, params.dos_time,
                        params.salt, header, body);
  if (!write_full(out_fd, header, kHeaderSize)) return StreamStatus::write_error;

  constexpr size_t kBatch = 64;  // chunks per read
  std::vector<uint8_t> plain(kBatch * kChunkSize), recs(kBatch * kRecordSize + 2);
  for (;;) {
    long got = read_full(in_fd, plain.data(), plain.size());
    if (got < 0) return StreamStatus::read_error;
    // An input of exactly 64 chunks fills the first read, so the end shows only on the next pass,
    // with got at 0.
    bool at_end = size_t(got) < plain.size();
    size_t len = encipher_chunks(params.level, body, plain.data(), size_t(got), at_end, recs.data());
    if (!write_full(out_fd, recs.data(), len)) return StreamStatus::write_error;
    if (at_end) return StreamStatus::ok;
  }
}

StreamStatus begin_decrypt(DecryptReader& r, int fd, const char* key, HeaderCheck& check) {
  check = HeaderCheck{};
  r.fd = fd;
  r.finished = false;
  r.chunks = 0;
  if (!valid_key(key)) return StreamStatus::bad_key;
  uint8_t raw[kHeaderSize] = {};
  long got = read_full(fd, raw, kHeaderSize);
  if (got < 0) return StreamStatus::read_error;
  check = check_header(raw, size_t(got), key, r.header);
  // After a failed key check next_decrypted_chunk returns 0 at once, so the unprepared body key is
  // not used.
  r.finished = !check.key_ok;
  if (check.key_ok) prepare_body_key(r.body, key, r.header);
  return StreamStatus::ok;
}

int next_decrypted_chunk(DecryptReader& r, uint8_t out[kChunkSize], ChunkCheck& check) {
  check = ChunkCheck{};
  if (r.finished) return 0;
  if (read_chunk_record(r.fd, out, check) < 0) return -1;
  ++r.chunks;
  decipher_buffer(r.header.level(), check.length, r.body, out);
  // The stored CRC covers plaintext, so this has to follow the deciphering.
  check.actual_crc = crc16_arc(out, check.length);
  r.finished = check.last;
  return 1;
}

StreamStatus decrypt_stream(int in_fd, int out_fd, const char* key, const DecryptPolicy& policy,
                            DecryptReport& report) {
  report = DecryptReport{};
  SecretBox<DecryptReader> reader;  // the plaintext header and the body's key schedule
  DecryptReader& r = *reader;
  StreamStatus st = begin_decrypt(r, in_fd, key, report.header_check);
  if (st != StreamStatus::ok) return st;
  if (!report.header_check.key_ok) return StreamStatus::key_check_failed;
  if (!report.header_check.crc_ok && !policy.proceed_on_header_damage) return StreamStatus::header_refused;
  r.header.source_name(report.source_name);
  report.dos_date = r.header.source_date();
  report.dos_time = r.header.source_time();
  report.level = r.header.level();

  uint8_t chunk[kChunkSize];
  for (;;) {
    ChunkCheck c;
    int got = next_decrypted_chunk(r, chunk, c);
    if (got < 0) return StreamStatus::read_error;
    if (got == 0) return StreamStatus::ok;
    if (!c.crc_ok()) {
      // The count already includes this record, hence the minus one. A refused chunk is listed but
      // not written, though earlier chunks are already in the output.
      report.damaged_chunks.push_back(r.chunks - 1);
      if (!policy.proceed_on_chunk_damage) return StreamStatus::chunk_refused;
    }
    if (!write_full(out_fd, chunk, c.length)) return StreamStatus::write_error;
    report.plain_bytes += c.length;
  }
}

}  // namespace krf
