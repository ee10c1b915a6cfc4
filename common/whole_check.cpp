#include "common/whole_check.hpp"

#include <openssl/evp.h>

#include <cstring>

namespace krf {

namespace {

EVP_MD_CTX* context(void* p) { return static_cast<EVP_MD_CTX*>(p); }

bool start(EVP_MD_CTX* ctx) { return EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1; }

}  // namespace

WholeCheck::WholeCheck() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx && !start(ctx)) {
    EVP_MD_CTX_free(ctx);
    ctx = nullptr;
  }
  ctx_ = ctx;
}

WholeCheck::~WholeCheck() { EVP_MD_CTX_free(context(ctx_)); }

void WholeCheck::add(const void* data, size_t size) {
  if (ctx_ && size) EVP_DigestUpdate(context(ctx_), data, size);
}

WholeCheckValue WholeCheck::finish() {
  WholeCheckValue out{};
  if (!ctx_) return out;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context(ctx_), digest, &length) == 1 && length >= kWholeCheckSize)
    std::memcpy(out.data(), digest, kWholeCheckSize);
  start(context(ctx_));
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
