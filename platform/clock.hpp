// The program's clocks: the tick counter (1193180/65536 Hz, about 18.2 a
// second) from the monotonic clock, and the time of day in hundredths from
// the local wall clock.  Tests switch both to a virtual clock that only
// moves when told to or when the program sleeps.
#pragma once
#include <cstdint>

namespace krf {

inline constexpr uint32_t kHundredthsPerDay = 8640000;

uint32_t clock_ticks();           // wraps at 2^32
uint32_t clock_day_hundredths();  // 0 .. 8639999 since local midnight
uint64_t clock_ms();              // monotonic milliseconds (presentation pacing)

// Sleeps ms milliseconds (virtual: moves the virtual clock on).
void clock_sleep_ms(uint32_t ms);
// Sleeps until the tick counter next changes.
void clock_wait_tick();

// Virtual clock for tests: starts at the given tick count and time of day.
void clock_set_virtual(uint32_t ticks, uint32_t day_hundredths);
void clock_advance_ms(uint64_t ms);
void clock_advance_ticks(uint32_t ticks);
bool clock_is_virtual();
// Back to the real clocks.
void clock_set_real();

}  // namespace krf
