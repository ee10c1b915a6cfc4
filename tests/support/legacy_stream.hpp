// The encrypted file written and read whole over file descriptors, one
// record at a time, on the public pieces of cipher/ (header build, seal and
// check, chunk encipher and decipher).  For the tests, the fuzz targets and
// the benchmarks: it makes files for the programs to read and checks what
// the file run wrote, so it never calls filerun/.  It writes and reads the
// original fields only (bytes 70..127 stay zero on writing and are not
// looked at on reading).  The programs go through the file run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cipher/file_format.hpp"

namespace krf {

// The start of an encrypted file: builds the plaintext header (with its
// CRC), enciphers it under the header key into out (the 128 bytes to write)
// and prepares `body`, the body key, for the chunks.  0 if the key is not
// valid (nothing usable is in out or body then).
int make_encrypted_header(uint8_t level, const char* source_name, const char* key, uint16_t dos_date,
                          uint16_t dos_time, const uint8_t salt[4], uint8_t out[kHeaderSize], KeyContext& body);

// Whole reads and writes: read_full and write_full of common/file_io.hpp.

// One record: CRC of the n plaintext bytes, then the bytes enciphered (the
// caller's buffer is left as it was).  1, or 0 on a write error.
int write_chunk_record(int fd, const uint8_t* chunk, size_t n, uint8_t level, const KeyContext& body);

// Reads one record: the CRC field, then up to 2048 bytes into buffer, still
// enciphered.  Fills check's length, stored_crc, crc_bytes and last.
// 1, or -1 on a read error.
int read_chunk_record(int fd, uint8_t buffer[kChunkSize], ChunkCheck& check);

enum class StreamStatus : uint8_t {
  ok,
  bad_key,           // the key is empty or longer than 40 characters
  read_error,        // the input could not be read (not the same as its end)
  write_error,       // the output could not be written
  key_check_failed,  // wrong key, or not an encrypted file
  header_refused,    // header CRC differs and the caller would not go on
  chunk_refused,     // a chunk CRC differs and the caller would not go on
};

struct EncryptParams {
  uint8_t level = kLevelDes;
  const char* source_name = "";
  const char* key = "";
  uint16_t dos_date = 0;
  uint16_t dos_time = 0;
  uint8_t salt[4] = {};
};

// The whole writing order from in_fd to out_fd.
StreamStatus encrypt_stream(int in_fd, int out_fd, const EncryptParams& params);

// Step-by-step reading, so that the caller can ask its questions in order:
//   begin  -> key check, then header check (caller decides on a CRC miss)
//   next   -> one chunk at a time with its CRC result
struct DecryptReader {
  int fd = -1;
  EncryptedFileHeader header;  // deciphered
  KeyContext body;
  bool finished = false;
  uint32_t chunks = 0;  // records read so far
};

// Reads and checks the header.  Returns StreamStatus::ok with `check`
// filled (key_ok and crc_ok for the caller to act on), read_error or
// bad_key.  On ok with check.key_ok the body key is ready.
StreamStatus begin_decrypt(DecryptReader& r, int fd, const char* key, HeaderCheck& check);

// Deciphers the next record into out and reports its CRC result.
// 1 with a chunk (check.length bytes, possibly 0), 0 when the final record
// has been read, -1 on a read error.
int next_decrypted_chunk(DecryptReader& r, uint8_t out[kChunkSize], ChunkCheck& check);

struct DecryptPolicy {
  bool proceed_on_header_damage = false;
  bool proceed_on_chunk_damage = false;
};

struct DecryptReport {
  HeaderCheck header_check;
  char source_name[kNameFieldSize] = {};
  uint16_t dos_date = 0, dos_time = 0;
  uint8_t level = 0;
  uint64_t plain_bytes = 0;
  std::vector<uint32_t> damaged_chunks;  // 0-based record numbers whose CRC differed
};

// The whole reading order from in_fd to out_fd.  Nothing is written before
// the key check and the header check have passed (or been waved through).
StreamStatus decrypt_stream(int in_fd, int out_fd, const char* key, const DecryptPolicy& policy,
                            DecryptReport& report);

}  // namespace krf
