// The team of the work between passes: every member runs once per job, errors come
// back to the caller, and a waiter on a count sees it reached.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "align/fast/WorkerTeam.hpp"

namespace pelorine {
namespace {

TEST(WorkerTeam, RunsEveryMemberOnceAndPassesTheFirstErrorOn) {
  WorkerTeam team;
  for (int count : {1, 3, 8, 2}) {
    std::vector<int> runs(static_cast<std::size_t>(count), 0);
    team.run(count, [&](int member) { ++runs[static_cast<std::size_t>(member)]; });
    EXPECT_EQ(runs, std::vector<int>(static_cast<std::size_t>(count), 1)) << count;
  }
  EXPECT_THROW(team.run(4,
                        [](int member) {
                          if (member == 2) throw std::runtime_error("member 2");
                        }),
               std::runtime_error);
  int after = 0;
  team.run(1, [&](int) { ++after; });
  EXPECT_EQ(after, 1);
}

TEST(WaitableCount, WaiterSeesEveryValueUpToTheOneItWaitsFor) {
  WaitableCount count;
  WorkerTeam team;
  team.run(2, [&](int member) {
    if (member == 0) {
      for (int value = 1; value <= 2000; ++value) count.publish(value);
    } else {
      for (int wanted = 1; wanted <= 2000; wanted += 97) {
        count.waitFor(wanted);
        EXPECT_GE(count.value(), wanted);
      }
    }
  });
  EXPECT_EQ(count.value(), 2000);
}

}  // namespace
}  // namespace pelorine
