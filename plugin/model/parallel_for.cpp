#include "model/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace mq {

int CoreCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(std::min(cores, 1024u)) : 1;
}

void ParallelFor(std::size_t count, int threads, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  auto drain = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  const std::size_t helpers = std::min(count, static_cast<std::size_t>(std::max(1, threads))) - 1;
  std::vector<std::thread> started;
  started.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      started.emplace_back(drain);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running (and this one) share the rest
    }
  }
  drain();
  for (std::thread& t : started) t.join();
}

}  // namespace mq
