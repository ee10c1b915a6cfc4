#include "common/crc16.hpp"

#include <array>

namespace krf {
namespace {

// Eight tables for slicing-by-8: table[0] is the classic byte table of the
// reflected polynomial 0xA001; table[k][b] is the CRC of byte b followed by
// k zero bytes, so eight input bytes fold into the CRC with eight look-ups.
struct ArcTables {
  std::array<std::array<uint16_t, 256>, 8> t{};
  constexpr ArcTables() {
    for (unsigned b = 0; b < 256; ++b) {
      uint16_t c = static_cast<uint16_t>(b);
      for (int i = 0; i < 8; ++i) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
      t[0][b] = c;
    }
    for (int k = 1; k < 8; ++k)
      for (unsigned b = 0; b < 256; ++b) {
        uint16_t c = t[k - 1][b];
        t[k][b] = static_cast<uint16_t>((c >> 8) ^ t[0][c & 0xFF]);
      }
  }
};

constexpr ArcTables arc{};

struct XmodemTable {
  std::array<uint16_t, 256> t{};
  constexpr XmodemTable() {
    for (unsigned b = 0; b < 256; ++b) {
      uint16_t c = static_cast<uint16_t>(b << 8);
      for (int i = 0; i < 8; ++i) c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
      t[b] = c;
    }
  }
};

constexpr XmodemTable xmodem{};

}  // namespace

uint16_t crc16_arc(const void* data, size_t n, uint16_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto& t = arc.t;
  while (n >= 8) {
    crc = static_cast<uint16_t>(t[7][(p[0] ^ crc) & 0xFF] ^ t[6][(p[1] ^ (crc >> 8)) & 0xFF] ^ t[5][p[2]] ^
                                t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    n -= 8;
  }
  while (n--) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
  return crc;
}

uint16_t crc16_xmodem(const void* data, size_t n, uint16_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n--) crc = static_cast<uint16_t>((crc << 8) ^ xmodem.t[((crc >> 8) ^ *p++) & 0xFF]);
  return crc;
}

}  // namespace krf
