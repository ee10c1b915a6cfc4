#include "platform/term_decode.hpp"

#include <cstdlib>

namespace krf {

void decoder_feed(KeyDecoder& d, std::string_view bytes) { d.pending.append(bytes); }

void decoder_add_sequence(KeyDecoder& d, std::string_view seq, KeyCode key) {
  if (seq.size() < 2 || seq[0] != '\x1b') return;
  d.extra.emplace_back(std::string(seq), key);
}

bool decoder_next(KeyDecoder& d, bool timed_out, TermEvent& out) {
  (void)d;
  (void)timed_out;
  (void)out;
  return false;
}

std::vector<TermEvent> decode_all(std::string_view bytes) {
  KeyDecoder d;
  decoder_feed(d, bytes);
  std::vector<TermEvent> out;
  TermEvent e;
  while (!d.pending.empty()) {
    if (decoder_next(d, false, e) || decoder_next(d, true, e))
      out.push_back(e);
    else
      break;
  }
  return out;
}

int escape_delay_ms() {
  const char* s = std::getenv("ESCDELAY");
  if (s && *s) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (*end == 0 && v >= 1 && v <= 10000) return int(v);
  }
  return 25;
}

}  // namespace krf
