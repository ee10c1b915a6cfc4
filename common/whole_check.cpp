#include "common/whole_check.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace krf {

namespace {

EVP_MD_CTX* context(void* p) { return static_cast<EVP_MD_CTX*>(p); }

bool start(void* ctx) { return ctx && EVP_DigestInit_ex(context(ctx), EVP_sha256(), nullptr) == 1; }

void* new_context() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx && !start(ctx)) {
    EVP_MD_CTX_free(ctx);
    ctx = nullptr;
  }
  return ctx;
}

PieceDigest final_digest(void* ctx) {
  PieceDigest out{};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context(ctx), digest, &length) == 1 && length == out.size())
    std::memcpy(out.data(), digest, out.size());
  start(ctx);
  return out;
}

}  // namespace

PieceDigest piece_digest(const void* data, size_t size) {
  PieceDigest out{};
  unsigned int length = 0;
  unsigned char digest[EVP_MAX_MD_SIZE];
  if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) == 1 && length == out.size())
    std::memcpy(out.data(), digest, out.size());
  return out;
}

WholeCheck::WholeCheck() : whole_(new_context()), piece_(new_context()) {}

WholeCheck::~WholeCheck() {
  EVP_MD_CTX_free(context(whole_));
  EVP_MD_CTX_free(context(piece_));
}

void WholeCheck::add(const void* data, size_t size) {
  if (!ready()) return;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t n = std::min(size, kWholeCheckPiece - filled_);
    EVP_DigestUpdate(context(piece_), p, n);
    filled_ += n;
    p += n;
    size -= n;
    if (filled_ == kWholeCheckPiece) close_piece();
  }
}

void WholeCheck::close_piece() {
  const PieceDigest d = final_digest(piece_);
  EVP_DigestUpdate(context(whole_), d.data(), d.size());
  filled_ = 0;
}

void WholeCheck::add_piece(const PieceDigest& digest) {
  if (ready()) EVP_DigestUpdate(context(whole_), digest.data(), digest.size());
}

WholeCheckValue WholeCheck::finish() {
  WholeCheckValue out{};
  if (!ready()) return out;
  if (filled_ > 0) close_piece();
  const PieceDigest d = final_digest(whole_);
  std::memcpy(out.data(), d.data(), kWholeCheckSize);
  return out;
}

WholeCheckValue whole_check_of(const void* data, size_t size) {
  WholeCheck check;
  check.add(data, size);
  return check.finish();
}

void whole_check_hex(const WholeCheckValue& value, char out[2 * kWholeCheckSize + 1]) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < kWholeCheckSize; ++i) {
    out[2 * i] = kDigits[value[i] >> 4];
    out[2 * i + 1] = kDigits[value[i] & 15];
  }
  out[2 * kWholeCheckSize] = '\0';
}

}  // namespace krf
