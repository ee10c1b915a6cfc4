// Decodes arbitrary text in memory through postwrap's own decoder, the two
// ways a user can: into a named destination and into the name its header
// stores.  No file is touched (the file-level target, postwrap_decode.cpp,
// covers the files).  Stops hard when a rule does not hold:
// - a success gives exactly the length the header line states, and the
//   whole-file check it keeps, when it keeps one;
// - the stored name is taken only when it is a plain file name, and then
//   decodes the same bytes with the same result as the named destination;
// - the messages carry no control character but the line end and the bell,
//   and no bidirectional control, whatever the text holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/file_names.hpp"
#include "common/whole_check.hpp"
#include "postwrap/armour.hpp"
#include "postwrap/postwrap.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Whether a message could change the terminal it is written to.
bool message_safe(const char* text, size_t size) {
  const std::string_view s(text, size);
  for (size_t i = 0; i < s.size();) {
    uint32_t c = 0;
    const size_t n = krf::utf8_sequence(s, i, c);
    if (n == 0) return false;
    if (c < 0x20 && c != '\n' && c != '\a') return false;
    if (c >= 0x7F && c < 0xA0) return false;
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      return false;
    i += n;
  }
  return true;
}

// One decode; its messages are checked and dropped.
int decode(const uint8_t* data, size_t size, const char* destination, std::vector<uint8_t>& decoded) {
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  if (!out) std::abort();
  const int status = postwrap::postwrap_decode_text(data, size, "in.txt", destination, decoded, out);
  std::fclose(out);
  check(message_safe(text, length));
  std::free(text);
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace postwrap;
  std::vector<uint8_t> named, stored;
  const int status = decode(data, size, "out.bin", named);
  const int stored_status = decode(data, size, nullptr, stored);

  ArmourHeader h;
  uint16_t crc = 0, computed = 0;
  const bool header = size >= kLineChars && parse_header_line(data, h, crc, computed) == HeaderCheck::ok;
  if (status == 1) {
    check(header && named.size() == h.length);
    if (h.has_check) check(krf::whole_check_of(named.data(), named.size()) == h.check);
  }
  if (header && krf::is_plain_file_name(h.name)) {
    check(stored_status == status && stored == named);
  } else {
    check(stored_status == 0 && stored.empty());
  }
  return 0;
}
