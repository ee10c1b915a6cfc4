/*
 * Runs the clock on virtual time, where it moves by the amounts a test gives, to check tick
 * conversion, the wrap at midnight and waiting for a tick; a last test reads the real clock.
 */
#include "platform/clock.hpp"

#include <gtest/gtest.h>

namespace krf {
namespace {

struct VirtualClock : ::testing::Test {
  // The virtual clock is shared by the whole process and would stay in force for later tests.
  void TearDown() override { clock_set_real(); }
};

TEST_F(VirtualClock, TicksRunAt18Point2PerSecond) {
  clock_set_virtual(1000, 0);
  EXPECT_EQ(clock_ticks(), 1000u);
  clock_advance_ms(10000);
  EXPECT_EQ(clock_ticks(), 1000u + 182u);  // 10 s x 1193180 / 65536 = 182.06
  clock_advance_ms(3600 * 1000);
  EXPECT_EQ(clock_ticks(), 1000u + 65725u);  // an hour: 65543.6 + the 182 before
}

TEST_F(VirtualClock, TimeOfDayWrapsAtMidnight) {
  clock_set_virtual(0, kHundredthsPerDay - 150);  // 23:59:58.50
  clock_advance_ms(1000);
  EXPECT_EQ(clock_day_hundredths(), kHundredthsPerDay - 50);
  // The second step passes midnight: 150 hundredths before it plus 200 gives 50.
  clock_advance_ms(1000);
  EXPECT_EQ(clock_day_hundredths(), 50u);
}

TEST_F(VirtualClock, WaitingForATickMovesOnToItsStart) {
  clock_set_virtual(5, 0);
  // A tick lasts about 55 ms, so after 20 ms the clock is still in tick 5.
  clock_advance_ms(20);
  clock_wait_tick();
  EXPECT_EQ(clock_ticks(), 6u);
  clock_advance_ticks(3);
  EXPECT_EQ(clock_ticks(), 9u);
}

TEST(RealClock, DayHundredthsIsATimeOfDay) { EXPECT_LT(clock_day_hundredths(), kHundredthsPerDay); }

}  // namespace
}  // namespace krf
