// A headless terminal that keeps every different frame it was shown, so a
// test can look at a window that has gone again by the time the call returns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/term_cp437.hpp"
#include "platform/term_headless.hpp"

namespace krf {

class RecordingBackend : public HeadlessBackend {
 public:
  void present(const ScreenImage& image) override {
    HeadlessBackend::present(image);
    if (frames_.empty() || frames_.back() != frame()) frames_.push_back(frame());
  }

  const std::vector<std::vector<uint16_t>>& frames() const { return frames_; }
  void forget() { frames_.clear(); }

  // A stretch of a row of frame n as UTF-8.
  std::string text(size_t n, int row, int column, int length) const {
    std::string cp;
    for (int c = column; c < column + length && c < kScreenColumns; ++c)
      cp += char(frames_[n][size_t(row * kScreenColumns + c)] & 0xFF);
    return cp437_to_utf8(cp);
  }
  std::string screen(size_t n) const {
    std::string s;
    for (int r = 0; r < kScreenRows; ++r) s += text(n, r, 0, kScreenColumns) + "\n";
    return s;
  }
  // The last frame that shows the text anywhere, or -1.
  long last_with(const std::string& utf8) const {
    for (size_t n = frames_.size(); n-- > 0;)
      if (screen(n).find(utf8) != std::string::npos) return long(n);
    return -1;
  }

 private:
  std::vector<std::vector<uint16_t>> frames_;
};

}  // namespace krf
