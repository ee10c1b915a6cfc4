#include "engine/timing.hpp"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/crc16.hpp"
#include "config/config_record.hpp"
#include "cipher/age_payload.hpp"
#include "cipher/layers.hpp"
#include "config/operation_state.hpp"
#include "platform/clock.hpp"
#include "platform/dos_drives.hpp"
#include "ui/keys.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

constexpr float kNoTimeRate = 50000.0f;
constexpr char kSampleKey[] = "SAMPLE#8";  // any fixed eight characters
// Long enough for the steady clock to measure well, short enough not to be felt.
constexpr std::chrono::milliseconds kSampleTime{40};

int32_t stopwatch_start = 0;

// Enciphers and checks a 2048-byte sample, as the engine does with each
// chunk, until the sample time has passed; returns the rate.
float sample_rate(uint8_t level) {
  static const uint8_t block_key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  KeyContext ctx;
  prepare_key_context(ctx, kSampleKey, block_key);
  alignas(64) uint8_t sample[kChunkSize];
  for (size_t i = 0; i < kChunkSize; ++i) sample[i] = uint8_t(i * 7 + 1);

  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  clock::duration elapsed{};
  uint64_t bytes = 0;
  // Volatile, so the compiler must keep the checksum work and its cost stays in the measurement.
  volatile uint16_t sink = 0;
  do {
    // Eight chunks pass between clock readings, so the reading itself weighs little.
    for (int i = 0; i < 8; ++i) {
      encipher_buffer(level, kChunkSize, ctx, sample);
      sink = uint16_t(sink ^ crc16_arc(sample, kChunkSize));
    }
    bytes += 8 * kChunkSize;
    elapsed = clock::now() - start;
  } while (elapsed < kSampleTime);
  return throughput_rate(bytes, std::chrono::duration<double>(elapsed).count());
}

// Seals a 64 KiB sample as one chunk of an age payload, as a level 4 run
// does with each chunk, until the sample time has passed; returns the rate.
float age_sample_rate() {
  age::PayloadKey key;
  for (size_t i = 0; i < sizeof key.bytes; ++i) key.bytes[i] = uint8_t(i * 13 + 5);
  age::ChunkCipher cipher;
  std::vector<uint8_t> sample(age::kPlainChunkSize + age::kTagSize);
  for (size_t i = 0; i < age::kPlainChunkSize; ++i) sample[i] = uint8_t(i * 7 + 1);

  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  clock::duration elapsed{};
  uint64_t bytes = 0;
  uint64_t index = 0;
  do {
    // A cipher that cannot be made leaves the rate of a time of 0.
    if (!cipher.ready() ||
        !cipher.seal(key, index++, false, sample.data(), age::kPlainChunkSize, sample.data()))
      return throughput_rate(0, 0);
    bytes += age::kPlainChunkSize;
    elapsed = clock::now() - start;
  } while (elapsed < kSampleTime);
  return throughput_rate(bytes, std::chrono::duration<double>(elapsed).count());
}

void measure() {
  ScopedUiState saved_ui;
  cursor_hide();
  Window w;
  window_open(w, 9, 5, 15, 74, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(w, "\x10 Calculating Enc/Dec Times \x11");
  window_show(w);
  screen_write("\n This timing test is only performed once.");
  screen_write("\n Timing level 0 (Lite) encryption.");
  video_present(true);
  operation_state.prop_rate = sample_rate(kLevelProp);
  screen_printf("  Bytes per second: %0.2f", double(operation_state.prop_rate));
  screen_write("\n Timing level 1 (DES) Encryption.");
  video_present(true);
  operation_state.des_rate = sample_rate(kLevelDes);
  screen_printf("  Bytes per second: %0.2f", double(operation_state.des_rate));
  screen_write("\n Timing level 4 (age) encryption.");
  video_present(true);
  operation_state.age_rate = age_sample_rate();
  screen_printf("  Bytes per second: %0.2f", double(operation_state.age_rate));
  delay_ticks(10);
  window_hide(w);
  window_close(w);
  operation_state.timing_done = 1;
}

}  // namespace

void measure_throughput() {
  if (!operation_state.timing_done) measure();
}

int64_t estimate_seconds(uint64_t bytes, float rate) {
  // The negated test also catches NaN. At the fallback rate of 50000, 100000 bytes give 2 + 4 = 6
  // seconds.
  if (!(rate > 0)) rate = kNoTimeRate;
  return int64_t(std::trunc(double(bytes) / double(rate))) + 4;
}

float throughput_rate(uint64_t bytes, double seconds) {
  if (!(seconds > 0)) return kNoTimeRate;
  // Only 67 percent of the measured speed is reported: 1000000 bytes in 0.5 seconds give about
  // 1340000.
  return float(double(bytes) / seconds * 0.67);
}

int32_t hundredths_now() {
  const DosTime t = dos_get_time();
  return int32_t(t.hour) * 360000 + int32_t(t.minute) * 6000 + int32_t(t.second) * 100 + int32_t(t.hundredths);
}

int32_t hundredths_between(int32_t start, int32_t stop) {
  // A stop below the start means midnight has passed: from 8639900 to 100 is 200. Whole days in a
  // longer span are lost.
  return stop < start ? stop - start + int32_t(kHundredthsPerDay) : stop - start;
}

int32_t stopwatch(int action) {
  if (action == 0) {
    stopwatch_start = hundredths_now();
    return 0;
  }
  return hundredths_between(stopwatch_start, hundredths_now());
}

}  // namespace krf
