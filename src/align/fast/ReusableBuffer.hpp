// The fast aligner's buffers, kept across sequences and passes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

namespace pelorine {

// A growable buffer that never initialises nor shrinks: reused across alignments.
template <class T>
class ReusableBuffer {
 public:
  T* reserve(std::size_t count) {
    if (count > capacity_) {
      // The old buffer goes first, so that both are never held at once; should the
      // new one fail, the buffer is left empty rather than claiming the old size.
      // The profile widens a little every pass: an eighth more than asked for
      // spares a reallocation per pass, and the freed buffers that would pile up.
      const std::size_t grown = capacity_ == 0 ? count : std::max(count, count + count / 8);
      data_.reset();
      capacity_ = 0;
      data_.reset(new T[grown]);
      capacity_ = grown;
    }
    return data_.get();
  }
  T* data() { return data_.get(); }
  std::size_t capacityBytes() const { return capacity_ * sizeof(T); }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace pelorine
