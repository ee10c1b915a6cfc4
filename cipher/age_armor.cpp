/*
 * Turns bytes into PEM-style text and back, streaming in both directions, and recognises either
 * form from its first bytes. The encoder gathers input into 48-byte lines and leaves the short
 * line and the END line to finish. The decoder is a state machine fed one character at a time:
 * write collects a line, line_done judges it at its LF and moves the state on, and finish decides
 * whether the text was complete. Decoded bytes are appended before the END line is seen, so the
 * output counts only once finish returns true.
 */
#include "cipher/age_armor.hpp"

#include <cstring>
#include <string_view>

#include "cipher/age_base64.hpp"
#include "cipher/age_header.hpp"

namespace krf::age {

namespace {

// A multiple of 3, so a full line encodes to exactly 64 characters without '='; padding can appear
// only in the last line.
constexpr size_t kLineBytes = kArmorColumns / 4 * 3;  // 48
constexpr std::string_view kBegin(kArmorBegin);
constexpr std::string_view kEnd(kArmorEnd);

bool whitespace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool looks_like_age(const uint8_t* prefix, size_t n) {
  return n >= kVersionLineSize && std::memcmp(prefix, kVersionLine, kVersionLineSize) == 0;
}

bool looks_armored(const uint8_t* prefix, size_t n) {
  size_t i = 0;
  while (i < n && whitespace(prefix[i])) ++i;
  // i never passes n, so the subtraction cannot wrap.
  return n - i >= kBegin.size() && std::memcmp(prefix + i, kBegin.data(), kBegin.size()) == 0;
}

// ---- ArmorEncoder --------------------------------------------------------

void ArmorEncoder::begin(std::string& out) {
  if (begun_) return;
  out.append(kBegin).push_back('\n');
  begun_ = true;
}

void ArmorEncoder::write(const uint8_t* data, size_t n, std::string& out) {
  begin(out);
  while (n) {
    // pending_n_ is below 48 here, so take is at least 1 and the loop ends. 100 bytes in one call
    // give two full lines and leave 4 pending.
    const size_t take = n < kLineBytes - pending_n_ ? n : kLineBytes - pending_n_;
    std::memcpy(pending_ + pending_n_, data, take);
    pending_n_ += take;
    data += take;
    n -= take;
    if (pending_n_ == kLineBytes) {
      b64_encode_padded(pending_, pending_n_, out);
      out.push_back('\n');
      pending_n_ = 0;
    }
  }
}

void ArmorEncoder::finish(std::string& out) {
  // Needed when write was never called: the result is then a BEGIN line directly followed by an
  // END line.
  begin(out);
  if (pending_n_) {
    b64_encode_padded(pending_, pending_n_, out);
    out.push_back('\n');
    pending_n_ = 0;
  }
  out.append(kEnd).push_back('\n');
}

std::string armor(const uint8_t* data, size_t n) {
  std::string s;
  // The spare 128 characters cover a partial line of up to 64 and the three remaining LFs.
  s.reserve(n / kLineBytes * (kArmorColumns + 1) + 2 * kArmorColumns + kBegin.size() + kEnd.size());
  ArmorEncoder e;
  e.write(data, n, s);
  e.finish(s);
  return s;
}

// ---- ArmorDecoder --------------------------------------------------------

bool ArmorDecoder::fail(const char* why) {
  state_ = State::failed;
  // Keeps the pointer, not the text, so why must outlive the decoder, as a string literal does.
  reason_ = why;
  return false;
}

// A whole line (its LF taken off) is in line_.
bool ArmorDecoder::line_done(std::vector<uint8_t>& out) {
  std::string_view line(line_, line_n_);
  line_n_ = 0;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  switch (state_) {
    case State::begin_line:
      if (line != kBegin) return fail("the armor does not begin with its BEGIN line");
      state_ = State::data;
      return true;
    case State::end_line:
      if (line != kEnd) return fail("a short armor line is not followed by the END line");
      state_ = State::trailing;
      return true;
    case State::data: {
      // Tested before decoding, because '-' is outside the base64 alphabet.
      if (line == kEnd) {
        state_ = State::trailing;
        return true;
      }
      if (line.empty()) return fail("an empty line in the armor");
      // line_ holds 66 characters, so a line of 65 or 66 without a CR can get this far.
      if (line.size() > kArmorColumns) return fail("an armor line longer than 64 columns");
      uint8_t bytes[kLineBytes];
      size_t n = 0;
      if (!b64_decode_padded(line, bytes, n)) return fail("an armor line that is not canonical base64");
      out.insert(out.end(), bytes, bytes + n);
      // Counts bytes, not columns: a 64-column line ending in '=' gives 46 or 47 and must also be
      // the last.
      if (n < kLineBytes) state_ = State::end_line;
      return true;
    }
    default:
      return fail("the armor's reader lost its place");
  }
}

bool ArmorDecoder::write(const uint8_t* in, size_t n, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = in[i];
    switch (state_) {
      case State::failed:
        return false;
      case State::leading:
        if (whitespace(c)) continue;
        // The character that ended the whitespace belongs to the BEGIN line, so it falls through
        // to be stored.
        state_ = State::begin_line;
        [[fallthrough]];
      case State::begin_line:
      case State::data:
      case State::end_line:
        if (c == '\n') {
          if (!line_done(out)) return false;
          continue;
        }
        // A line holds at most 64 columns and the CR of a CRLF.
        if (line_n_ == sizeof line_)
          return fail(state_ == State::begin_line ? "the armor does not begin with its BEGIN line"
                                                  : "an armor line longer than 64 columns");
        line_[line_n_++] = char(c);
        continue;
      case State::trailing:
        if (!whitespace(c)) return fail("data after the armor's END line");
        continue;
    }
  }
  // Can be false only for an empty piece after a failure; otherwise the loop has already returned.
  return state_ != State::failed;
}

bool ArmorDecoder::finish() {
  if (state_ == State::failed) return false;
  if (state_ == State::trailing) return true;
  // The END line may be the input's last, without an end of line.
  if ((state_ == State::data || state_ == State::end_line) && line_n_) {
    std::string_view line(line_, line_n_);
    if (line.back() == '\r') line.remove_suffix(1);
    if (line == kEnd) {
      state_ = State::trailing;
      return true;
    }
  }
  // Empty input and a last data line without its LF also end here.
  return fail("the armor has no END line");
}

bool dearmor(const uint8_t* in, size_t n, std::vector<uint8_t>& out) {
  ArmorDecoder d;
  // On failure, out keeps the lines decoded before the fault.
  return d.write(in, n, out) && d.finish();
}

}  // namespace krf::age
