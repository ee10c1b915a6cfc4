// Two hands for the chunk work: the calling thread and one worker.
//
// The work is a line of items 0, 1, 2, ... (blocks of records, say), each
// taken through three steps:
//   fetch -- in item order and one at a time, on either thread (a read from
//            a stream that can only be read in order);
//   make  -- on either thread, both at once (a read at an offset, the
//            transform);
//   use   -- on the caller's thread alone, in item order (the writes, the
//            questions, the progress).
// Items live in a ring of slots, item i in slot i % slots, so at most
// `slots` items are fetched ahead of the one in use.  The worker fetches and
// makes items while there is room in the ring; the caller uses them as they
// are made and, when the next one is not made yet, fetches and makes one
// itself rather than wait.  An item is made where it was fetched, so its
// bytes stay in one core's cache from the read to the transform.
//
// Neither fetch nor make may touch the screen or the keyboard: only use and
// waiting do, on the caller's thread.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace krf {

// What each hand did on a line, for the benchmarks: [0] the caller, [1] the
// worker.  Seconds spent fetching and making items, using them (the caller
// only) and waiting for the other hand; items made.
struct CrewTimes {
  double making[2] = {}, using_items = 0, waiting[2] = {};
  uint64_t made[2] = {};
};

struct CrewLine {
  size_t slots = 2;
  // Fetches item `item` into `slot`.  False: there is no such item; fetch
  // then answers false for every later item too, and the line ends once the
  // items before it are used.
  std::function<bool(size_t slot, uint64_t item)> fetch;
  // Makes the item fetched into `slot`.
  std::function<void(size_t slot, uint64_t item)> make;
  // Uses the item made in `slot`.  False ends the line: the items made
  // ahead of it are dropped unused.
  std::function<bool(size_t slot, uint64_t item)> use;
  // Called on the caller's thread while it waits for the worker (may be empty).
  std::function<void()> waiting;
  // When given, what each hand did is added to it.
  CrewTimes* times = nullptr;
};

class Crew {
 public:
  // A worker is started only when asked for, with more than one core, and
  // when a thread can be had; without one the caller does everything itself.
  explicit Crew(bool want_worker = true);
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Runs the line to its end; returns once the worker is done with it too.
  void run(CrewLine& line);

  bool has_worker() const { return worker_.joinable(); }

 private:
  enum class Slot : uint8_t { free, busy, made };
  void work();
  bool make_next(std::unique_lock<std::mutex>& lock, int hand);

  std::thread worker_;
  std::mutex mutex_;        // everything below
  std::mutex fetch_mutex_;  // held through a fetch; taken while claiming, so fetches go in item order
  std::condition_variable worker_cv_, caller_cv_;
  CrewLine* line_ = nullptr;
  uint64_t runs_ = 0;         // lines started
  uint64_t worker_done_ = 0;  // lines the worker has finished with
  std::vector<Slot> slots_;
  uint64_t next_fetch_ = 0, next_use_ = 0;
  uint64_t end_ = UINT64_MAX;  // the first item fetch said does not exist
  bool stopped_ = false;       // use ended the line, or it is over
  bool worker_waits_ = false, caller_waits_ = false;
  bool quit_ = false;
};

}  // namespace krf
