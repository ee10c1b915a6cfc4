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
// and the same keys as all-zero or all-one words arranged for the bit-sliced
// form (cipher/des_slice_kernel.inc), which XORs them into whole vectors.
// set_block_key fills both; a table whose k was filled by hand gets the
// rest from expand_round_keys.
struct RoundKeys {
  uint64_t k[16] = {};
  // For the bit-sliced form, which keeps each half XORed with the key bits
  // of the round that reads it next (the first of the expansion's two uses
  // of a bit): in round r the updated half's bit j takes update[r][j] (the
  // key it had for round r-1 off, the key for round r+1 on), the sixteen
  // second uses take second[r][s] (their key bit XOR the first use's), and
  // the right half starts with first[j], the left half ends without last[j].
  alignas(64) uint64_t update[16][32] = {};
  uint64_t second[16][16] = {};
  uint64_t first[32] = {};
  uint64_t last[32] = {};
};

constexpr int kEncipher = 0;
constexpr int kDecipher = 1;

// Fills the table from the 8-byte block key: direction kEncipher (0) gives
// round keys 0..15, kDecipher (1) the same keys in reverse order.
void set_block_key(RoundKeys& table, const uint8_t key[8], int direction);

// Fills everything else in table from table.k.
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
