// A whole age file read in memory, the way a reader must: armor, header,
// file key, nonce, then the chunks, releasing each chunk's plaintext once it
// is authenticated (so what was released before a payload failure is kept).
// For the tests and the fuzz targets only; the programs read through the
// file run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cipher/age_payload.hpp"
#include "cipher/age_wrap.hpp"

namespace krf::age::test {

enum class Outcome : uint8_t { success, header_failure, hmac_failure, armor_failure, payload_failure, no_match };
const char* outcome_name(Outcome o);

enum class ArmorMode : uint8_t { detect, binary, armored };

struct ReadOptions {
  ArmorMode armor = ArmorMode::detect;
  // 0: the chunks cut at their fixed offsets and opened with
  // open_stream_chunk, as a file run does; otherwise the chunk stream fed to
  // a PayloadReader in pieces of this many bytes.
  size_t feed_step = 0;
};

struct ReadResult {
  Outcome outcome = Outcome::header_failure;
  std::vector<uint8_t> plaintext;  // everything released
  UnwrapResult unwrap = UnwrapResult::ok;
  PayloadError payload;
};

ReadResult age_read_all(const uint8_t* data, size_t n, const Identities& ids, const ReadOptions& options = {});

}  // namespace krf::age::test
