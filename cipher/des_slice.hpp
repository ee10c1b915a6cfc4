// The bit-sliced block function, one form per instruction-set level.
//
// Each form runs the block function on one slice of up to 256 consecutive
// blocks in place and gives the bytes of the table-driven form.  The forms
// live in their own files, each compiled for its level (des_slice_*.cpp);
// block_cipher.cpp picks the best one this processor runs, once.  The tests
// call every form the processor runs directly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cipher/block_cipher.hpp"

namespace krf::des_slice {

constexpr size_t kSliceBlocks = 256;

enum Form : int {
  kPortable = 0,  // plain C++ vectors: any processor
  kAvx2 = 1,      // 256-bit vectors (x86-64-v3)
  kAvx512 = 2,    // 256-bit vectors with three-input logic and 32 registers (x86-64-v4)
  kFormCount = 3,
};

const char* form_name(int form);

// Whether this build has the form and this processor runs it.
bool form_available(int form);

// The form block_cipher.cpp uses: the best available one.
int chosen_form();

// The block function on nb (1..256) consecutive blocks with the given form,
// which must be available.
void slice_blocks(int form, const RoundKeys& table, uint8_t* blocks, size_t nb);

// The forms themselves, on exactly 256 blocks.
void slice_portable(const RoundKeys& table, uint8_t* blocks);
void slice_avx2(const RoundKeys& table, uint8_t* blocks);
void slice_avx512(const RoundKeys& table, uint8_t* blocks);

}  // namespace krf::des_slice
