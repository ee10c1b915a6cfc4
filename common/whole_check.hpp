// The whole-file check: the 128-bit XXH3 hash (the xxHash library's) over
// the XXH3-128 hashes of a file's pieces of 128 KiB, in order, each in its
// canonical big-endian form.  Each piece's hash is made on its own, so the
// pieces of a large file can be summed on several cores at once while it is
// encrypted or decrypted; whoever adds the bytes in order gets the same
// value.  The encrypted file keeps the first 8 bytes, the armoured text's
// header line the first 8 in hexadecimal: together with the length they
// tell a file that came back whole from one whose pieces were damaged,
// dropped, repeated or put out of order.  It finds accidents and shuffling,
// not a forger who knows the key: it is no seal.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace krf {

inline constexpr size_t kWholeCheckSize = 8;
inline constexpr size_t kWholeCheckPiece = size_t(1) << 17;
using WholeCheckValue = std::array<uint8_t, kWholeCheckSize>;
using PieceDigest = std::array<uint8_t, 16>;

// The hash of one piece (at most kWholeCheckPiece bytes; only a file's last
// piece is shorter).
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
  // False when the hash states could not be had (out of memory): add and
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
