// The calling thread's part while worker threads go through a job's items: it wakes now
// and then (or when a worker says it is done) to report progress, and asks the workers to
// stop when the progress callback says so.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace mq {

// Waits until `finished` reaches `total` or `stop` is set. `finished` is guarded by
// `mutex`; workers notify `wake` after each item. True when the progress callback asked
// to cancel (then `stop` is set too); the workers are still to be joined.
inline bool WaitForWorkers(std::mutex& mutex, std::condition_variable& wake, const int& finished, int total,
                           std::atomic<bool>& stop, const std::function<bool(int, int)>& progress,
                           std::chrono::milliseconds poll) {
  bool cancelled = false;
  for (;;) {
    int done = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait_for(lock, poll, [&] { return finished == total || stop.load(); });
      done = finished;
    }
    if (progress && !stop.load() && !progress(done, total)) {
      cancelled = true;
      stop.store(true);
    }
    if (done == total || stop.load()) break;
  }
  return cancelled;
}

}  // namespace mq
