// Which sequence supports which residue code in which main column, one bit each,
// kept beside the main profile through a fine-tuning pass. A fold asks about every
// residue of its path, and a supporter map of a thousand sequences costs a cache
// miss per level; the bits answer the same question from one word. Columns keep
// their bits when columns are inserted before them: each column has an id that
// stays its own for the life of the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "profile/Profile.hpp"

namespace pelorine {

class SupportIndex {
 public:
  // Reads the supporters of sequences 0 .. sequences - 1 from P. Returns false, and
  // stays unbuilt, when the bits would take more than maxBytes or do not fit, or a
  // code is wider than the bits per column.
  bool build(const Profile& P, int sequences, std::size_t maxBytes);
  void clear();
  bool built() const { return built_; }

  // Whether sequence supports code in column (an index of the profile as it stands).
  bool supports(int sequence, int column, int code) const {
    const std::size_t bit =
        static_cast<std::size_t>(ids_[static_cast<std::size_t>(column)]) * kCodeBits + static_cast<std::size_t>(code);
    return (bits_[static_cast<std::size_t>(sequence) * words_ + bit / 64] >> (bit % 64) & 1u) != 0;
  }
  // Sequence now supports code in column.
  void add(int sequence, int column, int code) {
    const std::size_t bit =
        static_cast<std::size_t>(ids_[static_cast<std::size_t>(column)]) * kCodeBits + static_cast<std::size_t>(code);
    bits_[static_cast<std::size_t>(sequence) * words_ + bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  // A column inserted in front of the one that has index `position` now, supported
  // by sequence with code alone; insert from the back, as the profile does.
  void insertColumn(int position, int sequence, int code);

 private:
  // Residue codes per column: the fast engine's tables take at most eight.
  static constexpr std::size_t kCodeBits = 8;
  void growTo(int ids);

  bool built_ = false;
  int sequences_ = 0;
  int nextId_ = 0;
  int capacity_ = 0;       // ids the rows of bits hold
  std::size_t words_ = 0;  // per sequence
  std::vector<int> ids_;   // per column of the profile
  std::vector<std::uint64_t> bits_;
};

}  // namespace pelorine
