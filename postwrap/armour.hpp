// The armoured text format: fixed 66-byte lines, each guarded by its own
// CRC-16/ARC, the first line a header with the file's name, DOS date and time
// and exact length, the rest carrying 45 bytes each in 60 printable characters.
//
// Everything here works on memory only; postwrap.cpp does the files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/dos_time.hpp"
#include "common/whole_check.hpp"

namespace postwrap {

using krf::DosStamp;

inline constexpr size_t kLineBytes = 66;      // 64 characters and CR LF
inline constexpr size_t kLineChars = 64;      // a line without its CR LF
inline constexpr size_t kBytesPerLine = 45;   // source bytes per data line
inline constexpr size_t kNameField = 12;      // header bytes 11..22
inline constexpr uint64_t kMaxLength = 999999999999ULL;  // 12 decimal digits
inline constexpr char kMarker[] = "Pwrap01";

// The header's padding (bytes 43..63, '/' in a text written without it)
// carries the whole-file check of the source bytes: kCheckMark at byte 43,
// then its 16 lower-case hexadecimal digits, then '/'.
inline constexpr size_t kCheckOffset = 43;
inline constexpr char kCheckMark = 'W';

struct ArmourHeader {
  std::string name;  // as stored: at most 12 bytes, no '/'
  DosStamp stamp;
  uint64_t length = 0;
  bool has_check = false;     // false: the padding holds no check (all '/')
  krf::WholeCheckValue check{};
};

// Number of data lines for a source of `length` bytes: one per 45 bytes, and
// always one more holding the rest (or only zeros when the length is a
// multiple of 45).
inline uint64_t data_line_count(uint64_t length) { return length / kBytesPerLine + 1; }

// Size of the whole text for a source of `length` bytes.
inline uint64_t armoured_size(uint64_t length) { return kLineBytes * (data_line_count(length) + 1); }

// The name the header stores for a host base name: the name itself when it
// has at most 12 bytes and is a plain file name (common/file_names.hpp)
// without blanks at either end,
// otherwise its DOS alias in the NAME~1.EXT form, upper case.
std::string header_name_for(std::string_view base_name);

// Writes the 66-byte header line.  header.name must hold at most 12 bytes and
// header.length at most kMaxLength.
void format_header_line(const ArmourHeader& header, uint8_t* line);

// Writes the line's CRC (four lowercase hexadecimal characters) over its
// first four bytes, from bytes 4..63: the last step of format_header_line,
// and how a line changed afterwards is made to pass the CRC again.
void sign_header_line(uint8_t* line);

enum class HeaderCheck { ok, not_armour, bad_crc };

// Reads a header line given as its 64 characters (without the line end).
// Checks the marker and the CRC; on bad_crc, stored_crc and computed_crc tell
// the two values.  The name is bytes 11..22 up to the first '/', with blanks
// at either end removed; date and time are hexadecimal in either case, a
// character that is no hexadecimal digit counting as 0; the length must be
// 12 decimal digits.  The whole-file check is read when the padding holds
// the mark and 16 lower-case hexadecimal digits; any other padding reads as
// a header without one.
HeaderCheck parse_header_line(const uint8_t* chars, ArmourHeader& header, uint16_t& stored_crc,
                              uint16_t& computed_crc);

// Encodes 45 source bytes into a whole 66-byte data line (CRC, 60 characters,
// CR LF).
void encode_data_line(const uint8_t* in45, uint8_t* line);

// Encodes `lines` consecutive data lines: 45 * lines bytes in, 66 * lines out.
void encode_data_lines(const uint8_t* in, size_t lines, uint8_t* out);

// Decodes the 60 characters of a data line (bytes 4..63) into 45 bytes.
void decode_data_chars(const uint8_t* chars60, uint8_t* out45);

// decode_data_chars and data_line_crc in one pass: decodes the 60
// characters into 45 bytes and returns the CRC the line should carry.
uint16_t decode_data_line(const uint8_t* chars60, uint8_t* out45);

// Where the processor has them (AVX-512 with VBMI and carry-less
// multiplication), encode_data_lines and decode_data_line use vector forms
// of the same work; the plain forms stay for other processors and for the
// tests, which hold the two against each other.
bool line_vectors_available();
void encode_data_lines_plain(const uint8_t* in, size_t lines, uint8_t* out);
uint16_t decode_data_line_plain(const uint8_t* chars60, uint8_t* out45);

// The CRC a data line should carry, over its 60 characters and CR LF as sent.
uint16_t data_line_crc(const uint8_t* chars60);

// Four hexadecimal characters to a value; either case; any other character
// counts as 0.
uint16_t parse_hex4(const uint8_t* p);

}  // namespace postwrap
