// Two hands for the chunk work: the calling thread and one worker.
//
// A job has an optional first step (reading a block, say), run once and
// first, by the worker as soon as the job is posted; then a number of parts,
// each run once, in any order, on either thread.  The caller joins in with
// help(), which returns once the job is finished.  Neither the first step nor
// the parts may touch the screen or the keyboard: only the caller does,
// between its own parts.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace krf {

struct CrewJob {
  std::function<size_t()> first;    // the first step; returns the number of parts
  std::function<void(size_t)> run;  // runs part i
  size_t parts = 0;
  std::atomic<size_t> next{0};      // the next part to claim
  bool started = false;             // the first step has run
};

class Crew {
 public:
  // A worker is started only when asked for, with more than one core, and
  // when a thread can be had; without one the caller does everything itself.
  explicit Crew(bool want_worker = true);
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // The worker starts on job, which must stay alive until help() returns
  // for it.  At most one job is posted at a time.
  void post(CrewJob& job);
  // Runs the job's first step here if nobody has (no worker), waits for it
  // otherwise, then claims and runs parts, calling between() after each (it
  // may be empty), and waits until the worker is done with the job too.
  // With cancel, the parts nobody has claimed yet are skipped.
  void help(CrewJob& job, const std::function<void()>& between, bool cancel = false);

  bool has_worker() const { return worker_.joinable(); }

 private:
  void work();
  static bool claim(CrewJob& job, size_t& part);

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_, progress_;
  CrewJob* job_ = nullptr;
  bool busy_ = false;
  bool quit_ = false;
};

}  // namespace krf
