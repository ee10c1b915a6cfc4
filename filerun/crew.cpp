#include "filerun/crew.hpp"

#include <chrono>
#include <system_error>

namespace krf {

namespace {
// How often a waiting caller is handed `waiting`.
constexpr std::chrono::milliseconds kWaitingEvery{20};

// Adds the time from its start to *to, when there is a *to.
class Stopwatch {
 public:
  explicit Stopwatch(double* to) : to_(to) {
    if (to_) start_ = std::chrono::steady_clock::now();
  }
  ~Stopwatch() {
    if (to_) *to_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  Stopwatch(const Stopwatch&) = delete;
  Stopwatch& operator=(const Stopwatch&) = delete;

 private:
  double* to_;
  std::chrono::steady_clock::time_point start_;
};
}  // namespace

Crew::Crew(bool want_worker) {
  if (!want_worker || std::thread::hardware_concurrency() < 2) return;
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the caller does everything itself.
  }
}

Crew::~Crew() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  worker_cv_.notify_one();
  worker_.join();
}

// With the lock held: claims the next item if its slot is free, fetches it
// (in item order) and makes it, the lock let go meanwhile.  False when there
// was nothing to claim.  hand: 0 the caller, 1 the worker.
bool Crew::make_next(std::unique_lock<std::mutex>& lock, int hand) {
  if (stopped_ || next_fetch_ >= end_) return false;
  const size_t slot = size_t(next_fetch_ % slots_.size());
  if (slots_[slot] != Slot::free) return false;
  const uint64_t item = next_fetch_++;
  slots_[slot] = Slot::busy;
  CrewTimes* const times = line_->times;
  bool have;
  {
    Stopwatch watch(times ? &times->making[hand] : nullptr);
    std::unique_lock<std::mutex> in_order(fetch_mutex_);
    lock.unlock();
    have = line_->fetch(slot, item);
    in_order.unlock();
    if (have) line_->make(slot, item);
  }
  lock.lock();
  if (have && times) ++times->made[hand];
  if (have) {
    slots_[slot] = Slot::made;
  } else {
    slots_[slot] = Slot::free;
    if (item < end_) end_ = item;
    if (worker_waits_) worker_cv_.notify_one();
  }
  if (caller_waits_) caller_cv_.notify_one();
  return true;
}

void Crew::run(CrewLine& line) {
  std::unique_lock<std::mutex> lock(mutex_);
  line_ = &line;
  slots_.assign(line.slots ? line.slots : 1, Slot::free);
  next_fetch_ = next_use_ = 0;
  end_ = UINT64_MAX;
  stopped_ = false;
  if (worker_.joinable()) {
    ++runs_;
    worker_cv_.notify_one();
  }
  for (;;) {
    const size_t slot = size_t(next_use_ % slots_.size());
    if (slots_[slot] == Slot::made) {
      lock.unlock();
      bool go_on;
      {
        Stopwatch watch(line.times ? &line.times->using_items : nullptr);
        go_on = line.use(slot, next_use_);
      }
      lock.lock();
      slots_[slot] = Slot::free;
      ++next_use_;
      if (!go_on) break;
      if (worker_waits_) worker_cv_.notify_one();
      continue;
    }
    if (next_use_ >= end_) break;  // every item there is has been used
    if (make_next(lock, 0)) continue;
    // The worker is making the next item: wait for it.
    caller_waits_ = true;
    bool timed_out;
    {
      Stopwatch watch(line.times ? &line.times->waiting[0] : nullptr);
      timed_out = caller_cv_.wait_for(lock, kWaitingEvery) == std::cv_status::timeout;
    }
    caller_waits_ = false;
    if (timed_out && line.waiting) {
      lock.unlock();
      line.waiting();
      lock.lock();
    }
  }
  stopped_ = true;
  if (worker_.joinable()) {
    worker_cv_.notify_one();
    caller_cv_.wait(lock, [&] { return worker_done_ == runs_; });
  }
  line_ = nullptr;
}

void Crew::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    worker_cv_.wait(lock, [&] { return quit_ || worker_done_ != runs_; });
    if (quit_) return;
    while (!stopped_) {
      if (make_next(lock, 1)) continue;
      if (next_fetch_ >= end_) break;  // nothing more to fetch
      worker_waits_ = true;
      {
        Stopwatch watch(line_->times ? &line_->times->waiting[1] : nullptr);
        worker_cv_.wait(lock);
      }
      worker_waits_ = false;
    }
    worker_done_ = runs_;
    caller_cv_.notify_one();
  }
}

}  // namespace krf
