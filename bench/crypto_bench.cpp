// Throughput of the level transforms over a 64 MiB buffer cut into 2048-byte
// chunks, the way the engine hands them over, and of OpenSSL's single DES in
// codebook mode over the same bytes in the same run.
//   bench_crypto --benchmark_repetitions=5     (bench/crypto_ratios.sh prints ratios)
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "cipher/layers.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace {

// The size is a multiple of both 2048 and 8 (32,768 chunks, or 8,388,608 DES blocks), so the loops
// below end exactly at the buffer's end with no tail to handle.
constexpr size_t kBytes = size_t(64) << 20;

// One buffer serves every benchmark and is transformed in place, so each pass works on what the
// previous one left. The fixed seed makes the starting bytes the same in every run, and the fill
// happens on the first call, ahead of the timed loops.
std::vector<uint8_t>& buffer() {
  static std::vector<uint8_t> b = [] {
    std::vector<uint8_t> v(kBytes);
    std::mt19937 rng(1);
    for (auto& x : v) x = uint8_t(rng());
    return v;
  }();
  return b;
}

// The key is prepared once, on the first call, and later callers share the result read-only. The
// block key bytes are the ones the two OpenSSL benchmarks use.
const krf::KeyContext& context() {
  static krf::KeyContext ctx;
  static bool ready = [] {
    const uint8_t bk[8] = {0x5A, 0x17, 0x03, 0xC4, 23, 59, 7, 99};
    return krf::prepare_key_context(ctx, "Bench key 1234XHHV", bk) == 1;
  }();
  (void)ready;
  return ctx;
}

// The direction is a template argument, so the test inside the loop is settled at compile time;
// the level comes from the benchmark's argument, 0 to 3.
template <bool Encipher>
void BM_Level(benchmark::State& state) {
  const auto level = uint8_t(state.range(0));
  auto& b = buffer();
  const auto& ctx = context();
  for (auto _ : state) {
    for (size_t off = 0; off < kBytes; off += krf::kChunkSize) {
      if (Encipher)
        krf::encipher_buffer(level, krf::kChunkSize, ctx, b.data() + off);
      else
        krf::decipher_buffer(level, krf::kChunkSize, ctx, b.data() + off);
    }
    // Makes the compiler treat the buffer's contents as observed, so the writes cannot be dropped
    // as unused.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK_TEMPLATE(BM_Level, true)->Name("encipher_buffer")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Level, false)->Name("decipher_buffer")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_OpenSslDesEcb(benchmark::State& state) {
  auto& b = buffer();
  DES_cblock key = {0x5A, 0x17, 0x03, 0xC4, 23, 59, 7, 99};
  DES_key_schedule ks;
  // The unchecked call skips the parity test, which this key would not pass: 0x5A has four one
  // bits, and DES key bytes carry odd parity.
  DES_set_key_unchecked(&key, &ks);
  for (auto _ : state) {
    for (size_t off = 0; off < kBytes; off += 8)
      DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(b.data() + off), reinterpret_cast<DES_cblock*>(b.data() + off),
                      &ks, DES_ENCRYPT);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_OpenSslDesEcb)->Name("openssl_DES_ecb_encrypt")->Unit(benchmark::kMillisecond);

// EVP des-ecb needs the legacy provider in OpenSSL 3; skipped without it.
void BM_OpenSslEvpDesEcb(benchmark::State& state) {
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  // Loading any provider explicitly stops OpenSSL from loading the default one by itself, so it is
  // loaded here too.
  static OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
  (void)deflt;
  const EVP_CIPHER* des = legacy ? EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr) : nullptr;
  if (des == nullptr) {
    state.SkipWithError("no DES-ECB (legacy provider missing)");
    // Once the error is set, this loop runs its body zero times.
    for (auto _ : state) {
    }
    return;
  }
  auto& b = buffer();
  const unsigned char key[8] = {0x5A, 0x17, 0x03, 0xC4, 23, 59, 7, 99};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, des, nullptr, key, nullptr);
  // Each update gets 256 whole blocks, so it writes as many bytes as it reads and no final call is
  // needed.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (auto _ : state) {
    int outl = 0;
    for (size_t off = 0; off < kBytes; off += krf::kChunkSize)
      EVP_EncryptUpdate(ctx, b.data() + off, &outl, b.data() + off, int(krf::kChunkSize));
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(ctx);
  // The fetched cipher is owned here and must be released; the cast only removes the const of the
  // local pointer.
  EVP_CIPHER_free(const_cast<EVP_CIPHER*>(des));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_OpenSslEvpDesEcb)->Name("openssl_EVP_des_ecb")->Unit(benchmark::kMillisecond);

}  // namespace

#pragma GCC diagnostic pop

BENCHMARK_MAIN();
