/*
 * Drives the encrypted file format end to end in memory and pins its bytes. Most tests go through
 * encrypt() and decrypt(), which put their input in a MemFile, run the stream function from one
 * descriptor to another and hand back the resulting bytes, so a test can damage a file between the
 * two calls. Fixed name, stamp and salt make that output repeatable, which the stored answers and
 * the threaded batch test depend on. The layout relied on is a 128-byte header, then records of a
 * 2-byte CRC and up to 2048 enciphered bytes, the last record always shorter than a full one.
 */
#include "cipher/file_format.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/legacy_stream.hpp"
#include "tests/support/random_bytes.hpp"

namespace krf {
namespace {

// An in-memory file descriptor.
class MemFile {
 public:
  explicit MemFile(const Bytes& content = {}) : fd_(memfd_create("krf-test", 0)) {
    if (!content.empty()) {
      EXPECT_EQ(write(fd_, content.data(), content.size()), long(content.size()));
    }
    // The write above left the offset at the end; without this rewind a stream function reading
    // the descriptor would see end of data at once.
    lseek(fd_, 0, SEEK_SET);
  }
  ~MemFile() { close(fd_); }
  int fd() const { return fd_; }
  // The seek to the end yields the size, and pread then reads from 0 whatever the offset is. The
  // offset stays at the end afterwards, so a descriptor inspected here needs a rewind before it is
  // read as a stream.
  Bytes contents() const {
    Bytes b(size_t(lseek(fd_, 0, SEEK_END)));
    EXPECT_EQ(pread(fd_, b.data(), b.size(), 0), long(b.size()));
    return b;
  }

 private:
  // Owned by this object and closed in its destructor, so fd() lends the number for no longer than
  // the MemFile lives.
  int fd_;
};

// The two salts share their first two bytes, so the test that compares them shows that a change in
// the last two is enough to alter the body.
const uint8_t kSalt1[4] = {13, 45, 7, 61};
const uint8_t kSalt2[4] = {13, 45, 8, 2};

// Name, date and time are constants, so the result depends on plaintext, level, key and salt
// alone. Changing any of these constants invalidates the stored files and digests below, and the
// header comparison in the two-thread test.
Bytes encrypt(const Bytes& plain, uint8_t level, const char* key, const uint8_t salt[4] = kSalt1) {
  MemFile in(plain), out;
  EncryptParams p;
  p.level = level;
  p.source_name = "REPORT.DOC";
  p.key = key;
  p.dos_date = 0x5A21;
  p.dos_time = 0x6B3C;
  std::memcpy(p.salt, salt, 4);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(encrypt_stream(in.fd(), out.fd(), p), StreamStatus::ok);
  return out.contents();
}

// Keeps the output beside the status, so that a test can see what had been written when a file was
// refused.
struct Decrypted {
  StreamStatus status;
  DecryptReport report;
  Bytes out;
};

// The first policy flag lets decryption go on past a header CRC mismatch, the second past damaged
// chunks; the default does neither. Neither flag lifts the key check.
Decrypted decrypt(const Bytes& file, const char* key, DecryptPolicy policy = {}) {
  MemFile in(file), out;
  Decrypted d;
  d.status = decrypt_stream(in.fd(), out.fd(), key, policy, d.report);
  d.out = out.contents();
  return d;
}

// Both block keys start with the CRC and the byte sum, high byte first; the header key then takes
// the first four key characters and the body key the four salt bytes. The body's key string gains
// one letter per salt byte, matching 'A' + byte % 26: 23 gives X, 59 % 26 = 7 gives H, 7 gives H
// again, 99 % 26 = 21 gives V.
TEST(FileFormat, KeyDerivation) {
  // "SECRET": CRC-16/XMODEM 0xA1ED, byte sum 454 (0x01C6).
  DerivedKey h, b;
  derive_header_key("SECRET", h);
  const uint8_t salt[4] = {23, 59, 7, 99};
  derive_body_key("SECRET", salt, b);
  EXPECT_EQ(Bytes(h.block_key, h.block_key + 8), (Bytes{0xA1, 0xED, 0x01, 0xC6, 'S', 'E', 'C', 'R'}));
  EXPECT_EQ(Bytes(b.block_key, b.block_key + 8), (Bytes{0xA1, 0xED, 0x01, 0xC6, 23, 59, 7, 99}));
  EXPECT_STREQ(h.key_string, "SECRET");
  EXPECT_STREQ(b.key_string, "SECRETXHHV");

  // A key over 40 characters counts its first 40 only.
  const std::string key41 = std::string(40, 'k') + "X";
  DerivedKey cut, forty;
  derive_header_key(key41.c_str(), cut);
  derive_header_key(std::string(40, 'k').c_str(), forty);
  EXPECT_EQ(Bytes(cut.block_key, cut.block_key + 8), Bytes(forty.block_key, forty.block_key + 8));
  EXPECT_STREQ(cut.key_string, std::string(40, 'k').c_str());
}

// Checks the header before encipherment. The 40-character key is the longest that fits: it fills
// bytes 21 to 60 and leaves byte 61 as its terminator. Date and time are stored low byte first, so
// 0x5A21 becomes 21 5A. Bytes 2 and 3 are not compared here; the header damage test shows that the
// CRC check covers them.
TEST(FileFormat, HeaderLayout) {
  const std::string key40(40, 'k');
  const uint8_t salt[4] = {23, 59, 58, 99};
  EncryptedFileHeader h = build_header(3, "REPORT.DOC", key40.c_str(), 0x5A21, 0x6B3C, salt);
  const Bytes b(h.bytes.begin(), h.bytes.end());
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 8), Bytes(4, 0));
  // The explicit length 13 keeps the three padding zeros in the comparison; a plain C string would
  // stop at the first one.
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 21), std::string("REPORT.DOC\0\0\0", 13));
  EXPECT_EQ(std::string(b.begin() + 21, b.begin() + 61), key40);
  EXPECT_EQ(b[61], 0);
  EXPECT_EQ(Bytes(b.begin() + 62, b.begin() + 70), (Bytes{0x21, 0x5A, 0x3C, 0x6B, 23, 59, 58, 99}));
  EXPECT_EQ(Bytes(b.begin() + 70, b.end()), Bytes(58, 0));
  EXPECT_TRUE(h.key_matches(key40.c_str()));
  // A 39-character prefix of the stored key must not match, so the comparison has to take in the
  // length as well as the characters.
  EXPECT_FALSE(h.key_matches(std::string(39, 'k').c_str()));
}

TEST(FileFormat, LengthsRecordsAndRoundTripAtEveryLevel) {
  for (size_t len : {size_t(1), size_t(2047), size_t(2048), size_t(2049), size_t(5000), size_t(4096)}) {
    const Bytes plain = random_bytes(len, uint32_t(len));
    for (uint8_t level = 0; level <= 3; ++level) {
      SCOPED_TRACE("length " + std::to_string(len) + " level " + std::to_string(level));
      const Bytes f = encrypt(plain, level, "Open Sesame");
      // A record is counted for each full 2048 bytes plus one final short record, which may be
      // empty. Length 2047 needs one record, 2049 needs two, and 4096 needs three: 128 + 4096 + 6
      // = 4230 bytes.
      ASSERT_EQ(f.size(), 128 + len + 2 * (len / 2048 + 1));
      ASSERT_EQ(f.size(), encrypted_file_size(len));
      EXPECT_EQ(f[0], level);
      // The OR is zero only if all five bytes are. Bytes 2 and 3 are left out because they hold a
      // value that is normally not zero.
      EXPECT_EQ(f[1] | f[4] | f[5] | f[6] | f[7], 0);
      if (len % 2048 == 0) {
        EXPECT_EQ(Bytes(f.end() - 2, f.end()), Bytes(2, 0));  // the empty final record
      }

      Decrypted d = decrypt(f, "Open Sesame");
      EXPECT_EQ(d.status, StreamStatus::ok);
      EXPECT_TRUE(d.report.header_check.key_ok && d.report.header_check.crc_ok);
      EXPECT_TRUE(d.report.damaged_chunks.empty());
      EXPECT_STREQ(d.report.source_name, "REPORT.DOC");
      EXPECT_EQ(d.report.dos_date, 0x5A21);
      EXPECT_EQ(d.report.dos_time, 0x6B3C);
      EXPECT_EQ(d.out, plain);
    }
  }
}

// ---- known answers ---------------------------------------------------------
// Files made once by this code (and read by the other programs that use the
// format), with the fixed stamp and salt of encrypt() and the key "Open
// Sesame".  The plaintext of a level-L file is byte i = L + 7 * i (mod 256).

Bytes pattern(uint8_t level, size_t length) {
  // The sequence repeats after 256 bytes, which divides 2048, so full chunks of one level hold
  // identical plaintext. The conversion to uint8_t does the reduction modulo 256.
  Bytes b(length);
  for (size_t i = 0; i < length; ++i) b[i] = uint8_t(level + 7 * i);
  return b;
}

// FNV-1a, 64 bits: a fixed digest of a whole file.
uint64_t digest(const Bytes& b) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t c : b) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

// Takes two digits per byte and stops when fewer than two remain.
Bytes from_hex(const char* hex) {
  Bytes b;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) b.push_back(uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return b;
}

// The encrypted seeds of the fuzz corpus: one length byte, the key, then the
// encrypted file.
TEST(FileFormatKnownAnswers, CorpusSeedsDecryptToTheirKnownBytes) {
  struct Case {
    const char* seed;
    uint8_t level;
    size_t length;
  } cases[] = {
      {"level0_1", 0, 1},    {"level0_100", 0, 100}, {"level1_1", 1, 1},       {"level1_100", 1, 100},
      {"level1_2048", 1, 2048}, {"level2_1", 2, 1},  {"level2_100", 2, 100},   {"level3_1", 3, 1},
      {"level3_100", 3, 100}, {"level3_2100", 3, 2100},
  };
  const std::string key = "Open Sesame";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    std::ifstream in(std::string(KRF_SOURCE_DIR) + "/fuzz/corpus/crypto_decrypt/" + c.seed, std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the indexing below: the length byte, the 11 key bytes and at least one byte of file
    // must be there. The encrypted file then starts at offset 12.
    ASSERT_GT(seed.size(), 1 + key.size());
    ASSERT_EQ(seed[0], key.size());
    ASSERT_EQ(std::string(seed.begin() + 1, seed.begin() + 1 + long(key.size())), key);
    const Bytes file(seed.begin() + 1 + long(key.size()), seed.end());

    // Both flags are off, so a seed with any header or chunk damage would be refused rather than
    // decrypted.
    Decrypted d = decrypt(file, key.c_str(), {false, false});
    EXPECT_EQ(d.status, StreamStatus::ok);
    EXPECT_TRUE(d.report.header_check.key_ok && d.report.header_check.crc_ok);
    EXPECT_TRUE(d.report.damaged_chunks.empty());
    EXPECT_EQ(d.report.level, c.level);
    EXPECT_STREQ(d.report.source_name, "REPORT.DOC");
    EXPECT_EQ(d.report.dos_date, 0x5A21);
    EXPECT_EQ(d.report.dos_time, 0x6B3C);
    EXPECT_EQ(d.out, pattern(c.level, c.length));
    // And the same file comes out of encrypting those bytes today.
    EXPECT_EQ(encrypt(pattern(c.level, c.length), c.level, key.c_str()), file);
  }
  // The short seed is no encrypted file under its key.
  EXPECT_EQ(decrypt(Bytes{'a', 'b', 'c', 'd', 'e', 1, 0, 0, 0}, "abcde", {true, true}).status,
            StreamStatus::key_check_failed);
}

TEST(FileFormatKnownAnswers, OneByteFileAtEveryLevel) {
  // The 128-byte header (level and zero in the clear, the rest enciphered),
  // then the one record: the byte's CRC in the clear, low byte first, and
  // the enciphered byte.
  const char* expected[4] = {
      "0000778d00000000df6f20f801a9544190ed648a0dc2548a1251b83baeaa4bb7c20b45f2d264ff8f40db6e0d9a35e22dba5502e274"
      "0f9f50eb7e1daa0b9e3df7623fffef23f541fb8ecf801bae4dda752202942fbf70b44fdf902bbe5dea853212a43f5232c45fefa03b"
      "ce6dfa9542221ab56242d46fffb04bde7d0aa55bee8d000093",
      "0100778d00000000e6dcac2ae580578e03292b4cd4182ee3f8d0aec6b6302fcf478817fed509eac9211d21de80b385194688591633"
      "6cd3c48e037bef3d29fee2a1740a1dfb65d7f06fb3749f48bd2896077323971bc99b80573dda6da456501ba2e98b122997977643f1"
      "5351824bde6dce335c3d4ff87e3938ae9f9a25fb1643c1c092",
      "0200778d00000000df6f20f801a9544190ed648a0dc2548a1251b83baeaa4bb7c20b45f2d264ff8f40db6e0d9a35e22dba5502e274"
      "0f9f50eb7e1daa0b9e3df7623fffef23f541fb8ecf801bae4dda752202942fbf70b44fdf902bbe5dea853212a43f5232c45fefa03b"
      "ce6dfa9542221ab56242d46fffb04bde7d0aa55bee8d81c191",
      "0300778d00000000e6dcac2ae580578eb221d5fa67f9ad9a0bcc6edb8378031700a32cc96a66911e2724c9b37ee969921edd40c9eb"
      "90d63f6402b91f380fd981a909c481b777d36d040eaacb8bc1d9e7bdfdd590e1591c7b550029b9ec12344f314b1e50cb04ccc96577"
      "282fd5438eaaff7dc87699a1ee948e5a38ed660a3870400190",
  };
  // The CRC is taken over the plaintext: byte 01 gives 0xC0C1, stored as c1 c0. The last bytes 93,
  // 92, 91 and 90 are the plaintexts 0 to 3 XORed with 0x93, so a lone byte is treated alike at
  // all four levels. Levels 0 and 2 also share their enciphered header, while 1 and 3 agree in its
  // first 8 bytes and then part.
  for (uint8_t level = 0; level <= 3; ++level)
    EXPECT_EQ(encrypt(pattern(level, 1), level, "Open Sesame"), from_hex(expected[level])) << int(level);
}

// Lengths 2048 and 5000 pin the record split: 2048 ends in an empty record whose CRC is 0, and
// 5000 gives chunks of 2048, 2048 and 904 bytes. The first two CRCs of 5000 are equal because
// pattern() repeats within a chunk, so swapped full chunks would not show in them.
TEST(FileFormatKnownAnswers, LongerFilesAtEveryLevel) {
  struct Case {
    uint8_t level;
    size_t length;
    uint64_t digest;
    std::vector<uint16_t> record_crcs;  // in the clear, one per record
  } cases[] = {
      {0, 100, 0xa8fd9b855c448905, {0xf19f}},
      {0, 2048, 0x0c05f066b607ac64, {0x5d9d, 0x0000}},
      {0, 2100, 0x351ce1a615921e6e, {0x5d9d, 0x24f8}},
      {0, 5000, 0x4e752844e9a6b41a, {0x5d9d, 0x5d9d, 0xe501}},
      {1, 100, 0x1bfd9d3746b3ca10, {0xb922}},
      {1, 2048, 0xabef851f7b72272e, {0x47c5, 0x0000}},
      {1, 2100, 0x65dd2dbe9e2d7b7a, {0x47c5, 0xe42c}},
      {1, 5000, 0x3e1f749eca108a32, {0x47c5, 0x47c5, 0x88b1}},
      {2, 100, 0xe19da27ae2bbc550, {0x32e9}},
      {2, 2048, 0x864e7189e6da4fdd, {0x0de6, 0x0000}},
      {2, 2100, 0x93f1f9172f36add3, {0x0de6, 0x7ff9}},
      {2, 5000, 0x65d1f35f33efc16d, {0x0de6, 0x0de6, 0xcae5}},
      {3, 100, 0x3b8e280cfdf0e1cf, {0xc7ec}},
      {3, 2048, 0x113d0a5d59023f31, {0xddf9, 0x0000}},
      {3, 2100, 0x1f316b8138ec348b, {0xddf9, 0xad3b}},
      {3, 5000, 0xd674e2eda8281a09, {0xddf9, 0xddf9, 0xd8ce}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " length " + std::to_string(c.length));
    const Bytes f = encrypt(pattern(c.level, c.length), c.level, "Open Sesame");
    ASSERT_EQ(f.size(), encrypted_file_size(c.length));
    EXPECT_EQ(digest(f), c.digest);
    std::vector<uint16_t> crcs;
    // Stepping by the full record size lands on each CRC, since just the last record is short. An
    // empty last record is exactly two bytes long, so off + 1 is still inside the file.
    for (size_t off = kHeaderSize; off < f.size(); off += kRecordSize) crcs.push_back(uint16_t(f[off] | f[off + 1] << 8));
    EXPECT_EQ(crcs, c.record_crcs);
    EXPECT_EQ(decrypt(f, "Open Sesame").out, pattern(c.level, c.length));
  }
}

// The 127-byte case is one short of a header. Files too short to hold one get the same status as a
// wrong key, not a read error.
TEST(FileFormat, WrongKeyOrShortFileIsRefusedBeforeAnyOutput) {
  const Bytes f = encrypt(random_bytes(3000, 1), kLevelDesCbc, "Open Sesame");
  struct Case {
    const char* what;
    Bytes file;
    const char* key;
  } cases[] = {
      {"other letter case", f, "open sesame"},
      {"other key", f, "Open Sesame!"},
      {"prefix of the key", f, "Open Sesam"},
      {"127 bytes", Bytes(f.begin(), f.begin() + 127), "Open Sesame"},
      {"empty file", Bytes{}, "Open Sesame"},
      {"plain text", Bytes(200, 'x'), "Open Sesame"},
  };
  for (const Case& c : cases) {
    // Both flags are on to show that the most lenient policy still stops at the key check with
    // nothing written.
    Decrypted d = decrypt(c.file, c.key, {true, true});
    EXPECT_EQ(d.status, StreamStatus::key_check_failed) << c.what;
    EXPECT_FALSE(d.report.header_check.key_ok) << c.what;
    EXPECT_TRUE(d.out.empty()) << c.what;
  }
}

// The key is right and its enciphered copy untouched; a level outside 0 to 3 alone makes the check
// fail, again under the most lenient policy.
TEST(FileFormat, LevelByteOutsideRangeFailsTheKeyCheck) {
  Bytes f = encrypt(random_bytes(100, 2), kLevelDes, "Open Sesame");
  f[0] = 9;
  EXPECT_EQ(decrypt(f, "Open Sesame", {true, true}).status, StreamStatus::key_check_failed);
}

TEST(FileFormat, HeaderDamageIsFoundAfterTheKeyCheck) {
  const Bytes plain = random_bytes(3000, 3);
  for (uint8_t level = 0; level <= 3; ++level) {
    // Offsets 2 and 3 lie in the clear part. Offsets 120 and 127 lie in the last 8-byte block of
    // the header, so even in a chained mode the damage cannot spread into the key or salt fields,
    // and the key check still passes.
    for (size_t at : {size_t(2), size_t(3), size_t(120), size_t(127)}) {
      Bytes f = encrypt(plain, level, "Open Sesame");
      f[at] ^= 0x40;
      Decrypted refused = decrypt(f, "Open Sesame");
      EXPECT_EQ(refused.status, StreamStatus::header_refused) << int(level) << " " << at;
      EXPECT_TRUE(refused.report.header_check.key_ok);
      EXPECT_FALSE(refused.report.header_check.crc_ok);
      EXPECT_TRUE(refused.out.empty());
      Decrypted waved = decrypt(f, "Open Sesame", {true, false});
      EXPECT_EQ(waved.status, StreamStatus::ok) << int(level) << " " << at;
      EXPECT_EQ(waved.out, plain) << int(level) << " " << at;  // the salt lies before byte 120
    }
  }
}

TEST(FileFormat, ChunkDamageAndTruncationAreReportedPerChunk) {
  const Bytes plain = random_bytes(3 * 2048, 4);  // records at 128, 2178, 4228, then the empty one
  const Bytes good = encrypt(plain, kLevelDes, "Open Sesame");
  struct Case {
    const char* what;
    Bytes file;
    uint32_t damaged;  // first damaged record
    size_t written;    // bytes written when proceeding
  };
  Bytes flipped = good;
  // Skips the record's two CRC bytes and flips a bit in the body of record 1.
  flipped[2178 + 2 + 77] ^= 1;
  Bytes bad_crc = good;
  bad_crc[4228] ^= 0x80;
  // With the second flag on, whatever bytes exist are written, damaged or not. A cut 1000 bytes
  // into record 1 gives 2048 + 1000 = 3048, and a cut after one CRC byte gives 2048. Dropping the
  // empty final record loses no data, yet record 3 is reported, since without it a cut at a
  // boundary would pass for a complete file.
  std::vector<Case> cases = {
      {"flipped body byte", flipped, 1, 6144},
      {"flipped CRC", bad_crc, 2, 6144},
      {"cut inside a chunk", Bytes(good.begin(), good.begin() + 2178 + 2 + 1000), 1, 3048},
      {"cut inside a CRC", Bytes(good.begin(), good.begin() + 2179), 1, 2048},
      {"cut at a record boundary", Bytes(good.begin(), good.end() - 2), 3, 6144},
      {"body missing", Bytes(good.begin(), good.begin() + 128), 0, 0},
  };
  for (const Case& c : cases) {
    // The default policy stops at the first damaged record, so the report holds one number and the
    // output ends with the chunk before it: 2048 times that number.
    Decrypted stop = decrypt(c.file, "Open Sesame");
    EXPECT_EQ(stop.status, StreamStatus::chunk_refused) << c.what;
    ASSERT_EQ(stop.report.damaged_chunks, std::vector<uint32_t>{c.damaged}) << c.what;
    EXPECT_EQ(stop.out.size(), 2048 * size_t(c.damaged)) << c.what;  // nothing of the damaged chunk

    Decrypted go = decrypt(c.file, "Open Sesame", {false, true});
    EXPECT_EQ(go.status, StreamStatus::ok) << c.what;
    EXPECT_EQ(go.out.size(), c.written) << c.what;
    // Compares just the chunks before the damaged one, as the bytes of that chunk may be wrong or
    // missing.
    for (uint32_t i = 0; i < c.damaged; ++i)
      EXPECT_TRUE(std::equal(plain.begin() + 2048 * i, plain.begin() + 2048 * (i + 1), go.out.begin() + 2048 * i))
          << c.what;
  }
}

TEST(FileFormat, TwoSaltsGiveDifferentBodiesAndTheSameHeaderFields) {
  const Bytes plain = random_bytes(5000, 5);
  for (uint8_t level = 0; level <= 3; ++level) {
    const Bytes a = encrypt(plain, level, "Open Sesame", kSalt1), b = encrypt(plain, level, "Open Sesame", kSalt2);
    // Starts at 130 to pass the header and the first record's CRC, which is computed from the
    // plaintext and so is equal in both files.
    EXPECT_NE(Bytes(a.begin() + 130, a.end()), Bytes(b.begin() + 130, b.end())) << int(level);
    EncryptedFileHeader ha, hb;
    check_header(a.data(), a.size(), "Open Sesame", ha);
    check_header(b.data(), b.size(), "Open Sesame", hb);
    // Covers bytes 8 to 65 of the deciphered headers: name, key, date and time. It stops right
    // before the salt at 66, which must differ.
    EXPECT_TRUE(std::equal(ha.bytes.begin() + 8, ha.bytes.begin() + 66, hb.bytes.begin() + 8)) << int(level);
    EXPECT_NE(ha.salt(), hb.salt());
  }
}

TEST(FileFormat, ReadAndWriteErrorsAreNotEndOfData) {
  const Bytes f = encrypt(random_bytes(100, 6), kLevelDes, "Open Sesame");
  int dir = open("/", O_RDONLY | O_DIRECTORY);  // read() on it fails with EISDIR
  ASSERT_GE(dir, 0);
  MemFile out;
  EncryptParams p;
  p.key = "Open Sesame";
  // An unreadable source must not be taken for an empty one, which would produce a valid file with
  // no content.
  EXPECT_EQ(encrypt_stream(dir, out.fd(), p), StreamStatus::read_error);
  DecryptReport report;
  EXPECT_EQ(decrypt_stream(dir, out.fd(), "Open Sesame", {}, report), StreamStatus::read_error);
  close(dir);

  // Opening this Linux device succeeds and writes to it fail with ENOSPC, so the error arises in
  // the stream's own writing.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // The encrypted input is a valid file for this key, so decryption passes its checks and gets as
  // far as writing.
  MemFile src(random_bytes(100, 7)), enc(f);
  EXPECT_EQ(encrypt_stream(src.fd(), full, p), StreamStatus::write_error);
  EXPECT_EQ(decrypt_stream(enc.fd(), full, "Open Sesame", {}, report), StreamStatus::write_error);
  close(full);

  MemFile a, b;
  p.key = "";
  EXPECT_EQ(encrypt_stream(a.fd(), b.fd(), p), StreamStatus::bad_key);
  // This is 41 characters. Encryption refuses it, whereas derive_header_key silently uses the
  // first 40.
  p.key = "0123456789012345678901234567890123456789X";
  EXPECT_EQ(encrypt_stream(a.fd(), b.fd(), p), StreamStatus::bad_key);
}

// The engine's road: batches of records split between threads at chunk
// boundaries give the stream's bytes and the same per-chunk results.
TEST(FileFormat, ChunkBatchesOnTwoThreadsMatchTheStream) {
  const Bytes plain = random_bytes(10 * 2048 + 777, 8);
  const char* key = "Open Sesame";
  for (uint8_t level = 0; level <= 3; ++level) {
    const Bytes file = encrypt(plain, level, key);
    uint8_t header[kHeaderSize];
    KeyContext body;
    // Name, stamp and salt repeat those of encrypt(), or neither the header nor the records could
    // equal the stream's.
    ASSERT_EQ(make_encrypted_header(level, "REPORT.DOC", key, 0x5A21, 0x6B3C, kSalt1, header, body), 1);
    EXPECT_TRUE(std::equal(header, header + kHeaderSize, file.begin()));

    Bytes recs(chunk_records_size(plain.size(), true));
    // A split must fall on a multiple of 2048. Plaintext offset 6 * 2048 = 12288 then corresponds
    // to record offset 6 * 2050 = 12300, and the threads write to separate ranges of recs.
    const size_t split = 6 * 2048;
    // The flag says whether the batch ends the data, so the second thread alone passes true.
    // Starting at chunk 6 with the same key context gives the stream's bytes, which holds because
    // no cipher state carries over from one chunk to the next.
    std::thread t1([&] { encipher_chunks(level, body, plain.data(), split, false, recs.data()); });
    std::thread t2([&] {
      encipher_chunks(level, body, plain.data() + split, plain.size() - split, true, recs.data() + 6 * kRecordSize);
    });
    t1.join();
    t2.join();
    EXPECT_TRUE(std::equal(recs.begin(), recs.end(), file.begin() + 128)) << int(level);

    EncryptedFileHeader plain_header;
    HeaderCheck hc = check_header(file.data(), file.size(), key, plain_header);
    ASSERT_TRUE(hc.key_ok && hc.crc_ok);
    KeyContext rbody;
    // Needs the header that check_header has deciphered, as the body key depends on the salt
    // stored there.
    ASSERT_EQ(prepare_body_key(rbody, key, plain_header), 1);
    // Room for 11 full chunks, although the last one holds 777 bytes, and one ChunkCheck per
    // record.
    Bytes out(11 * 2048);
    std::vector<ChunkCheck> checks(11);
    const uint8_t* body_bytes = file.data() + 128;
    size_t body_len = file.size() - 128;
    size_t n1 = 0, n2 = 0;
    std::thread d1([&] { n1 = decipher_chunks(level, rbody, body_bytes, 6 * kRecordSize, false, out.data(), checks.data()); });
    std::thread d2([&] {
      n2 = decipher_chunks(level, rbody, body_bytes + 6 * kRecordSize, body_len - 6 * kRecordSize, true,
                           out.data() + split, checks.data() + 6);
    });
    // The counts are written by the threads through references, so both joins must come before
    // they are read. Here they are 12288 and 4 * 2048 + 777 = 8969.
    d1.join();
    d2.join();
    ASSERT_EQ(n1 + n2, plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin())) << int(level);
    for (size_t i = 0; i < 11; ++i) {
      EXPECT_TRUE(checks[i].crc_ok()) << i;
      // The second batch fills checks from index 6, so its fifth record is index 10, the one that
      // must be marked last.
      EXPECT_EQ(checks[i].last, i == 10) << i;
    }
  }
}

// The limit is 8 characters, a dot and 3 more: 12345678.123 passes and a ninth character before
// the dot fails. Empty and dot-only names, drive and directory separators, wildcards and control
// characters including 0x7F are refused.
TEST(FileFormat, PlainDosNames) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"REPORT.DOC", true}, {"A", true},        {"12345678.123", true}, {"~FILE.~00", true},
      {"", false},          {".", false},       {"..", false},          {"C:AUTOEXEC.BAT", false},
      {"..\\WIN.INI", false}, {"DIR/FILE", false}, {"BAD\x01.TXT", false}, {"BELL\x7F", false},
      {"123456789.123", false}, {"*.*", false},  {"FILE?.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_plain_dos_name(c.name), c.ok) << c.name;
}

TEST(FileFormat, SourceNameFieldWithoutTerminatorIsRefused) {
  EncryptedFileHeader h;
  // Fills all 13 bytes of the name field, leaving no terminator. The key field follows at byte 21,
  // so a copy that ran on to the next zero would take in key bytes; the name must come back empty
  // instead.
  std::memset(h.bytes.data() + 8, 'A', 13);
  char name[kNameFieldSize];
  EXPECT_EQ(h.source_name(name), 0);
  EXPECT_STREQ(name, "");
}

}  // namespace
}  // namespace krf
