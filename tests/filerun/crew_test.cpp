#include "filerun/crew.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

// What one job saw: which thread ran the first step, how often each part
// ran, whether a part ever ran before the first step had finished, and how
// often the caller was handed back control between its parts.
struct Tally {
  explicit Tally(size_t parts) : runs(new std::atomic<int>[parts]), parts(parts) {
    for (size_t i = 0; i < parts; ++i) runs[i] = 0;
  }
  void attach(CrewJob& job) {
    job.first = [this] {
      first_thread = std::this_thread::get_id();
      first_done.store(true);
      return parts;
    };
    job.run = [this](size_t i) {
      if (!first_done.load()) early.store(true);
      runs[i].fetch_add(1);
      if (std::this_thread::get_id() == caller) by_caller.fetch_add(1);
    };
  }
  std::unique_ptr<std::atomic<int>[]> runs;
  size_t parts;
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id first_thread;
  std::atomic<bool> first_done{false}, early{false};
  std::atomic<int> by_caller{0};
};

TEST_P(CrewTest, EveryPartRunsOnceAfterTheFirstStepAndTheCallerGetsControlBetweenItsParts) {
  EXPECT_EQ(crew.has_worker(), worker_expected());
  for (const size_t parts : {size_t(0), size_t(1), size_t(7), size_t(5000)}) {
    SCOPED_TRACE(parts);
    CrewJob job;
    Tally tally(parts);
    tally.attach(job);
    int between = 0;
    crew.post(job);
    crew.help(job, [&] {
      EXPECT_EQ(std::this_thread::get_id(), tally.caller);
      ++between;
    });
    // help() has returned: the job is finished, on both threads.
    EXPECT_TRUE(tally.first_done.load());
    EXPECT_FALSE(tally.early.load());
    for (size_t i = 0; i < parts; ++i) EXPECT_EQ(tally.runs[i].load(), 1) << i;
    EXPECT_EQ(between, tally.by_caller.load());
    if (crew.has_worker()) {
      EXPECT_NE(tally.first_thread, tally.caller);
    } else {
      EXPECT_EQ(tally.first_thread, tally.caller);
      EXPECT_EQ(size_t(between), parts);
    }
  }
}

TEST_P(CrewTest, CancelSkipsThePartsNobodyHasClaimedAndWaitsForTheRest) {
  constexpr size_t kParts = 2000;
  CrewJob job;
  Tally tally(kParts);
  tally.attach(job);
  crew.post(job);
  crew.help(job, nullptr, true);
  int ran = 0;
  for (size_t i = 0; i < kParts; ++i) {
    EXPECT_LE(tally.runs[i].load(), 1) << i;
    ran += tally.runs[i].load();
  }
  EXPECT_EQ(tally.by_caller.load(), 0);  // the caller claims nothing once it cancels
  if (!crew.has_worker()) {
    EXPECT_EQ(ran, 0);
  }
  // Nothing of the job runs after help() has returned.
  const int before = ran;
  CrewJob other;
  Tally other_tally(3);
  other_tally.attach(other);
  crew.post(other);
  crew.help(other, nullptr);
  ran = 0;
  for (size_t i = 0; i < kParts; ++i) ran += tally.runs[i].load();
  EXPECT_EQ(ran, before);
}

// The engine's rhythm: two jobs in turn, each posted as soon as the one
// before is joined; the first step reads the next block of a sequence and
// the parts transform it.  Blocks come out whole and in order.
TEST_P(CrewTest, TwoJobsInTurnCarryASequenceThroughWholeAndInOrder) {
  constexpr size_t kBlock = 256, kPart = 16, kBlocks = 60;
  struct Slot {
    std::vector<uint32_t> in = std::vector<uint32_t>(kBlock), out = std::vector<uint32_t>(kBlock);
    CrewJob job;
  };
  Slot slots[2];
  uint32_t next_value = 0;  // the "file": only ever touched by first steps
  for (Slot& s : slots) {
    s.job.first = [&s, &next_value] {
      for (uint32_t& v : s.in) v = next_value++;
      return kBlock / kPart;
    };
    s.job.run = [&s](size_t part) {
      for (size_t i = part * kPart; i < (part + 1) * kPart; ++i) s.out[i] = s.in[i] * 3 + 1;
    };
  }
  Slot* current = &slots[0];
  Slot* next = &slots[1];
  crew.post(current->job);
  uint32_t expected = 0;
  for (size_t b = 0; b < kBlocks; ++b) {
    crew.help(current->job, nullptr);
    if (b + 1 < kBlocks) crew.post(next->job);
    for (size_t i = 0; i < kBlock; ++i, ++expected) ASSERT_EQ(current->out[i], expected * 3 + 1) << b << " " << i;
    std::swap(current, next);
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWorker, CrewTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithWorker" : "NoWorker";
                         });

}  // namespace
}  // namespace krf
