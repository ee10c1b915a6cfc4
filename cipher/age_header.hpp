// The age v1 header: the version line, one or more recipient stanzas, and
// the MAC line.
//
//   age-encryption.org/v1
//   -> X25519 XEl0dJ6y3C7KZkgmgWUicg63EyXJiwBJW8PdYJ/cYBE
//   qRS0AMjdjPvZ/WT08U2KL4G+PIooA3hy38SvLpvaC1E
//   --- HK2NmOBN9Dpq0Gw6xMCuhFcQlQLvZ/wQUi/2scLG75s
//
// The reader is strict, as the age v1 specification asks: LF line endings
// only; stanza arguments are non-empty runs of visible ASCII separated by
// single spaces; a stanza body is canonical unpadded base64 in lines of
// exactly 64 columns ended by one shorter line (possibly empty); the MAC is
// the canonical encoding of 32 bytes.  The payload starts right after the
// MAC line's LF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cipher/age_format.hpp"

namespace krf::age {

// A header longer than this is refused (room for thousands of recipients).
// A reader going through a stream never holds more of it than this.
constexpr size_t kMaxHeaderSize = size_t(1) << 20;

constexpr char kVersionLine[] = "age-encryption.org/v1\n";
constexpr size_t kVersionLineSize = sizeof kVersionLine - 1;

struct Stanza {
  std::vector<std::string> args;  // the type first, then its arguments
  std::vector<uint8_t> body;
  const std::string& type() const { return args.front(); }
};

struct Header {
  std::vector<Stanza> stanzas;
  std::vector<uint8_t> bytes;  // the header as read, through the MAC line's LF
};

enum class HeaderParse : uint8_t {
  ok,
  need_more,  // everything so far is a valid beginning: read more and parse again
              // (at the end of the input it is a truncated header)
  malformed,  // not an age v1 header, or one this reader must refuse
};

// Parses the header at the start of data[0..n).  On ok, out holds it and
// header_len is its length (the payload starts at data + header_len).  A
// caller reading a stream calls again with more bytes after need_more; no
// header is found past kMaxHeaderSize bytes (malformed).
HeaderParse parse_header(const uint8_t* data, size_t n, Header& out, size_t& header_len);

// True when the header's MAC is HMAC-SHA-256 under HKDF-SHA-256(file key,
// no salt, "header") over its bytes up to and including "---".  header and
// header_len as parse_header accepted them.
bool header_mac_ok(const uint8_t* header, size_t header_len, const FileKey& file_key);
bool header_mac_ok(const Header& header, const FileKey& file_key);

// The header text for the stanzas, with its MAC under file_key.  False when
// a stanza has no type or an argument that is empty or not visible ASCII
// (out is then empty).
bool write_header(const std::vector<Stanza>& stanzas, const FileKey& file_key, std::string& out);

// True for a stanza argument: one or more visible ASCII characters.
bool valid_stanza_argument(const std::string& arg);

}  // namespace krf::age
