// The encrypted file: a 128-byte header, then chunk records.
//
// Header (little-endian, held as bytes):
//   0 level (clear)   1 zero   2..3 CRC-16/ARC of plaintext bytes 8..127
//   4..7 zero   8..20 source name   21..61 key as typed (the key check)
//   62..63 DOS date   64..65 DOS time   66..69 salt (hour, minute, second,
//   hundredths)   70..127 zero.  Bytes 8..127 are enciphered under the
//   header key.
// Body: for each chunk of up to 2048 source bytes, the CRC-16/ARC of the
// plaintext chunk (2 bytes) and the chunk enciphered under the body key.
// Only the last chunk is short; a source whose length is a multiple of 2048
// ends with an empty record (CRC 0, no bytes).
//
// The pieces, from the lowest: the named ones (derive_*_key, build_header,
// header_crc, encipher_header / decipher_header), then the batch calls the
// file run makes: check_header, prepare_body_key, encipher_chunks,
// decipher_chunks.  These do no I/O and keep no state, so chunk batches can
// go to several threads.  What the header carries in bytes 70..127 and the
// sealing of a header to write are in cipher/header_extension.hpp.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "cipher/layers.hpp"

namespace krf {

constexpr size_t kHeaderSize = 128;
constexpr size_t kRecordSize = 2 + kChunkSize;
constexpr size_t kMinKeyLength = 5;  // the shortest key krf and krypsafe take
constexpr size_t kMaxKeyLength = 40;
constexpr size_t kNameFieldSize = 13;  // DOS 8.3 name and its NUL

// Offsets inside the header.
constexpr size_t kOffLevel = 0, kOffCrc = 2, kOffName = 8, kOffKey = 21, kOffDate = 62, kOffTime = 64,
                 kOffSalt = 66, kOffCiphered = 8;
constexpr size_t kKeyFieldSize = 41;

struct EncryptedFileHeader {
  std::array<uint8_t, kHeaderSize> bytes{};

  uint8_t level() const { return bytes[kOffLevel]; }
  uint16_t stored_crc() const;
  uint16_t source_date() const;
  uint16_t source_time() const;
  std::array<uint8_t, 4> salt() const;
  // Copies the NUL-terminated name at byte 8 into out; false (out empty)
  // when the field holds no NUL.  The name still has to pass is_plain_dos_name.
  bool source_name(char out[kNameFieldSize]) const;
  // The key check: the string at byte 21 equals key exactly.
  bool key_matches(const char* key) const;

  EncryptedFileHeader() = default;
  EncryptedFileHeader(const EncryptedFileHeader&) = default;
  EncryptedFileHeader& operator=(const EncryptedFileHeader&) = default;
  ~EncryptedFileHeader();  // a plaintext header holds the key: wiped
};
static_assert(sizeof(EncryptedFileHeader) == kHeaderSize);

// True for a key the codec accepts: 1 to 40 characters.  (The forms ask
// for 5 to 40.)
bool valid_key(const char* key);

// An 8-byte block key and the key string for the layers.
struct DerivedKey {
  uint8_t block_key[8] = {};
  char key_string[kMaxKeyStringLength + 1] = {};
  ~DerivedKey();
};

// Header key: CRC-16/XMODEM of K (high, low), byte sum of K (high, low),
// K[0..3]; key string K.  Body key: the same first four bytes, then the
// salt; key string K followed by 'A' + salt[i] mod 26 for i = 0..3.
// K longer than 40 characters is cut to 40.
void derive_header_key(const char* key, DerivedKey& out);
void derive_body_key(const char* key, const uint8_t salt[4], DerivedKey& out);
bool prepare_key_context(KeyContext& ctx, const DerivedKey& key);

// The plaintext header.  Name and key are cut to their fields (12 and 40
// characters); the CRC field is left 0.
EncryptedFileHeader build_header(uint8_t level, const char* source_name, const char* key, uint16_t dos_date,
                                 uint16_t dos_time, const uint8_t salt[4]);
// CRC-16/ARC over bytes 8..127.
uint16_t header_crc(const EncryptedFileHeader& header);
// The level transform over bytes 8..127 under the header key of `key`.
void encipher_header(EncryptedFileHeader& header, uint8_t level, const char* key);
void decipher_header(EncryptedFileHeader& header, uint8_t level, const char* key);

// A name read from outside bytes is used as an output name only if it is a
// plain file name (is_plain_file_name of common/file_names.hpp) of 1 to 12
// characters.
bool is_plain_dos_name(const char* name);

// ---- file run calls ------------------------------------------------------

// Encrypted length of a source of `length` bytes.
constexpr uint64_t encrypted_file_size(uint64_t length) { return kHeaderSize + length + 2 * (length / kChunkSize + 1); }

struct HeaderCheck {
  bool key_ok = false;  // key check passed (never with fewer than 128 bytes)
  bool crc_ok = false;  // header CRC matched (checked only after the key)
};

// The checks before anything is decrypted, over the first `count` bytes of
// a file (count may be below 128): deciphers the header with the level of
// byte 0 under the typed key, then compares the key stored in it with the
// typed key and its CRC with the one it carries.  `plain` gets the
// deciphered header.
HeaderCheck check_header(const uint8_t* bytes, size_t count, const char* key, EncryptedFileHeader& plain);

// Body key from the typed key and the salt of a deciphered header; false
// when the key is not one krf takes.
bool prepare_body_key(KeyContext& body, const char* key, const EncryptedFileHeader& plain);

// Bytes the records of `length` source bytes take; with at_end the empty
// final record is counted when length is a multiple of 2048.
constexpr size_t chunk_records_size(size_t length, bool at_end) {
  return length + 2 * ((length + kChunkSize - 1) / kChunkSize) + (at_end && length % kChunkSize == 0 ? 2 : 0);
}

// Enciphers plain[0..length) as consecutive 2048-byte chunks (only the last
// may be shorter, and only with at_end) into their records at out, which
// holds chunk_records_size(length, at_end) bytes.  With at_end and a length
// that is a multiple of 2048 (0 included) the empty final record follows.
// Returns the bytes written.  Record i starts at out + 2050 * i, so a batch
// can be split between threads at any chunk boundary.
size_t encipher_chunks(uint8_t level, const KeyContext& body, const uint8_t* plain, size_t length, bool at_end,
                       uint8_t* out);

// What a reader found in one record.
struct ChunkCheck {
  uint16_t length = 0;      // chunk bytes, 0..2048
  uint16_t stored_crc = 0;  // the CRC field (bytes missing at the end of the file read as 0)
  uint16_t actual_crc = 0;  // CRC-16/ARC of the deciphered chunk
  uint8_t crc_bytes = 0;    // 2, or fewer when the file ends inside the CRC field
  bool last = false;        // fewer than 2048 bytes: the file's final record
  bool crc_ok() const { return crc_bytes == 2 && stored_crc == actual_crc; }
};

// Number of records in `length` body bytes: whole 2050-byte records, plus,
// with at_end, the final short record (which may be empty or cut inside its
// CRC; a body cut at a record boundary thus ends in a record with no CRC,
// reported as damaged).
constexpr size_t chunk_record_count(size_t length, bool at_end) {
  return length / kRecordSize + (at_end ? 1 : 0);
}

// Deciphers the records in records[0..length) into out (chunk i at
// out + 2048 * i; out must not overlap records) and fills checks[i] for
// each of the chunk_record_count(length, at_end) records.  Without at_end
// only whole records are taken.  Returns the plaintext bytes written.
size_t decipher_chunks(uint8_t level, const KeyContext& body, const uint8_t* records, size_t length, bool at_end,
                       uint8_t* out, ChunkCheck* checks);

}  // namespace krf
