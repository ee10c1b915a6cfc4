// The help index loader and page reader on arbitrary bytes.  The input is an
// index file (its first 600 bytes, or fewer) followed by a help text; every
// record is looked up and its page read from memory and from a stream, and
// the two readings must agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "help/help_index.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krf;
  const size_t inx_size = size < kHelpIndexSize ? size : kHelpIndexSize;

  HelpIndex index;
  std::FILE* inx = size ? fmemopen(const_cast<uint8_t*>(data), inx_size, "rb") : nullptr;
  load_help_index(index, inx);
  if (inx) std::fclose(inx);

  const std::span<const uint8_t> text(data + inx_size, size - inx_size);
  std::FILE* txt = text.empty() ? nullptr : fmemopen(const_cast<uint8_t*>(text.data()), text.size(), "rb");
  for (size_t k = 0; k < kHelpIndexRecords; ++k) {
    const auto offset = find_help_page(index, help_record_location(index, k));
    if (!offset) continue;
    const HelpPage page = read_help_page(text, *offset);
    if (txt) {
      const HelpPage again = read_help_page(txt, *offset);
      if (again.ops != page.ops || again.ended_by_mark != page.ended_by_mark) std::abort();
    }
  }
  if (txt) std::fclose(txt);
  return 0;
}
