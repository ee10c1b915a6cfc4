// The age header's reader, in memory, and the key unwrapping after it.
//
// Whatever the reader accepts must hold its rules: the header is a prefix
// of the input, one byte less of it is only a beginning (need_more), and the
// writer, given the stanzas read, makes the same bytes up to the MAC (the
// reader takes canonical headers only).  Then the stanzas go through the
// unwrapping with an X25519 identity and a passphrase (work factors kept
// small), which must never say ok to a header whose MAC it did not check.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cipher/age_header.hpp"
#include "cipher/age_wrap.hpp"

using namespace krf::age;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The identity of the community test vectors, so their seeds get past the
// stanza.
constexpr char kIdentity[] = "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0";

const Identities& identities() {
  static const Identities ids = [] {
    Identities i;
    X25519Identity id;
    parse_identity(kIdentity, id);
    i.x25519.push_back(id);
    i.passphrases.emplace_back(std::string_view("password"));
    i.max_work_factor = 10;
    return i;
  }();
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Header h;
  size_t len = 0;
  const HeaderParse r = parse_header(data, size, h, len);
  if (r != HeaderParse::ok) {
    check(len == 0 && h.stanzas.empty());
    return 0;
  }
  check(len <= size && len <= kMaxHeaderSize && !h.stanzas.empty());
  check(h.bytes.size() == len && std::memcmp(h.bytes.data(), data, len) == 0);
  Header shorter;
  size_t shorter_len = 0;
  check(parse_header(data, len - 1, shorter, shorter_len) == HeaderParse::need_more);

  FileKey key;
  std::string text;
  check(write_header(h.stanzas, key, text));
  const size_t mac_line = 4 + 43 + 1;
  check(text.size() == len && std::memcmp(text.data(), data, len - mac_line) == 0);
  check(header_mac_ok(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key));

  const HeaderSummary sum = describe_header(h);
  check(sum.x25519 + sum.scrypt + sum.other_types.size() == h.stanzas.size());
  FileKey got;
  if (unwrap_file_key(h, identities(), got) == UnwrapResult::ok) check(header_mac_ok(h, got));
  return 0;
}
