// Independent items shared out over the engine's team of threads. Every item
// writes only its own result, so what the items give does not depend on how many
// threads ran them or in which order.
#pragma once

#include <cstddef>
#include <functional>

namespace pelorine::polish {

// The number of threads the stage uses: threads, or the OpenMP default
// (OMP_NUM_THREADS or the processor count) when threads is 0.
int stageThreads(int threads);

// Runs item(index, member) for every index in [0, count), on up to threads members
// (member: 0 .. threads - 1, for per-thread work space). Throws RunCancelled, with
// some items not run, when the calling thread's cancellation is requested.
void forEachItem(std::size_t count, int threads, const std::function<void(std::size_t, int)>& item);

}  // namespace pelorine::polish
