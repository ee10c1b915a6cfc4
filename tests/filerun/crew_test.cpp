#include "filerun/crew.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace krf {
namespace {

// Each test runs with the worker (where the machine has a second core) and
// without one, where the caller does every step itself.
class CrewTest : public ::testing::TestWithParam<bool> {
 protected:
  CrewTest() : crew(GetParam()) {}
  bool worker_expected() const { return GetParam() && std::thread::hardware_concurrency() >= 2; }
  Crew crew;
};

// The engine's shape: fetch reads the next values of a stream (which only
// fetch touches), make transforms them, use takes them in order.  What the
// line did is tallied.
struct Stream {
  static constexpr size_t kValues = 64;  // per item
  struct Slot {
    uint64_t item = 0;
    std::vector<uint32_t> in = std::vector<uint32_t>(kValues), out = std::vector<uint32_t>(kValues);
  };
  explicit Stream(size_t slots, uint64_t items) : slots(slots), items(items), ring(slots) {}

  void attach(CrewLine& line) {
    line.slots = slots;
    line.fetch = [this](size_t slot, uint64_t item) {
      if (fetching.exchange(true)) overlapped = true;
      if (item != next_asked) out_of_order = true;  // past the end, fetch may be asked again: still in order
      next_asked = item + 1;
      if (item >= used.load() + slots) ahead = true;  // more than a ring ahead of the item in use
      const bool have = item < items;
      if (have) {
        ring[slot].item = item;
        for (uint32_t& v : ring[slot].in) v = next_value++;
        ++fetched;
      }
      fetching = false;
      return have;
    };
    line.make = [this](size_t slot, uint64_t item) {
      if (ring[slot].item != item) wrong_slot = true;
      for (size_t i = 0; i < kValues; ++i) ring[slot].out[i] = ring[slot].in[i] * 3 + 1;
      made.fetch_add(1);
      if (std::this_thread::get_id() != caller) by_worker.fetch_add(1);
    };
    line.use = [this](size_t slot, uint64_t item) {
      if (std::this_thread::get_id() != caller) off_caller = true;
      if (item != used.load() || ring[slot].item != item) out_of_order = true;
      for (size_t i = 0; i < kValues; ++i, ++expected)
        if (ring[slot].out[i] != expected * 3 + 1) wrong_value = true;
      used.fetch_add(1);
      return item + 1 != stop_after;
    };
  }

  size_t slots;
  uint64_t items;
  uint64_t stop_after = UINT64_MAX;  // use answers false for this many
  std::vector<Slot> ring;
  std::thread::id caller = std::this_thread::get_id();
  uint32_t next_value = 0, expected = 0;
  uint64_t fetched = 0, next_asked = 0;
  std::atomic<uint64_t> used{0}, made{0}, by_worker{0};
  std::atomic<bool> fetching{false}, overlapped{false}, out_of_order{false}, ahead{false}, wrong_slot{false},
      wrong_value{false}, off_caller{false};
};

TEST_P(CrewTest, EveryItemIsFetchedInOrderMadeOnceAndUsedInOrderOnTheCaller) {
  EXPECT_EQ(crew.has_worker(), worker_expected());
  for (const size_t slots : {size_t(1), size_t(2), size_t(8)}) {
    for (const uint64_t items : {uint64_t(0), uint64_t(1), uint64_t(7), uint64_t(3000)}) {
      SCOPED_TRACE(testing::Message() << slots << " slots, " << items << " items");
      Stream s(slots, items);
      CrewLine line;
      s.attach(line);
      CrewTimes times;
      line.times = &times;
      crew.run(line);
      // run() has returned: the line is over, on both threads.
      EXPECT_EQ(s.used.load(), items);
      EXPECT_EQ(s.made.load(), items);
      EXPECT_FALSE(s.overlapped.load());
      EXPECT_FALSE(s.out_of_order.load());
      EXPECT_FALSE(s.ahead.load());
      EXPECT_FALSE(s.wrong_slot.load());
      EXPECT_FALSE(s.wrong_value.load());
      EXPECT_FALSE(s.off_caller.load());
      // The tally of the hands' work, for the benchmarks.
      EXPECT_EQ(times.made[0] + times.made[1], items);
      EXPECT_EQ(times.made[1], s.by_worker.load());
      if (!crew.has_worker()) {
        EXPECT_EQ(s.by_worker.load(), 0u);
        EXPECT_EQ(times.waiting[0], 0.0);
      }
    }
  }
}

// Use answering false ends the line there: nothing after it is used, no
// more than a ring is fetched past it, and nothing of the line runs once
// run() has returned.
TEST_P(CrewTest, UseEndsTheLineAndTheItemsMadeAheadAreDropped) {
  for (const uint64_t stop : {uint64_t(1), uint64_t(5), uint64_t(500)}) {
    SCOPED_TRACE(stop);
    Stream s(4, 2000);
    s.stop_after = stop;
    CrewLine line;
    s.attach(line);
    crew.run(line);
    EXPECT_EQ(s.used.load(), stop);
    EXPECT_LE(s.fetched, stop + 4);
    EXPECT_FALSE(s.out_of_order.load());
    EXPECT_FALSE(s.ahead.load());
    const uint64_t made = s.made.load();
    const uint64_t fetched = s.fetched;

    Stream other(2, 3);
    CrewLine next;
    other.attach(next);
    crew.run(next);
    EXPECT_EQ(other.used.load(), 3u);
    EXPECT_EQ(s.made.load(), made);
    EXPECT_EQ(s.fetched, fetched);
  }
}

// While the caller has nothing to use and no slot to make an item in, it
// waits for the worker and is handed `waiting` meanwhile, on its own
// thread.  The worker holds its first item until `waiting` has been called.
TEST_P(CrewTest, TheCallerIsHandedWaitingWhileTheWorkerHoldsTheNextItem) {
  Stream s(2, 50);
  CrewLine line;
  s.attach(line);
  std::mutex m;
  std::condition_variable cv;
  int waited = 0;
  bool off_caller = false, held = false;
  const auto make = line.make;
  line.make = [&](size_t slot, uint64_t item) {
    if (std::this_thread::get_id() != s.caller) {
      std::unique_lock<std::mutex> lock(m);
      if (!held) {
        held = true;
        // Generous: a loaded machine may take long to come round to it.
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return waited > 0; });
      }
    }
    make(slot, item);
  };
  line.waiting = [&] {
    std::lock_guard<std::mutex> lock(m);
    if (std::this_thread::get_id() != s.caller) off_caller = true;
    ++waited;
    cv.notify_all();
  };
  crew.run(line);
  EXPECT_EQ(s.used.load(), 50u);
  EXPECT_FALSE(s.out_of_order.load());
  EXPECT_FALSE(off_caller);
  // The worker took an item (it may not have, on a loaded machine, if the
  // caller made all 50 first): then the caller waited for it.
  if (s.by_worker.load() > 0) {
    EXPECT_GT(waited, 0);
  }
  if (!crew.has_worker()) {
    EXPECT_EQ(waited, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWorker, CrewTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithWorker" : "NoWorker";
                         });

}  // namespace
}  // namespace krf
