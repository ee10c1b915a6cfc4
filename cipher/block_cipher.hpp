// The 64-bit block cipher of levels 1 "DES" and 3 "DES+CBC".
//
// Round function, S-boxes, expansion, P, IP and IP-1 are those of FIPS 46;
// the key schedule and the byte order are the system's own:
//   - round key r (r = 0..15) is twelve nibbles of the block key, most
//     significant first: N[r+1], N[r+8], N[r+5], N[r+10], N[r+3], N[r+14],
//     N[r+6], N[r+11], N[r+2], N[r+13], N[r], N[r+9] (indices mod 16), where
//     N[2i] is the high and N[2i+1] the low nibble of key byte i;
//   - block bytes b[0..7] form the DES input b[3] b[2] b[1] b[0] b[7] b[6]
//     b[5] b[4] (most significant first), and the output goes back the same way.
//
// Every table is the caller's own RoundKeys, so any number of threads can
// work with their own (or a shared, read-only) table at once.
#pragma once
#include <cstddef>
#include <cstdint>

namespace krf {

// Sixteen 48-bit round keys in the order the block function applies them,
// and the same keys bit by bit as all-zero or all-one words (bits[r][0] the
// most significant of k[r]) for the bit-sliced form, which XORs them into
// whole vectors.  set_block_key fills both; a table whose k was filled by
// hand gets its bits from expand_round_keys.
struct RoundKeys {
  uint64_t k[16] = {};
  alignas(64) uint64_t bits[16][48] = {};
};

constexpr int kEncipher = 0;
constexpr int kDecipher = 1;

// Fills the table from the 8-byte block key: direction kEncipher (0) gives
// round keys 0..15, kDecipher (1) the same keys in reverse order.
void set_block_key(RoundKeys& table, const uint8_t key[8], int direction);

// Fills table.bits from table.k.
void expand_round_keys(RoundKeys& table);

// The block function on one 8-byte block, in place.
void block_crypt(const RoundKeys& table, uint8_t block[8]);

// Codebook pass over the first 8 * floor(n / 8) bytes of buffer; the last
// n mod 8 bytes are left alone.  Enciphers or deciphers as the table says.
void ecb_pass(const RoundKeys& table, size_t n, uint8_t* buffer);

// Chained mode: each block after the first is XORed with the previous
// block's plaintext before the block function (encipher), or after it
// (decipher, with the decipher table).  No initial vector; chaining starts
// afresh at every call.  Blocks and tail as for ecb_pass.
void chained_encipher(const RoundKeys& table, size_t n, uint8_t* buffer);
void chained_decipher(const RoundKeys& table, size_t n, uint8_t* buffer);

}  // namespace krf
