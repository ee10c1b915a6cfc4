// The help index and the help text it points into.
//
// KRF_HM.INX is 100 records of 6 bytes, no header: a 16-bit location number
// and the 32-bit byte offset of that location's page in KRF_HM.TXT, both
// little-endian.  KRF_HM.TXT is code-page-437 text cut into pages; a page
// runs from its offset up to (not including) the first "#", or to the end of
// the file.  Inside a page 0Dh is skipped, 0Ah starts a new line, 1Eh
// switches the text colour (main <-> secondary text colour) and 1Fh the
// background (alternate <-> secondary background); every other byte is shown
// through the window's character output.
//
// This file holds no screen code: the viewer turns a HelpPage into window
// output.  Files are taken as host paths or open streams; forming the DOS
// name from the help/manual directory is help_file_path().
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krf {

inline constexpr size_t kHelpIndexRecords = 100;
inline constexpr size_t kHelpIndexRecordSize = 6;
inline constexpr size_t kHelpIndexSize = kHelpIndexRecords * kHelpIndexRecordSize;
static_assert(kHelpIndexSize == 600);

inline constexpr char kHelpTextName[] = "KRF_HM.TXT";
inline constexpr char kHelpIndexName[] = "KRF_HM.INX";

inline constexpr uint8_t kHelpPageEnd = 0x23;          // "#"
inline constexpr uint8_t kHelpToggleText = 0x1E;       // main <-> secondary text colour
inline constexpr uint8_t kHelpToggleBackground = 0x1F; // alternate <-> secondary background

// Location numbers that never name a page.  An unused record of an index
// written by the help builder holds kHelpUnusedLocation; a record the loader
// could not read holds zeros.  Lookups of either never succeed.
inline constexpr uint16_t kHelpNoLocation = 0;
inline constexpr uint16_t kHelpUnusedLocation = 0xFFFF;
inline constexpr uint32_t kHelpUnusedOffset = 0xFFFFFFFF;

// The index as read, 600 bytes.
struct HelpIndex {
  std::array<uint8_t, kHelpIndexSize> bytes{};
};

uint16_t help_record_location(const HelpIndex& index, size_t record);
uint32_t help_record_offset(const HelpIndex& index, size_t record);
void set_help_record(HelpIndex& index, size_t record, uint16_t location, uint32_t offset);

// The program-wide help state: the index loaded with the configuration.
struct HelpState {
  HelpIndex index;
};
extern HelpState help_state;
void reset_help_state();

// "help_path" + "\" (unless empty or already ending in "\" or ":") + name.
// The result is a DOS path; the drive layer maps it to the host.
std::string help_file_path(std::string_view help_path, std::string_view name);

// Fills the index with zeros, then reads up to 600 bytes from the stream
// (a null stream leaves the zeros).  A read error zeros everything again.
// A file shorter than 600 bytes leaves the records it did not hold
// completely as zeros, so none of them can be found.  Does not close the
// stream.
void load_help_index(HelpIndex& index, std::FILE* stream);

// Opens the host file read-only ("rb") and loads it into help_state.index;
// a file that cannot be opened leaves an all-zero index.
void load_help_index(const char* host_path);

// The offset of the first record whose location is the one asked for.
// Locations 0 and FFFFh are never found.
std::optional<uint32_t> find_help_page(const HelpIndex& index, uint16_t location);

// One page, as display operations in order.
enum class HelpOpKind : uint8_t {
  show,               // bytes to show in the current colours (may hold tab or backspace)
  new_line,           // a line feed
  toggle_text,        // 1Eh
  toggle_background,  // 1Fh
};

struct HelpOp {
  HelpOpKind kind = HelpOpKind::show;
  std::string bytes;  // code-page-437 bytes, only for show

  bool operator==(const HelpOp&) const = default;
};

struct HelpPage {
  std::vector<HelpOp> ops;
  bool ended_by_mark = false;  // true: a "#" ended it; false: the end of the file (or the cut)
  bool cut = false;            // longer than kHelpPageMaxBytes: the rest was not read
};

// A page is read up to this many bytes (its "#" not counted): a text without
// page-end marks costs no more time or memory than this, however long it
// is.  Eight times the largest page the help builder writes (22 lines of 77
// columns with their line ends and colour switches).
inline constexpr size_t kHelpPageMaxBytes = 16384;

// The page at offset in the text file's bytes.  An offset at or past the end
// gives an empty page.
HelpPage read_help_page(std::span<const uint8_t> text, uint32_t offset);

// The same from an open stream: seeks to offset and reads until "#", the end
// of the file, a read error or the cut.  A failed seek gives an empty page.
HelpPage read_help_page(std::FILE* stream, uint32_t offset);

// The line the viewer writes after a page that was cut.
std::string help_page_cut_text();

// The texts the viewer writes when a location has no page, or when the help
// text cannot be opened; help_path is the help/manual directory as configured.
std::string help_not_found_text(std::string_view help_path);
std::string help_open_error_text(std::string_view help_path);

}  // namespace krf
