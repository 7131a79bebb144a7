// Work shared out over a few threads, the calling one among them.
#pragma once

#include <cstddef>
#include <functional>

namespace mq {

// The machine's cores, at least 1.
int CoreCount();

// Runs work(i) for every i in [0, count) on at most `threads` threads, the calling one
// among them, and returns when all are done; with fewer when no more threads can be had.
// `work` must only touch what index i owns: no host calls, no shared Qt objects.
void ParallelFor(std::size_t count, int threads, const std::function<void(std::size_t)>& work);

}  // namespace mq
