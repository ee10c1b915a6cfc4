// The proprietary layers and the level transforms.
//
// Every level runs the three byte-wise layers under a key string S (the
// user's key, or the key plus four salt letters): L1 `xor_key_layer`, L2
// `xor_keystream_layer`, L3 `reverse_chunks_layer`.  Levels 1 and 3 then add
// the block cipher, in codebook and in chained mode.
//
// Per-key work is done once, in a KeyContext: the L1 and L2 XOR streams
// merged into one pad over the 2048 positions of a chunk, that pad already
// put through L3 for a full chunk, the L3 shuffle masks of a full chunk, and
// both round-key tables.  A prepared context is read-only afterwards, so
// any number of threads may transform chunks with it at once; transforming a
// chunk allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cipher/block_cipher.hpp"

namespace krf {

// CipherLevel values.
constexpr uint8_t kLevelProp = 0;     // "Prop"
constexpr uint8_t kLevelDes = 1;      // "DES"
constexpr uint8_t kLevelPropPlus = 2; // "Prop+"
constexpr uint8_t kLevelDesCbc = 3;   // "DES+CBC"

constexpr size_t kChunkSize = 2048;
constexpr size_t kMaxKeyStringLength = 44;  // a 40-character key plus four salt letters

// The fixed period table of L2, indexed by (byte sum of S) mod 50.  Every
// reader of the files depends on it.
extern const uint16_t kKeystreamPeriods[50];

// 16-bit byte sum of a key string (its characters as unsigned bytes).
uint16_t key_string_sum(const char* s);

// The layers, each its own inverse, over n bytes in place.  S is
// NUL-terminated; an empty S leaves the buffer unchanged.
void xor_key_layer(size_t n, const char* s, uint8_t* buffer);
void xor_keystream_layer(size_t n, const char* s, uint8_t* buffer);
void reverse_chunks_layer(size_t n, const char* s, uint8_t* buffer);

// L3's run length: ((sum + length) mod 16) + 2, from 2 to 17.
unsigned reversal_run_length(const char* s);

struct KeyContext {
  char key_string[kMaxKeyStringLength + 1] = {};
  size_t length = 0;    // m
  uint16_t sum = 0;     // s
  uint16_t period = 0;  // P
  unsigned run = 0;     // L3 run length
  RoundKeys encipher_keys;
  RoundKeys decipher_keys;
  alignas(64) uint8_t pad[kChunkSize] = {};           // L1 ^ L2 at each chunk position
  alignas(64) uint8_t pad_reversed[kChunkSize] = {};  // pad after L3 over a full chunk
  alignas(16) uint8_t shuffle[kChunkSize / 16][3][16] = {};  // L3 over a full chunk, per 16 bytes

  KeyContext() = default;
  KeyContext(const KeyContext&) = delete;
  KeyContext& operator=(const KeyContext&) = delete;
  ~KeyContext();
};

// Prepares ctx for key string s (1 to 44 characters) and the 8-byte block
// key.  False (ctx cleared) when s is empty or too long.
bool prepare_key_context(KeyContext& ctx, const char* s, const uint8_t block_key[8]);

// Wipes everything the context holds.
void clear_key_context(KeyContext& ctx);

// The level transforms, in place over n bytes (up to 2048 for a chunk; a
// longer buffer is handled too, more slowly).  A level outside 0..3 leaves
// the buffer unchanged.
void encipher_buffer(uint8_t level, size_t n, const KeyContext& key, uint8_t* buffer);
void decipher_buffer(uint8_t level, size_t n, const KeyContext& key, uint8_t* buffer);

}  // namespace krf
