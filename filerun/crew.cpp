#include "filerun/crew.hpp"

#include <system_error>

namespace krf {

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
  wake_.notify_one();
  worker_.join();
}

bool Crew::claim(CrewJob& job, size_t& part) {
  part = job.next.fetch_add(1, std::memory_order_relaxed);
  return part < job.parts;
}

void Crew::post(CrewJob& job) {
  job.started = false;
  job.next.store(0, std::memory_order_relaxed);
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    busy_ = true;
  }
  wake_.notify_one();
}

void Crew::help(CrewJob& job, const std::function<void()>& between, bool cancel) {
  if (worker_.joinable()) {
    // The worker runs the first step; parts is read only after it has.
    std::unique_lock<std::mutex> lock(mutex_);
    progress_.wait(lock, [&] { return job.started || !busy_ || job_ != &job; });
  }
  if (!job.started) {
    job.parts = job.first ? job.first() : job.parts;
    job.started = true;
  }
  if (cancel) job.next.store(job.parts, std::memory_order_relaxed);
  size_t part;
  while (claim(job, part)) {
    job.run(part);
    if (between) between();
  }
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [&] { return !busy_ || job_ != &job; });
}

void Crew::work() {
  for (;;) {
    CrewJob* job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || busy_; });
      if (quit_) return;
      job = job_;
    }
    const size_t parts = job->first ? job->first() : job->parts;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->parts = parts;
      job->started = true;
    }
    progress_.notify_all();
    size_t part;
    while (claim(*job, part)) job->run(part);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
    }
    progress_.notify_all();
  }
}

}  // namespace krf
