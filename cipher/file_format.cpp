/*
 * Derives cipher keys from a typed key and a salt, and converts the 128-byte header and the body
 * records between plaintext and enciphered bytes. Reading has a fixed order: check_header
 * deciphers the header under a key made from the typed key alone, the salt found there feeds
 * prepare_body_key, and that context then serves decipher_chunks. Writing mirrors this, with the
 * header CRC taken while the header is still plaintext. Results go to the caller's objects, so
 * batches share only the prepared context.
 */
#include "cipher/file_format.hpp"

#include <cstring>

#include "common/bytes.hpp"
#include "common/crc16.hpp"
#include "common/file_names.hpp"
#include "common/secret_memory.hpp"
#include "common/secure_clear.hpp"

namespace krf {
namespace {

size_t key_length(const char* key) {
  size_t n = strnlen(key, kMaxKeyLength + 1);
  return n > kMaxKeyLength ? kMaxKeyLength : n;
}

// Needs m of at most 40, which leaves room in key_string for four salt letters and the NUL.
// Block-key bytes 4..7 are left to the caller. For "AB" the sum is 65 + 66 = 131, so bytes 2 and 3
// become 00 83 hex.
void derive_common(const char* key, size_t m, DerivedKey& out) {
  uint16_t crc = crc16_xmodem(key, m);
  uint16_t sum = 0;
  for (size_t i = 0; i < m; ++i) sum = uint16_t(sum + uint8_t(key[i]));
  out.block_key[0] = uint8_t(crc >> 8);
  out.block_key[1] = uint8_t(crc);
  out.block_key[2] = uint8_t(sum >> 8);
  out.block_key[3] = uint8_t(sum);
  std::memcpy(out.key_string, key, m);
  out.key_string[m] = '\0';
}

// The header key and its schedule, in secret pages.
struct HeaderKey {
  DerivedKey derived;
  KeyContext context;
};

// Bytes 0..7 stay clear, so a reader can pick the level before deciphering. The 120 bytes after
// them are fifteen whole cipher blocks with no tail. An empty key fails the preparation and leaves
// the header as it was.
void transform_header(EncryptedFileHeader& header, uint8_t level, const char* key, bool encipher) {
  SecretBox<HeaderKey> hk;
  derive_header_key(key, hk->derived);
  if (!prepare_key_context(hk->context, hk->derived)) return;
  uint8_t* area = header.bytes.data() + kOffCiphered;
  if (encipher)
    encipher_buffer(level, kHeaderSize - kOffCiphered, hk->context, area);
  else
    decipher_buffer(level, kHeaderSize - kOffCiphered, hk->context, area);
}

}  // namespace

// ---- header --------------------------------------------------------------

EncryptedFileHeader::~EncryptedFileHeader() { secure_clear(bytes.data(), bytes.size()); }

uint16_t EncryptedFileHeader::stored_crc() const { return get_le16(&bytes[kOffCrc]); }
uint16_t EncryptedFileHeader::source_date() const { return get_le16(&bytes[kOffDate]); }
uint16_t EncryptedFileHeader::source_time() const { return get_le16(&bytes[kOffTime]); }
std::array<uint8_t, 4> EncryptedFileHeader::salt() const {
  return {bytes[kOffSalt], bytes[kOffSalt + 1], bytes[kOffSalt + 2], bytes[kOffSalt + 3]};
}

bool EncryptedFileHeader::source_name(char out[kNameFieldSize]) const {
  const uint8_t* f = &bytes[kOffName];
  const void* nul = std::memchr(f, 0, kNameFieldSize);
  // Zeroing before the copy supplies the terminator, and leaves an empty string when the field has
  // no NUL.
  std::memset(out, 0, kNameFieldSize);
  if (nul == nullptr) return false;
  std::memcpy(out, f, size_t(static_cast<const uint8_t*>(nul) - f));
  return true;
}

bool EncryptedFileHeader::key_matches(const char* key) const {
  size_t m = strnlen(key, kMaxKeyLength + 1);
  if (m == 0 || m > kMaxKeyLength) return false;
  // The byte after the key must be zero too, otherwise a typed "ABCDE" would match a stored
  // "ABCDEF". At 40 characters that is byte 61, the last of the field.
  return std::memcmp(&bytes[kOffKey], key, m) == 0 && bytes[kOffKey + m] == 0;
}

bool valid_key(const char* key) {
  size_t m = strnlen(key, kMaxKeyLength + 1);
  return m >= 1 && m <= kMaxKeyLength;
}

DerivedKey::~DerivedKey() {
  secure_clear(block_key, sizeof block_key);
  secure_clear(key_string, sizeof key_string);
}

void derive_header_key(const char* key, DerivedKey& out) {
  size_t m = key_length(key);
  derive_common(key, m, out);
  // Keys under four characters are padded with zeros: "AB" gives 41 42 00 00 hex.
  for (size_t i = 0; i < 4; ++i) out.block_key[4 + i] = i < m ? uint8_t(key[i]) : 0;
}

void derive_body_key(const char* key, const uint8_t salt[4], DerivedKey& out) {
  size_t m = key_length(key);
  derive_common(key, m, out);
  for (size_t i = 0; i < 4; ++i) {
    out.block_key[4 + i] = salt[i];
    // Salt 30 gives 30 mod 26 = 4, the letter 'E'. The first letter overwrites the NUL written by
    // derive_common, hence the new one after the loop.
    out.key_string[m + i] = char('A' + salt[i] % 26);
  }
  out.key_string[m + 4] = '\0';
}

bool prepare_key_context(KeyContext& ctx, const DerivedKey& key) {
  return prepare_key_context(ctx, key.key_string, key.block_key);
}

EncryptedFileHeader build_header(uint8_t level, const char* source_name, const char* key, uint16_t dos_date,
                                 uint16_t dos_time, const uint8_t salt[4]) {
  EncryptedFileHeader h;
  h.bytes[kOffLevel] = level;
  // Copying at most 12 name bytes, and below at most 40 key bytes, keeps the last byte of each
  // field at its initial zero, which source_name and key_matches rely on.
  std::memcpy(&h.bytes[kOffName], source_name, strnlen(source_name, kNameFieldSize - 1));
  std::memcpy(&h.bytes[kOffKey], key, key_length(key));
  put_le16(&h.bytes[kOffDate], dos_date);
  put_le16(&h.bytes[kOffTime], dos_time);
  std::memcpy(&h.bytes[kOffSalt], salt, 4);
  return h;
}

// Meaningful only on a plaintext header. The CRC field lies before the covered range, so storing
// the result does not change it.
uint16_t header_crc(const EncryptedFileHeader& header) {
  return crc16_arc(header.bytes.data() + kOffCiphered, kHeaderSize - kOffCiphered);
}

void encipher_header(EncryptedFileHeader& header, uint8_t level, const char* key) {
  transform_header(header, level, key, true);
}

void decipher_header(EncryptedFileHeader& header, uint8_t level, const char* key) {
  transform_header(header, level, key, false);
}

bool is_plain_dos_name(const char* name) {
  const size_t n = strnlen(name, kNameFieldSize);
  return n < kNameFieldSize && is_plain_file_name(std::string_view(name, n));
}

// ---- file run calls ------------------------------------------------------

HeaderCheck check_header(const uint8_t* bytes, size_t count, const char* key, EncryptedFileHeader& plain) {
  HeaderCheck c;
  // Bytes that a short file lacks then read as zero.
  plain.bytes.fill(0);
  if (count > kHeaderSize) count = kHeaderSize;
  if (count) std::memcpy(plain.bytes.data(), bytes, count);
  if (!valid_key(key)) return c;
  decipher_header(plain, plain.level(), key);
  // A short header is still deciphered, but cannot pass. The CRC is compared only once the key
  // matches.
  c.key_ok = count == kHeaderSize && plain.key_matches(key);
  if (c.key_ok) c.crc_ok = header_crc(plain) == plain.stored_crc();
  return c;
}

// The salt lies in the enciphered part, so the header must have been deciphered first.
bool prepare_body_key(KeyContext& body, const char* key, const EncryptedFileHeader& plain) {
  if (!valid_key(key)) return false;
  SecretBox<DerivedKey> dk;
  const auto salt = plain.salt();
  derive_body_key(key, salt.data(), *dk);
  return prepare_key_context(body, *dk);
}

size_t encipher_chunks(uint8_t level, const KeyContext& body, const uint8_t* plain, size_t length, bool at_end,
                       uint8_t* out) {
  uint8_t* o = out;
  while (length > 0) {
    size_t n = length < kChunkSize ? length : kChunkSize;
    // The CRC covers the source bytes, so it is taken from plain and not from the enciphered copy.
    // 5000 source bytes give records of 2050, 2050 and 906 bytes.
    put_le16(o, crc16_arc(plain, n));
    std::memcpy(o + 2, plain, n);
    encipher_buffer(level, n, body, o + 2);
    o += 2 + n;
    plain += n;
    length -= n;
    // A short chunk itself marks the end, so no empty record follows it.
    if (n < kChunkSize) return size_t(o - out);
  }
  if (at_end) {
    put_le16(o, 0);  // empty final record
    o += 2;
  }
  return size_t(o - out);
}

size_t decipher_chunks(uint8_t level, const KeyContext& body, const uint8_t* records, size_t length, bool at_end,
                       uint8_t* out, ChunkCheck* checks) {
  // For 4102 bytes with at_end this is 4102 / 2050 + 1 = 3 records, the third holding just its two
  // CRC bytes. Since i never exceeds length / 2050, the subtraction below cannot wrap.
  size_t count = chunk_record_count(length, at_end);
  size_t produced = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* rec = records + i * kRecordSize;
    size_t avail = length - i * kRecordSize;  // > 0 except for an empty final record
    if (avail > kRecordSize) avail = kRecordSize;
    ChunkCheck& c = checks[i];
    c = ChunkCheck{};
    c.crc_bytes = uint8_t(avail < 2 ? avail : 2);
    // If the file ends after one CRC byte, that byte becomes the low half, and crc_ok still fails
    // because crc_bytes is 1.
    c.stored_crc = uint16_t((c.crc_bytes > 0 ? rec[0] : 0) | (c.crc_bytes > 1 ? rec[1] << 8 : 0));
    size_t n = avail > 2 ? avail - 2 : 0;
    c.length = uint16_t(n);
    c.last = n < kChunkSize;
    uint8_t* dst = out + i * kChunkSize;
    if (n) std::memcpy(dst, rec + 2, n);
    decipher_buffer(level, n, body, dst);
    // Must follow the deciphering, as the stored CRC is that of the plaintext.
    c.actual_crc = crc16_arc(dst, n);
    produced += n;
  }
  return produced;
}

}  // namespace krf
