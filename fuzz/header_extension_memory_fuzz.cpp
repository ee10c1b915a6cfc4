// The header extension's reader in memory, on the same inputs as the
// file-level target (header_extension_fuzz.cpp): 58 bytes for the header's
// reserved area (bytes 70..127, as a writer might have left them), one byte
// of level, then the body as it stands in the file.  The body is deciphered
// in memory and its whole-file check made.  No file, no thread and no header
// cipher: the file run over the same bytes is the file-level target's, the
// header's cipher and CRC the encrypted-file reader's.  Stops hard when the
// reader's rules do not hold:
// - a name kept is a plain host name that fits; mode and length in range;
// - what was read is written back and read again unchanged;
// - the length and check a writer records for the deciphered body read back
//   as recorded, and the extension's other fields stay as they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cipher/file_format.hpp"
#include "cipher/header_extension.hpp"
#include "fuzz/header_extension_rules.hpp"
#include "common/whole_check.hpp"

using namespace krf;
using namespace krf::fuzz;

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kArea + 1) return 0;
  HeaderExtension x;
  const EncryptedFileHeader h = header_of_input(data, x);

  // The body in memory, and the length and check a writer would record for
  // what it deciphers to.  The body key comes from the key and the salt
  // alone, the same for every input: it is made once.
  static KeyContext body;
  static const bool body_made = prepare_body_key(body, kKey, h) == 1;
  check(body_made);
  const uint8_t* records = data + kArea + 1;
  const size_t length = size - kArea - 1;
  const size_t count = chunk_record_count(length, true);
  std::vector<uint8_t> out(count * kChunkSize);
  std::vector<ChunkCheck> checks(count);
  const size_t produced = decipher_chunks(h.level(), body, records, length, true, out.data(), checks.data());
  HeaderExtension w = x;
  w.present = true;
  w.has_whole = true;
  w.length = produced;
  w.check = whole_check_of(out.data(), produced);
  EncryptedFileHeader recorded = h;
  put_header_extension(recorded, w);
  const HeaderExtension r = read_header_extension(recorded);
  check(r.present && r.has_whole && r.length == produced && r.check == w.check);
  check(r.has_mode == x.has_mode && r.mode == x.mode && r.host_name == x.host_name);
  return 0;
}
