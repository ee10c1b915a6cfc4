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

// CRC-16/XMODEM over n bytes, continuing from crc. "123456789" gives 0x31C3.
uint16_t crc16_xmodem(const void* data, size_t n, uint16_t crc = 0);

}  // namespace krf
