#include "polish/Parallel.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>

#include "align/fast/WorkerTeam.hpp"
#include "sequence/Cancellation.hpp"

namespace pelorine::polish {

int stageThreads(int threads) { return threads > 0 ? threads : std::max(1, omp_get_max_threads()); }

// A cancelled stage stops between items and ends once the team is back, so the
// items' results are never used half made.
void forEachItem(std::size_t count, int threads, const std::function<void(std::size_t, int)>& item) {
  const Cancellation& cancellation = CancellationFrom::current();
  const int members = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(1, threads)), count));
  if (members <= 1 || WorkerTeam::inJob()) {
    for (std::size_t index = 0; index < count && !cancellation.requested(); ++index) item(index, 0);
  } else {
    std::atomic<std::size_t> next{0};
    WorkerTeam::shared().run(members, [&](int member) {
      for (std::size_t index = next.fetch_add(1); index < count && !cancellation.requested();
           index = next.fetch_add(1))
        item(index, member);
    });
  }
  if (cancellation.requested()) throw RunCancelled();
}

}  // namespace pelorine::polish
