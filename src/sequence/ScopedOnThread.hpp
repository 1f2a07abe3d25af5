// An object a caller puts in use on its own thread for a while: the readers and
// measures of one invocation or one library call find theirs this way, and two
// runs on two threads never share one.
#pragma once

namespace pelorine {

// While a ScopedOnThread<T> lives, current() on its thread gives the T it was
// handed; scopes nest, the innermost wins. Outside every such scope a thread
// gives a T of its own.
template <class T>
class ScopedOnThread {
 public:
  explicit ScopedOnThread(T& object) : previous_(inUse()) { inUse() = &object; }
  ~ScopedOnThread() { inUse() = previous_; }
  ScopedOnThread(const ScopedOnThread&) = delete;
  ScopedOnThread& operator=(const ScopedOnThread&) = delete;

  static T& current() {
    if (inUse() != nullptr) return *inUse();
    thread_local T own;
    return own;
  }

 private:
  static T*& inUse() {
    thread_local T* object = nullptr;
    return object;
  }

  T* previous_;
};

}  // namespace pelorine
