// A team of threads for the work between alignment passes (the fine-tuning sweeps,
// the row constants, a sweep shared among threads). Idle members sleep: they spin
// only for a few microseconds after their last job, then block, so a sequential
// stretch of the fine-tuning pass (a fold, a table build) costs no processor time
// on the cores that are not needed for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pelorine {

// A value that one thread raises and others wait on: a waiter spins for up to
// spinMicroseconds, then sleeps until the value is reached.
class alignas(64) WaitableCount {
 public:
  void publish(int value);
  void waitFor(int wanted, int spinMicroseconds = kJobSpinMicroseconds);

  // A member waiting for its next job spins briefly: the fold between two jobs
  // takes longer. The row hand-over of a shared sweep comes every few tens of
  // microseconds, and a sleep there would stall every part on its right.
  static constexpr int kJobSpinMicroseconds = 20;
  static constexpr int kHandOverSpinMicroseconds = 50;
  int value() const { return value_.load(std::memory_order_acquire); }

 private:
  std::atomic<int> value_{0};
  std::atomic<int> sleepers_{0};
  std::mutex lock_;
  std::condition_variable changed_;
};

class WorkerTeam {
 public:
  // The calling thread plus helpers, started when a job first needs them.
  WorkerTeam() = default;
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  // Runs job(member) for member 0 .. count - 1, member 0
  // on the calling thread, and returns once all have finished. The first exception
  // of any member is rethrown here once all have finished. A job must not run
  // another job on the same team.
  void run(int count, const std::function<void(int)>& job);

  // The calling thread's team for the work between passes.
  static WorkerTeam& shared();

  // Whether the calling thread is running a job of some team: work inside one is
  // not shared out again.
  static bool inJob();

 private:
  struct Helper {
    std::thread thread;
    WaitableCount go;  // the generation of the last job handed to it
  };
  void helperLoop(Helper& helper, int member, int seen);

  std::vector<std::unique_ptr<Helper>> helpers_;
  int generation_ = 0;
  const std::function<void(int)>* job_ = nullptr;
  bool stopping_ = false;
  std::atomic<int> unfinished_{0};
  WaitableCount finished_;
  std::mutex errorLock_;
  std::exception_ptr error_;
};

}  // namespace pelorine
