// The whole-file check: a SHA-256 (libcrypto's digest) over the SHA-256s of
// a file's pieces of 128 KiB, in order.  Each piece's digest is made on
// its own, so the pieces of a large file can be summed on several cores at
// once while it is encrypted or decrypted; whoever adds the bytes in order
// gets the same value.  The encrypted file keeps the first 8 bytes, the
// armoured text's header line the first 8 in hexadecimal: together with the
// length they tell a file that came back whole from one whose pieces were
// dropped, repeated or put out of order.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace krf {

inline constexpr size_t kWholeCheckSize = 8;
inline constexpr size_t kWholeCheckPiece = size_t(1) << 17;
using WholeCheckValue = std::array<uint8_t, kWholeCheckSize>;
using PieceDigest = std::array<uint8_t, 32>;

// The SHA-256 of one piece (at most kWholeCheckPiece bytes; only a file's
// last piece is shorter).
PieceDigest piece_digest(const void* data, size_t size);

class WholeCheck {
 public:
  WholeCheck();
  ~WholeCheck();
  WholeCheck(const WholeCheck&) = delete;
  WholeCheck& operator=(const WholeCheck&) = delete;

  // Adds the next bytes, in order; the pieces are cut here.
  void add(const void* data, size_t size);
  // Adds the digest of the next piece, made elsewhere: only where a piece
  // begins (after whole pieces, never after add() left a piece open).
  void add_piece(const PieceDigest& digest);
  // The check of everything added; the sum starts afresh.
  WholeCheckValue finish();
  // False when the digests could not be set up (out of memory): add and
  // finish then do nothing and give zeros.
  bool ready() const { return whole_ != nullptr && piece_ != nullptr; }

 private:
  void close_piece();
  void* whole_ = nullptr;  // over the pieces' digests
  void* piece_ = nullptr;  // over the bytes of the piece open now
  size_t filled_ = 0;      // bytes in the open piece
};

// The check of one buffer.
WholeCheckValue whole_check_of(const void* data, size_t size);

// Lower-case hexadecimal, 16 characters (out holds 17 with its NUL).
void whole_check_hex(const WholeCheckValue& value, char out[2 * kWholeCheckSize + 1]);

}  // namespace krf
