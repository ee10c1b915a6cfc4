/*
 * Derives the tick counter, milliseconds and the time of day from nanosecond counts. Ticks,
 * milliseconds and tick waits start from now_ns, which picks virtual or monotonic time from the
 * one shared ClockState; the day clock reads the wall clock unless time is virtual. The two tick
 * conversions round in opposite directions, so a time made from a tick converts back to that same
 * tick.
 */
#include "platform/clock.hpp"

#include <ctime>

namespace krf {
namespace {

constexpr uint64_t kTickNumerator = 1193180;                 // ticks per ...
constexpr uint64_t kTickDenominator = 65536ull * 1000000000;  // ... this many ns

struct ClockState {
  bool is_virtual = false;
  uint64_t ns = 0;         // virtual monotonic time
  uint64_t ns_at_set = 0;  // virtual time when the day clock was set
  uint32_t day_at_set = 0;
};
ClockState clock_state;

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000 + uint64_t(ts.tv_nsec);
}

uint64_t ticks_from_ns(uint64_t ns) {
  // The product needs 128 bits: in 64 it would overflow after about 4.3 hours of nanoseconds.
  return uint64_t((unsigned __int128)ns * kTickNumerator / kTickDenominator);
}

// The first nanosecond at which the counter shows `tick`.
uint64_t ns_of_tick(uint64_t tick) {
  // Rounds up: tick 1 begins at about 54925493.2 ns, so this gives 54925494, while 54925493 would
  // still convert to tick 0.
  return uint64_t(((unsigned __int128)tick * kTickDenominator + kTickNumerator - 1) / kTickNumerator);
}

uint64_t now_ns() { return clock_state.is_virtual ? clock_state.ns : monotonic_ns(); }

void sleep_ns(uint64_t ns) {
  timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
  // A signal ends nanosleep early and leaves the remaining time in ts, so the loop sleeps just the
  // rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

uint32_t clock_ticks() { return uint32_t(ticks_from_ns(now_ns())); }

uint32_t clock_day_hundredths() {
  if (clock_state.is_virtual) {
    // Whole hundredths since the clock was set are added; the remainder wraps at midnight, so
    // 8639999 plus 10 ms gives 0.
    uint64_t h = clock_state.day_at_set + (clock_state.ns - clock_state.ns_at_set) / 10000000;
    return uint32_t(h % kHundredthsPerDay);
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // A leap second (60) counts as second 0, which keeps the result below kHundredthsPerDay.
  return uint32_t(local.tm_hour * 360000 + local.tm_min * 6000 + (local.tm_sec % 60) * 100 +
                  ts.tv_nsec / 10000000);
}

uint64_t clock_ms() { return now_ns() / 1000000; }

void clock_sleep_ms(uint32_t ms) {
  if (clock_state.is_virtual)
    clock_state.ns += uint64_t(ms) * 1000000;
  else
    sleep_ns(uint64_t(ms) * 1000000);
}

void clock_wait_tick() {
  uint64_t now = now_ns();
  uint64_t next = ns_of_tick(ticks_from_ns(now) + 1);
  if (clock_state.is_virtual) {
    clock_state.ns = next;
    return;
  }
  while ((now = monotonic_ns()) < next) sleep_ns(next - now);
}

void clock_set_virtual(uint32_t ticks, uint32_t day_hundredths) {
  clock_state.is_virtual = true;
  clock_state.ns = ns_of_tick(ticks);
  clock_state.ns_at_set = clock_state.ns;
  clock_state.day_at_set = day_hundredths % kHundredthsPerDay;
}

void clock_advance_ms(uint64_t ms) {
  if (clock_state.is_virtual) clock_state.ns += ms * 1000000;
}

void clock_advance_ticks(uint32_t ticks) {
  if (!clock_state.is_virtual) return;
  // Land exactly on the tick boundary so that counts stay whole.
  clock_state.ns = ns_of_tick(ticks_from_ns(clock_state.ns) + ticks);
}

bool clock_is_virtual() { return clock_state.is_virtual; }
void clock_set_real() { clock_state = ClockState{}; }

}  // namespace krf
