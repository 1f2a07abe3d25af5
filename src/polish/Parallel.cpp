/*
 * Hands out item indices from a shared counter, so a member that finishes early takes the next
 * one, and falls back to a plain loop when one member is enough or a team job is already running.
 */
#include "polish/Parallel.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>

#include "align/fast/WorkerTeam.hpp"

namespace pelorine::polish {

int stageThreads(int threads) { return threads > 0 ? threads : std::max(1, omp_get_max_threads()); }

void forEachItem(std::size_t count, int threads, const std::function<void(std::size_t, int)>& item) {
  const int members = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(1, threads)), count));
  // In a nested call the items run on the calling thread, each with member 0.
  if (members <= 1 || WorkerTeam::inJob()) {
    for (std::size_t index = 0; index < count; ++index) item(index, 0);
    return;
  }
  std::atomic<std::size_t> next{0};
  WorkerTeam::shared().run(members, [&](int member) {
    for (std::size_t index = next.fetch_add(1); index < count; index = next.fetch_add(1)) item(index, member);
  });
}

}  // namespace pelorine::polish
