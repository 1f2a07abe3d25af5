#include "align/fast/WorkerTeam.hpp"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#define PELORINE_PAUSE() _mm_pause()
#else
#define PELORINE_PAUSE() ((void)0)
#endif

namespace pelorine {

namespace {


thread_local bool runningJob = false;

// Marks the calling thread as running a job for as long as it lives.
struct JobScope {
  bool before = runningJob;
  JobScope() { runningJob = true; }
  ~JobScope() { runningJob = before; }
};

}  // namespace

bool WorkerTeam::inJob() { return runningJob; }

void WaitableCount::publish(int value) {
  value_.store(value, std::memory_order_seq_cst);
  // A waiter counts itself before it tests the value for the last time, under the
  // lock: either it sees this value, or this sees it and wakes it.
  if (sleepers_.load(std::memory_order_seq_cst) > 0) {
    std::lock_guard<std::mutex> guard(lock_);
    changed_.notify_all();
  }
}

void WaitableCount::waitFor(int wanted, int spinMicroseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicroseconds);
  for (int spin = 1;; ++spin) {
    if (value_.load(std::memory_order_acquire) >= wanted) return;
    PELORINE_PAUSE();
    if (spin % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
  }
  std::unique_lock<std::mutex> guard(lock_);
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  changed_.wait(guard, [&] { return value_.load(std::memory_order_seq_cst) >= wanted; });
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

WorkerTeam::~WorkerTeam() {
  stopping_ = true;
  ++generation_;
  for (auto& helper : helpers_) helper->go.publish(generation_);
  for (auto& helper : helpers_) helper->thread.join();
}

WorkerTeam& WorkerTeam::shared() {
  // One team per thread that starts jobs: run() hands one job at a time to its
  // members, so two runs on two threads must not share one.
  thread_local WorkerTeam team;
  return team;
}

void WorkerTeam::helperLoop(Helper& helper, int member, int seen) {
  for (;;) {
    helper.go.waitFor(seen + 1);
    seen = helper.go.value();
    if (stopping_) return;
    try {
      JobScope scope;
      (*job_)(member);
    } catch (...) {
      std::lock_guard<std::mutex> guard(errorLock_);
      if (!error_) error_ = std::current_exception();
    }
    if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) finished_.publish(seen);
  }
}

void WorkerTeam::run(int count, const std::function<void(int)>& job) {
  if (count <= 1) {
    if (count == 1) {
      JobScope scope;
      job(0);
    }
    return;
  }
  while (static_cast<int>(helpers_.size()) < count - 1) {
    auto helper = std::make_unique<Helper>();
    Helper& ref = *helper;
    const int member = static_cast<int>(helpers_.size()) + 1;
    helpers_.push_back(std::move(helper));
    // Joining the generations already handed out would run old jobs: a new helper
    // starts at the current one.
    const int start = generation_;
    ref.go.publish(start);
    ref.thread = std::thread([this, &ref, member, start] { helperLoop(ref, member, start); });
  }
  job_ = &job;
  error_ = nullptr;
  ++generation_;
  unfinished_.store(count - 1, std::memory_order_release);
  for (int member = 1; member < count; ++member) helpers_[member - 1]->go.publish(generation_);
  try {
    JobScope scope;
    job(0);
  } catch (...) {
    std::lock_guard<std::mutex> guard(errorLock_);
    if (!error_) error_ = std::current_exception();
  }
  finished_.waitFor(generation_);
  job_ = nullptr;
  if (error_) std::rethrow_exception(error_);
}

}  // namespace pelorine
