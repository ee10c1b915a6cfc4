// Input: one byte k, then k mod 48 key bytes, then the encrypted file.
// Runs the reader three ways over the same bytes (header check and one
// batch over the whole body; the batch split at a record boundary; the
// record-by-record reader of the tests over a file descriptor) and stops
// hard if they disagree.  Keys of 0 or more than 40 characters are part of
// the game.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cipher/file_format.hpp"
#include "tests/support/legacy_stream.hpp"

using namespace krf;

namespace {

int memory_fd() {
  static int fd = memfd_create("krf-fuzz", 0);
  return fd;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t klen = data[0] % 48;
  if (klen > size - 1) klen = size - 1;
  char key[48] = {};
  std::memcpy(key, data + 1, klen);  // an embedded NUL just shortens the key
  const uint8_t* file = data + 1 + klen;
  size_t flen = size - 1 - klen;

  EncryptedFileHeader plain;
  HeaderCheck hc = check_header(file, flen, key, plain);
  char name[kNameFieldSize];
  if (plain.source_name(name)) (void)is_plain_dos_name(name);
  if (!hc.key_ok) return 0;

  KeyContext body;
  check(prepare_body_key(body, key, plain) == 1);
  const uint8_t* recs = file + kHeaderSize;
  size_t rlen = flen - kHeaderSize;
  size_t count = chunk_record_count(rlen, true);
  std::vector<uint8_t> out(count * kChunkSize), out2(count * kChunkSize);
  std::vector<ChunkCheck> checks(count), checks2(count);
  size_t produced = decipher_chunks(plain.level(), body, recs, rlen, true, out.data(), checks.data());

  size_t whole = rlen / kRecordSize / 2;  // split after this many records
  size_t p1 = decipher_chunks(plain.level(), body, recs, whole * kRecordSize, false, out2.data(), checks2.data());
  size_t p2 = decipher_chunks(plain.level(), body, recs + whole * kRecordSize, rlen - whole * kRecordSize, true,
                              out2.data() + whole * kChunkSize, checks2.data() + whole);
  check(p1 + p2 == produced);
  check(out == out2);

  int fd = memory_fd();
  if (fd < 0) return 0;
  // Written over the last input, then cut to this one's length: the pages
  // stay, so no input pays for freeing and faulting them in again.
  check(pwrite(fd, file, flen, 0) == long(flen));
  check(ftruncate(fd, off_t(flen)) == 0);
  lseek(fd, 0, SEEK_SET);
  DecryptReader r;
  HeaderCheck hc2;
  check(begin_decrypt(r, fd, key, hc2) == StreamStatus::ok);
  check(hc2.key_ok && hc2.crc_ok == hc.crc_ok);
  uint8_t chunk[kChunkSize];
  ChunkCheck c;
  size_t i = 0, total = 0;
  while (next_decrypted_chunk(r, chunk, c) == 1) {
    check(i < count);
    check(c.length == checks[i].length && c.crc_ok() == checks[i].crc_ok() && c.last == checks[i].last);
    check(std::memcmp(chunk, out.data() + i * kChunkSize, c.length) == 0);
    total += c.length;
    ++i;
  }
  check(i == count && total == produced);
  return 0;
}
