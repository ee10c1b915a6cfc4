/*
 * Checks the throughput measurement, the time estimates built on its rates, and the stopwatch in
 * hundredths of a second. The measuring test runs against a recording terminal backend and reads
 * the window back from the recorded screens; the rates and the done flag live in the shared
 * operation_state. The arithmetic is tested with fixed numbers, and the clock readings with a
 * virtual clock.
 */
#include "engine/timing.hpp"

#include <gmock/gmock.h>

#include "config/operation_state.hpp"
#include "platform/clock.hpp"
#include "tests/support/recording_backend.hpp"
#include "tests/support/dialog_fixture.hpp"

namespace krf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class TimingTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    term_set_backend(&screen);
  }
  RecordingBackend screen;
};

TEST_F(TimingTest, MeasuresOnceWithItsWindowThenUsesTheRatesSilently) {
  ASSERT_EQ(operation_state.timing_done, 0);
  // Not one of the levels the window lists (0, 1 and 4), so a level left behind by the timing
  // would show in the check below.
  operation_state.encrypt_level = kLevelDesCbc;
  measure_throughput();
  EXPECT_EQ(operation_state.timing_done, 1);
  EXPECT_GT(operation_state.prop_rate, 0.0f);
  EXPECT_GT(operation_state.des_rate, 0.0f);
  EXPECT_GT(operation_state.age_rate, 0.0f);
  EXPECT_EQ(operation_state.encrypt_level, kLevelDesCbc);
  // The index is -1 when no screen matches, so it is checked before the cast to size_t.
  const long n = screen.last_with("► Calculating Enc/Dec Times ◄");
  ASSERT_GE(n, 0);
  const std::string shown = screen.screen(size_t(n));
  EXPECT_THAT(shown, HasSubstr(" This timing test is only performed once."));
  EXPECT_THAT(shown, HasSubstr(" Timing level 0 (Lite) encryption.  Bytes per second: "));
  EXPECT_THAT(shown, HasSubstr(" Timing level 1 (DES) Encryption.  Bytes per second: "));
  EXPECT_THAT(shown, HasSubstr(" Timing level 4 (age) encryption.  Bytes per second: "));
  EXPECT_EQ(screen.text(size_t(n), 9, 5, 1), "╔");  // rows 9-15, columns 5-74
  EXPECT_EQ(screen.text(size_t(n), 15, 74, 1), "╝");

  // Without this the window from the first call would still be found below. The made-up rates
  // would be overwritten by a second measurement.
  screen.forget();
  operation_state.prop_rate = 1234.0f;
  operation_state.des_rate = 56.0f;
  measure_throughput();
  EXPECT_EQ(screen.last_with("Calculating"), -1);
  EXPECT_EQ(operation_state.prop_rate, 1234.0f);
  EXPECT_EQ(operation_state.des_rate, 56.0f);
}

// 100000000 bytes in 0.5 s is 200000000 a second raw, and 0.67 of that is 134000000.
TEST(Timing, RatesAndEstimates) {
  // Nothing measurable: 50000 bytes a second.
  EXPECT_EQ(throughput_rate(8 * 2048, 0.0), 50000.0f);
  // Otherwise two thirds of the raw rate, with no cap.
  EXPECT_FLOAT_EQ(throughput_rate(100000000, 0.5), 134000000.0f);
  // The quotient is cut to whole seconds and 4 are added: 99999 / 50000 gives 1 + 4 = 5.
  const struct {
    uint64_t bytes;
    float rate;
    int64_t seconds;
  } cases[] = {
      {0, 50000.0f, 4},        {0, 1.0f, 4},
      {99999, 50000.0f, 5},    {100000, 50000.0f, 6},
      {uint64_t(1) << 40, 1e6f, 1099511 + 4},  // over 4 GiB
  };
  for (const auto& c : cases) EXPECT_EQ(estimate_seconds(c.bytes, c.rate), c.seconds) << c.bytes;
}

// A later reading below the earlier one gains a day of 8640000: 10 - 8639990 + 8640000 = 20.
TEST(Timing, StopwatchAcrossMidnight) {
  EXPECT_EQ(hundredths_between(100, 250), 150);
  EXPECT_EQ(hundredths_between(8639990, 10), 20);  // 23:59:59.90 to 00:00:00.10
  EXPECT_EQ(hundredths_between(8639999, 8639999), 0);
}

TEST(Timing, StopwatchReadsTheTimeOfDay) {
  // 23:59:59.50 on the virtual clock; 1.2 s later it is past midnight.
  clock_set_virtual(0x10000, 8639950);
  EXPECT_EQ(hundredths_now(), 8639950);
  EXPECT_EQ(stopwatch(0), 0);
  // 8639950 + 120 - 8640000 = 70.
  clock_advance_ms(1200);
  EXPECT_EQ(hundredths_now(), 70);
  EXPECT_EQ(stopwatch(1), 120);
  // The virtual clock is global and would otherwise stay in force for later tests in the process.
  clock_set_real();
}

}  // namespace
}  // namespace krf
