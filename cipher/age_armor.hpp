// The age format's ASCII armor: strict PEM (RFC 7468, section 3) with the
// label "AGE ENCRYPTED FILE".
//
//   -----BEGIN AGE ENCRYPTED FILE-----
//   <padded base64, 64 columns a line; the last line shorter or full>
//   -----END AGE ENCRYPTED FILE-----
//
// Written with LF.  Read strictly: whitespace is taken before the BEGIN
// line and after the END line, and lines may end with LF or CRLF; nothing
// else is: no headers, no empty lines, no spaces in lines, no line longer
// than 64 columns, no short line but the last, canonical base64 with its
// padding only at the very end.  An armor with no lines between BEGIN and
// END holds no bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krf::age {

constexpr char kArmorBegin[] = "-----BEGIN AGE ENCRYPTED FILE-----";
constexpr char kArmorEnd[] = "-----END AGE ENCRYPTED FILE-----";
constexpr size_t kArmorColumns = 64;

// Detection on the first bytes of an input (as many as the caller has; the
// whole intro line or BEGIN line must be among them).
// The binary format: starts with "age-encryption.org/v1\n".
bool looks_like_age(const uint8_t* prefix, size_t n);
// The armor: after optional whitespace, the BEGIN line's text.
bool looks_armored(const uint8_t* prefix, size_t n);

// Turns binary into armor, fed in pieces of any size.
class ArmorEncoder {
 public:
  // Appends the text of data[0..n) to out: the BEGIN line first, then every
  // line made whole.
  void write(const uint8_t* data, size_t n, std::string& out);
  // Appends the last line and the END line.
  void finish(std::string& out);

 private:
  void begin(std::string& out);
  uint8_t pending_[48] = {};  // bytes of the line being made
  size_t pending_n_ = 0;
  bool begun_ = false;
};

// The armor's text of a whole input.
std::string armor(const uint8_t* data, size_t n);

// Turns armor back into binary, fed in pieces of any size.  Each line is
// decoded when its end arrives.
class ArmorDecoder {
 public:
  // Appends the bytes of the lines that in[0..n) completes to out.  false
  // once the text has broken the armor's rules (and from then on).
  bool write(const uint8_t* in, size_t n, std::vector<uint8_t>& out);
  // At the end of the input: true when the END line was read and nothing
  // but whitespace followed it.
  bool finish();

  bool failed() const { return state_ == State::failed; }
  // Why it failed, for a message ("" while it has not).
  const char* reason() const { return reason_; }

 private:
  enum class State : uint8_t { leading, begin_line, data, end_line, trailing, failed };
  bool fail(const char* why);
  bool line_done(std::vector<uint8_t>& out);

  State state_ = State::leading;
  char line_[kArmorColumns + 2] = {};  // the line being read, with a CR that may end it
  size_t line_n_ = 0;
  const char* reason_ = "";
};

// Decodes a whole armored input; false on any armor failure.
bool dearmor(const uint8_t* in, size_t n, std::vector<uint8_t>& out);

}  // namespace krf::age
