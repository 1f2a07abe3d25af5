// A caller's wish that a run end before its result. The engine asks at its safe
// points (between the sequences of an alignment pass, between passes, between the
// moves of the polishing stage), where stopping leaves nothing half-changed that
// a later run would see. Only a library caller gives one; the program never does.
#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <utility>

#include "sequence/ScopedOnThread.hpp"

namespace pelorine {

class Cancellation {
 public:
  Cancellation() = default;
  // asked may be called on any of the run's threads, several at once.
  explicit Cancellation(std::function<bool()> asked) : asked_(std::move(asked)) {}
  Cancellation(const Cancellation&) = delete;
  Cancellation& operator=(const Cancellation&) = delete;

  // True from the first time the hook answers true; safe on any thread.
  bool requested() const {
    if (latched_.load(std::memory_order_relaxed)) return true;
    if (!asked_ || !asked_()) return false;
    latched_.store(true);
    return true;
  }

 private:
  std::function<bool()> asked_;
  mutable std::atomic<bool> latched_{false};
};

// What ends a run at a safe point once its cancellation is requested.
class RunCancelled : public std::runtime_error {
 public:
  RunCancelled() : std::runtime_error("the run was cancelled") {}
};

// While it lives, the calling thread's runs ask the Cancellation handed to it; the
// engine hands it on to the threads of its passes.
using CancellationFrom = ScopedOnThread<Cancellation>;

// Throws RunCancelled when the calling thread's cancellation has been requested.
inline void stopIfCancelled() {
  if (CancellationFrom::current().requested()) throw RunCancelled();
}

}  // namespace pelorine
