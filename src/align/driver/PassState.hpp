// What the threads of one alignment pass share: the aligned texts, the insertions
// asked for, the count of sequences done for the progress line, and the first
// failure. Nothing in it
// allocates inside the parallel region, so recording a failure cannot throw again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "sequence/Cancellation.hpp"

namespace pelorine {

struct PassState {
  // Entry i is sequence i's aligned text, written by the one thread that aligns it;
  // kept across the passes of a run, so the last pass leaves every sequence's.
  std::vector<std::string> alignedTexts;
  std::mutex insertionsLock;
  std::vector<std::uint32_t> insertions;
  // Read without the lock by the skip test; a test that misses an append made at
  // the same moment only skips a little later.
  std::atomic<bool> needsInsertion{false};
  std::atomic<int> completed{0};
  std::mutex progressLock;

  // The first failure of any thread, with the sequences it was aligning; the others
  // stop taking sequences. Nothing here allocates, so a handler inside the parallel
  // region cannot throw again; the message is built after the region.
  std::mutex failureLock;
  std::exception_ptr failure;
  std::size_t failedFirst = 0;
  int failedCount = 0;
  bool failedInFastEngine = false;
  std::atomic<bool> failed{false};
  // The run's cancellation, asked by the workers between their sequences.
  const Cancellation* cancellation = nullptr;

  // A worker takes no further sequence once this holds.
  bool stopped() const {
    return needsInsertion.load() || failed.load() || (cancellation != nullptr && cancellation->requested());
  }

  void recordFailure(std::exception_ptr error, std::size_t first, int count, bool fastEngine) noexcept {
    {
      std::lock_guard<std::mutex> guard(failureLock);
      if (!failure) {
        failure = error;
        failedFirst = first;
        failedCount = count;
        failedInFastEngine = fastEngine;
      }
    }
    failed.store(true);
  }
};

}  // namespace pelorine
