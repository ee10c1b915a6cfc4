#include "cipher/file_format.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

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

int EncryptedFileHeader::source_name(char out[kNameFieldSize]) const {
  const uint8_t* f = &bytes[kOffName];
  const void* nul = std::memchr(f, 0, kNameFieldSize);
  std::memset(out, 0, kNameFieldSize);
  if (nul == nullptr) return 0;
  std::memcpy(out, f, size_t(static_cast<const uint8_t*>(nul) - f));
  return 1;
}

bool EncryptedFileHeader::key_matches(const char* key) const {
  size_t m = strnlen(key, kMaxKeyLength + 1);
  if (m == 0 || m > kMaxKeyLength) return false;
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
  for (size_t i = 0; i < 4; ++i) out.block_key[4 + i] = i < m ? uint8_t(key[i]) : 0;
}

void derive_body_key(const char* key, const uint8_t salt[4], DerivedKey& out) {
  size_t m = key_length(key);
  derive_common(key, m, out);
  for (size_t i = 0; i < 4; ++i) {
    out.block_key[4 + i] = salt[i];
    out.key_string[m + i] = char('A' + salt[i] % 26);
  }
  out.key_string[m + 4] = '\0';
}

int prepare_key_context(KeyContext& ctx, const DerivedKey& key) {
  return prepare_key_context(ctx, key.key_string, key.block_key);
}

EncryptedFileHeader build_header(uint8_t level, const char* source_name, const char* key, uint16_t dos_date,
                                 uint16_t dos_time, const uint8_t salt[4]) {
  EncryptedFileHeader h;
  h.bytes[kOffLevel] = level;
  std::memcpy(&h.bytes[kOffName], source_name, strnlen(source_name, kNameFieldSize - 1));
  std::memcpy(&h.bytes[kOffKey], key, key_length(key));
  put_le16(&h.bytes[kOffDate], dos_date);
  put_le16(&h.bytes[kOffTime], dos_time);
  std::memcpy(&h.bytes[kOffSalt], salt, 4);
  return h;
}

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

// ---- engine calls --------------------------------------------------------

int make_encrypted_header(uint8_t level, const char* source_name, const char* key, uint16_t dos_date,
                          uint16_t dos_time, const uint8_t salt[4], uint8_t out[kHeaderSize], KeyContext& body) {
  if (!valid_key(key)) return 0;
  EncryptedFileHeader h = build_header(level, source_name, key, dos_date, dos_time, salt);
  put_le16(&h.bytes[kOffCrc], header_crc(h));
  EncryptedFileHeader sent = h;
  encipher_header(sent, level, key);
  std::memcpy(out, sent.bytes.data(), kHeaderSize);
  // The plaintext header (and its salt) is h: the same bytes a decipher of
  // `sent` would give back.
  return prepare_body_key(body, key, h);
}

HeaderCheck check_header(const uint8_t* bytes, size_t count, const char* key, EncryptedFileHeader& plain) {
  HeaderCheck c;
  plain.bytes.fill(0);
  if (count > kHeaderSize) count = kHeaderSize;
  if (count) std::memcpy(plain.bytes.data(), bytes, count);
  if (!valid_key(key)) return c;
  decipher_header(plain, plain.level(), key);
  c.key_ok = count == kHeaderSize && plain.key_matches(key);
  if (c.key_ok) c.crc_ok = header_crc(plain) == plain.stored_crc();
  return c;
}

int prepare_body_key(KeyContext& body, const char* key, const EncryptedFileHeader& plain) {
  if (!valid_key(key)) return 0;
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
    put_le16(o, crc16_arc(plain, n));
    std::memcpy(o + 2, plain, n);
    encipher_buffer(level, n, body, o + 2);
    o += 2 + n;
    plain += n;
    length -= n;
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
  size_t count = chunk_record_count(length, at_end);
  size_t produced = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* rec = records + i * kRecordSize;
    size_t avail = length - i * kRecordSize;  // > 0 except for an empty final record
    if (avail > kRecordSize) avail = kRecordSize;
    ChunkCheck& c = checks[i];
    c = ChunkCheck{};
    c.crc_bytes = uint8_t(avail < 2 ? avail : 2);
    c.stored_crc = uint16_t((c.crc_bytes > 0 ? rec[0] : 0) | (c.crc_bytes > 1 ? rec[1] << 8 : 0));
    size_t n = avail > 2 ? avail - 2 : 0;
    c.length = uint16_t(n);
    c.last = n < kChunkSize;
    uint8_t* dst = out + i * kChunkSize;
    if (n) std::memcpy(dst, rec + 2, n);
    decipher_buffer(level, n, body, dst);
    c.actual_crc = crc16_arc(dst, n);
    produced += n;
  }
  return produced;
}

// ---- file descriptors -----------------------------------------------------

int write_chunk_record(int fd, const uint8_t* chunk, size_t n, uint8_t level, const KeyContext& body) {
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
  long n = c == 2 ? read_full(fd, buffer, kChunkSize) : 0;
  if (n < 0) return -1;
  check.length = uint16_t(n);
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
      report.damaged_chunks.push_back(r.chunks - 1);
      if (!policy.proceed_on_chunk_damage) return StreamStatus::chunk_refused;
    }
    if (!write_full(out_fd, chunk, c.length)) return StreamStatus::write_error;
    report.plain_bytes += c.length;
  }
}

}  // namespace krf
