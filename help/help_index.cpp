/*
 * Loads the fixed-size help index, looks up locations in it and cuts single pages out of the help
 * text. A caller fills a HelpIndex, turns a location number into a byte offset with
 * find_help_page, then has read_help_page turn the bytes at that offset into display operations.
 * Both page readers feed one build_page, so memory and stream sources give the same operations for
 * the same bytes. The index stays in its raw file form, and the record functions decode or encode
 * it on each use.
 */
#include "help/help_index.hpp"

#include <algorithm>
#include <memory>

#include "common/bytes.hpp"

namespace krf {

HelpState help_state;

void reset_help_state() { help_state = HelpState{}; }

// The record number is not checked here, so it must be below kHelpIndexRecords. Record 3 starts at
// byte 18: its location is in bytes 18-19 and its offset in bytes 20-23.
uint16_t help_record_location(const HelpIndex& index, size_t record) {
  return get_le16(index.bytes.data() + record * kHelpIndexRecordSize);
}

uint32_t help_record_offset(const HelpIndex& index, size_t record) {
  return get_le32(index.bytes.data() + record * kHelpIndexRecordSize + 2);
}

void set_help_record(HelpIndex& index, size_t record, uint16_t location, uint32_t offset) {
  uint8_t* p = index.bytes.data() + record * kHelpIndexRecordSize;
  put_le16(p, location);
  put_le32(p + 2, offset);
}

std::string help_file_path(std::string_view help_path, std::string_view name) {
  std::string path(help_path);
  // A path ending in a colon, such as "C:", means the current directory of that drive; a backslash
  // added there would change it to the root.
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  path += name;
  return path;
}

void load_help_index(HelpIndex& index, std::FILE* stream) {
  index.bytes.fill(0);
  if (!stream) return;
  size_t got = 0;
  while (got < kHelpIndexSize) {
    const int c = std::fgetc(stream);
    if (c == EOF) break;
    index.bytes[got++] = static_cast<uint8_t>(c);
  }
  if (std::ferror(stream)) {
    index.bytes.fill(0);
    return;
  }
  // A record the file did not hold completely is unusable: a location with
  // half an offset would send the viewer to the wrong page.
  const size_t whole = got - got % kHelpIndexRecordSize;
  // With 20 bytes read, whole is 18: records 0 to 2 stay, and the two stray bytes are cleared.
  std::fill(index.bytes.begin() + static_cast<std::ptrdiff_t>(whole), index.bytes.end(), uint8_t{0});
}

void load_help_index(const char* host_path) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // unique_ptr does not call its deleter on null, so a null path or a failed open simply passes
  // null on, and the stream overload leaves the zeros.
  std::unique_ptr<std::FILE, Closer> f(host_path ? std::fopen(host_path, "rb") : nullptr);
  load_help_index(help_state.index, f.get());
}

std::optional<uint32_t> find_help_page(const HelpIndex& index, uint16_t location) {
  // Without this test, 0 would match a zero-filled record and FFFFh an unused one, and their
  // offsets would be taken for pages.
  if (location == kHelpNoLocation || location == kHelpUnusedLocation) return std::nullopt;
  for (size_t k = 0; k < kHelpIndexRecords; ++k)
    if (help_record_location(index, k) == location) return help_record_offset(index, k);
  return std::nullopt;
}

namespace {

// Builds the operations of one page from a byte source; next() gives the
// next byte or -1 at the end.
template <class Next>
HelpPage build_page(Next next) {
  HelpPage page;
  for (size_t taken = 0;; ++taken) {
    const int c = next();
    if (c < 0) break;
    if (c == kHelpPageEnd) {
      page.ended_by_mark = true;
      break;
    }
    // Tested after the end of data and the mark, so a page of exactly kHelpPageMaxBytes bytes
    // followed by "#" is not cut. The count includes skipped carriage returns and colour switches.
    if (taken == kHelpPageMaxBytes) {
      page.cut = true;
      break;
    }
    switch (c) {
      case 0x0D:
        break;
      case 0x0A:
        page.ops.push_back({HelpOpKind::new_line, {}});
        break;
      case kHelpToggleText:
        page.ops.push_back({HelpOpKind::toggle_text, {}});
        break;
      case kHelpToggleBackground:
        page.ops.push_back({HelpOpKind::toggle_background, {}});
        break;
      default:
        // Neighbouring shown bytes share one operation, even across a skipped 0Dh. "ab", 0Ah, "c"
        // gives show "ab", new_line, show "c".
        if (page.ops.empty() || page.ops.back().kind != HelpOpKind::show) page.ops.push_back({HelpOpKind::show, {}});
        page.ops.back().bytes += static_cast<char>(c);
        break;
    }
  }
  return page;
}

}  // namespace

HelpPage read_help_page(std::span<const uint8_t> text, uint32_t offset) {
  size_t at = offset;
  return build_page([&]() -> int { return at < text.size() ? text[at++] : -1; });
}

HelpPage read_help_page(std::FILE* stream, uint32_t offset) {
  if (!stream) return {};
  // Seek from the start in steps that fit a long on every host.
  if (std::fseek(stream, 0, SEEK_SET) != 0) return {};
  uint32_t left = offset;
  while (left > 0) {
    const uint32_t step = left > 0x40000000u ? 0x40000000u : left;
    if (std::fseek(stream, static_cast<long>(step), SEEK_CUR) != 0) return {};
    left -= step;
  }
  return build_page([&]() -> int {
    const int c = std::fgetc(stream);
    return c == EOF ? -1 : c;
  });
}

std::string help_page_cut_text() {
  return "\n\n   ... This page is longer than " + std::to_string(kHelpPageMaxBytes) +
         " bytes: the rest is not shown.\n";
}

std::string help_not_found_text(std::string_view help_path) {
  std::string s = "\n\n\n\n   No help available for this help/manual location.";
  s += "\n   Please ensure ";
  s += kHelpTextName;
  s += " and ";
  s += kHelpIndexName;
  s += " are in default directory.";
  s += "\n\n   Installed path: ";
  s += help_path;
  return s;
}

std::string help_open_error_text(std::string_view help_path) {
  std::string s = "\n\n\n\n   Error opening ";
  s += kHelpTextName;
  s += "!  Both ";
  s += kHelpTextName;
  s += " AND ";
  s += kHelpIndexName;
  s += " must";
  s += "\n   be available in the installed path before it can be accessed!";
  s += "\n\n   Installed path: ";
  s += help_path;
  return s;
}

}  // namespace krf
