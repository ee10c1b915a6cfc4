// CRC-16 routines used by both programs.
//
// CRC-16/ARC (reflected polynomial 0x8005, initial value 0, no final XOR)
// guards every header, chunk and armoured line; CRC-16/XMODEM (polynomial
// 0x1021, initial value 0, MSB first) only derives block-cipher keys.
#pragma once
#include <cstddef>
#include <cstdint>

namespace krf {

// CRC-16/ARC over n bytes, continuing from crc (0 for a fresh CRC).
// "123456789" gives 0xBB3D; n = 0 gives crc unchanged.
uint16_t crc16_arc(const void* data, size_t n, uint16_t crc = 0);

// The same by tables alone.  crc16_arc folds runs of 16 bytes or more with
// carry-less multiplication where the processor has it (crc16_arc_folds());
// the tests hold the two forms against each other.
uint16_t crc16_arc_table(const void* data, size_t n, uint16_t crc = 0);
bool crc16_arc_folds();

// x^d mod P for CRC-16/ARC's polynomial P = x^16 + x^15 + x^2 + 1, as the
// 64-bit half the carry-less folds multiply by: the coefficient of x^k at
// bit 63 - k.
constexpr uint64_t crc16_arc_x_pow_mod(unsigned d) {
  uint32_t r = 1;  // x^0, normal order: bit k is x^k
  for (unsigned i = 0; i < d; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x18005;
  }
  uint64_t v = 0;
  for (int k = 0; k < 16; ++k)
    if (r & (1u << k)) v |= uint64_t{1} << (63 - k);
  return v;
}

// CRC-16/XMODEM over n bytes, continuing from crc. "123456789" gives 0x31C3.
uint16_t crc16_xmodem(const void* data, size_t n, uint16_t crc = 0);

}  // namespace krf
