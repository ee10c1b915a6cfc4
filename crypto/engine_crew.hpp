// Two hands for the chunk transforms: the calling thread and one worker.
//
// A job is a number of parts, each run once, in any order, on either thread.
// The worker starts on a job as soon as it is posted; the caller joins in
// with help(), which returns once every part is done.  Parts must not touch
// the screen or the keyboard: only the caller does, between its own parts.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace krf {

struct CrewJob {
  size_t parts = 0;
  std::function<void(size_t)> run;  // runs part i
  std::atomic<size_t> next{0};      // the next part to claim
};

class Crew {
 public:
  // A worker is started only with more than one core (and when it can be).
  Crew();
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // The worker starts on job (which must stay alive until help() returns).
  // The job's parts must not be claimed yet.
  void post(CrewJob& job);
  // Claims and runs parts of the posted job on this thread, calling between()
  // after each (it may be empty), then waits until the worker is done with
  // it.  With cancel, the parts nobody has claimed yet are skipped.
  void help(CrewJob& job, const std::function<void()>& between, bool cancel = false);

  bool has_worker() const { return worker_.joinable(); }

 private:
  void work();
  static bool claim(CrewJob& job, size_t& part);

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  CrewJob* job_ = nullptr;
  bool busy_ = false;
  bool quit_ = false;
};

}  // namespace krf
