// The fast aligner's buffers, kept across sequences and passes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace pelorine {

// A growable buffer that never initialises nor shrinks: reused across alignments.
// It starts on a cache line, so that the parts of it that different threads write
// (the padded rows of a shared sweep's groups) share no line.
template <class T>
class ReusableBuffer {
  static_assert(std::is_trivial<T>::value, "the buffer never constructs its elements");

 public:
  static constexpr std::size_t kAlignment = 64;

  T* reserve(std::size_t count) {
    if (count > capacity_) {
      // The old buffer goes first, so that both are never held at once; should the
      // new one fail, the buffer is left empty rather than claiming the old size.
      // The profile widens a little every pass: an eighth more than asked for
      // spares a reallocation per pass, and the freed buffers that would pile up.
      const std::size_t grown = capacity_ == 0 ? count : std::max(count, count + count / 8);
      data_.reset();
      capacity_ = 0;
      if (grown > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
      data_.reset(static_cast<T*>(::operator new(grown * sizeof(T), std::align_val_t{kAlignment})));
      capacity_ = grown;
    }
    return data_.get();
  }
  T* data() { return data_.get(); }
  std::size_t capacityBytes() const { return capacity_ * sizeof(T); }

 private:
  struct Release {
    void operator()(T* p) const { ::operator delete(p, std::align_val_t{kAlignment}); }
  };
  std::unique_ptr<T, Release> data_;
  std::size_t capacity_ = 0;
};

}  // namespace pelorine
